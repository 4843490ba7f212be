#pragma once

#include <QString>
#include <QUrl>

namespace kestrum {

// Window titles: "Mandator %s"; "Artist %s for %s" or "Client %s for %s"
// with the artist's and the mandator's names; "Commission %s by %s" (with an
// artist) or "Commission %s for %s" (for a client) with the commission's and
// the artist's names. Names go in as they are, "%" included.
QString MandatorWindowTitle(const QString& mandatorName);
QString ArtistWindowTitle(bool isArtist, const QString& artistName, const QString& mandatorName);
QString CommissionWindowTitle(bool withArtist, const QString& commissionName, const QString& artistName);

// A communication address opens with the system's handler exactly when it
// starts with "http://", "https://" or "mailto:", ignoring case. Anything
// else (a file, a program, a bare host name) is never handed to the system.
bool IsOpenableLink(const QString& address);
// A web address: "http://" or "https://", ignoring case, and nothing else
// (an upload's URL opens only then).
bool IsWebLink(const QString& address);
QUrl WebLinkUrl(const QString& address); // empty when it is not one

// The address as a URL to open, or an empty URL when it is not openable.
QUrl OpenableLinkUrl(const QString& address);

} // namespace kestrum
