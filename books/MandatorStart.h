#pragma once

#include <QString>

namespace kestrum {

class Connection;

// The tab a mandator's window starts on: Artists when the mandator has at
// least one artist, otherwise Clients when it has at least one client,
// otherwise Artists. Asked of the database, so no grid has to be read first.
enum class MandatorStartTab { Artists, Clients };
MandatorStartTab StartTabOfMandator(Connection& connection, const QString& mandatorId);

} // namespace kestrum
