#pragma once

#include <functional>

#include <QString>

namespace kestrum {

// How a grid of the books is ordered: the column of its first build (empty
// for a composite default order) and the order clause for the column the
// user sorted by ("" for the composite default) and "asc"/"desc". Columns
// without a rule of their own sort by "order by <column> <dir>". Secondary
// keys after the first are ascending unless the rule says otherwise.
struct GridOrder {
    QString defaultColumn;
    std::function<QString(const QString& column, const QString& dir)> clause;
};

// Mandator window. Artists and Clients share one sort state: RUNNING,
// UPLOAD_A and UPLOAD_C sort by their counts, then COMMISSION_COUNT;
// LAST_UPDATE and FIRST_UPDATE by the later of their two dates, as shown.
GridOrder MandatorArtistClientOrder();
GridOrder MandatorCommissionOrder(); // START_DATE, then ID
GridOrder MandatorPaymentOrder();    // DATE/PAYPROV/ARTIST_OR_CLIENT_NAME, each followed by the other two
GridOrder StatisticsListOrder();     // PLUGIN, NO, NAME

// Artist/Client window.
// Commissions without a start date sort as if they started on 31 December
// 2999: last in ascending order, first in descending.
GridOrder ArtistCommissionOrder();
GridOrder ArtistPaymentOrder(); // DATE then ID; PAYPROV then DATE ascending
// Until the first title click: "born" events more than 100 years from today
// first, "deceased" ones so dated last, every group by date, state and ID.
GridOrder ArtistEventOrder();
GridOrder CommunicationOrder(); // CHANNEL, ADDRESS, ID

// Commission window.
// Until the first title click: events dated more than 100 years from today
// in an early workflow state first and in a closing state last, then all by
// date, events of one date in workflow order (idea 10 ... c aw hires 17, any
// other state 20, cancel 30, rejected 31, fin 32, upload 33), then by ID.
GridOrder CommissionEventOrder();
GridOrder QuoteOrder();  // NO then ID
GridOrder UploadOrder(); // NO, PAGE ascending, then ID

} // namespace kestrum
