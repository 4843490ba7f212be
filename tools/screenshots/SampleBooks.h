#pragma once

#include <QString>

namespace kestrum {

class Connection;

// A mandator's books as a user keeps them: artists and clients, commissions
// in several states and currencies, quotes, uploads and payments.
void FillSampleBooks(Connection& db, const QString& mandatorId);

// One artist's own events and the ways to reach them.
void FillArtistDetails(Connection& db, const QString& artistId);

} // namespace kestrum
