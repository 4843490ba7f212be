#pragma once

#include <QMap>
#include <QString>

namespace kestrum {

class Connection;

// The one-line summary under the Artists or Clients tab of a mandator's
// window, read from vw_ARTIST (the same figures the grid's rows show, added
// up over the tab's people): what is open per currency, the running
// commissions and the uploads still due.
struct ArtistSummary {
    // Currency (upper case) → sum of the people's PAY_STATUS parts.
    QMap<QString, double> debts;
    QMap<QString, double> credits;
    qint64 running = 0;     // COMMISSION_RUNNING
    qint64 uploadsDueA = 0; // COMMISSION_COUNT - PROHIBIT_A - UPLOADS_A, as UPLOAD_A counts
    qint64 uploadsDueC = 0;

    bool operator==(const ArtistSummary&) const = default;
};

ArtistSummary ReadArtistSummary(Connection& connection, const QString& mandatorId, bool isArtist);

// Adds one person's row of vw_ARTIST: its PAY_STATUS, COMMISSION_RUNNING and
// COMMISSION_COUNT less PROHIBIT_x and UPLOADS_x for each upload kind. For a
// window that holds the rows already.
void AddToArtistSummary(ArtistSummary& summary, const QString& payStatus, qint64 running, qint64 uploadsDueA,
                        qint64 uploadsDueC);

// "Debts: 120.00 EUR + 30.00 USD | Credits: none | Running commissions: 3 |
// Uploads due: A 2, C 4"; currencies in alphabetical order.
QString ArtistSummaryText(const ArtistSummary& summary);

} // namespace kestrum
