/*
 * Builds the sort rule of each books grid as a GridOrder: a default column for the grid's first
 * build, paired with a lambda that turns the clicked column and "asc"/"desc" into an SQL order
 * clause. Columns with a rule of their own get tie-break keys appended; every other column falls
 * through to plainOrder. The helpers laterOf and eventRank build the SQL expressions used by the
 * rules for update dates and commission events.
 */
#include "books/GridOrders.h"

#include <QList>

namespace kestrum {

namespace {

// Both texts are pasted into the SQL as they are, so column must name a column of the grid's query
// and dir must be "asc" or "desc".
QString plainOrder(const QString& column, const QString& dir)
{
    return QStringLiteral("order by ") + column + u' ' + dir;
}

// The later of two nullable dates; NULL reads as '' and so as earlier than any date.
QString laterOf(const QString& a, const QString& b)
{
    // ifnull turns NULL into '' so that the comparison never meets NULL. The comparison is on the
    // text, and "YYYY-MM-DD HH:MM:SS" values in that form order by time.
    const QString x = QStringLiteral("ifnull(") + a + QStringLiteral(",'')");
    const QString y = QStringLiteral("ifnull(") + b + QStringLiteral(",'')");
    // With a NULL and b set, x is '', '' > y is false, and the expression yields y. With both NULL
    // it yields '', so such rows sort first in ascending order.
    return QStringLiteral("iif(") + x + u'>' + y + u',' + x + u',' + y + u')';
}

} // namespace

GridOrder MandatorArtistClientOrder()
{
    // The tie-breaker COMMISSION_COUNT carries no direction, so rows with equal counts stay
    // ascending by it whichever way the user sorts.
    return {QStringLiteral("NAME"), [](const QString& column, const QString& dir) {
                if (column == u"RUNNING")
                    return QStringLiteral("order by COMMISSION_RUNNING ") + dir + QStringLiteral(", COMMISSION_COUNT");
                if (column == u"UPLOAD_A")
                    return QStringLiteral("order by UPLOADS_A ") + dir + QStringLiteral(", COMMISSION_COUNT");
                if (column == u"UPLOAD_C")
                    return QStringLiteral("order by UPLOADS_C ") + dir + QStringLiteral(", COMMISSION_COUNT");
                // The direction applies to the later of the two dates, so a row counts as updated
                // when either its commission or its artist events were.
                if (column == u"LAST_UPDATE")
                    return QStringLiteral("order by ")
                           + laterOf(QStringLiteral("LAST_UPDATE_COMMISSION"), QStringLiteral("LAST_UPDATE_ARTISTEVENT"))
                           + u' ' + dir;
                if (column == u"FIRST_UPDATE")
                    return QStringLiteral("order by ")
                           + laterOf(QStringLiteral("FIRST_UPDATE_COMMISSION"),
                                     QStringLiteral("FIRST_UPDATE_ARTISTEVENT"))
                           + u' ' + dir;
                return plainOrder(column, dir);
            }};
}

GridOrder MandatorCommissionOrder()
{
    // Ties on START_DATE are broken by ID in the same direction, so rows with one start date
    // simply reverse when the user flips the sort.
    return {QStringLiteral("START_DATE"), [](const QString& column, const QString& dir) {
                if (column == u"START_DATE")
                    return QStringLiteral("order by START_DATE ") + dir + QStringLiteral(", ID ") + dir;
                return plainOrder(column, dir);
            }};
}

GridOrder MandatorPaymentOrder()
{
    return {QStringLiteral("DATE"), [](const QString& column, const QString& dir) {
                // Each of the three columns is followed by the other two ascending, so equal
                // dates, providers or names still come out in a fixed order.
                if (column == u"DATE")
                    return QStringLiteral("order by DATE ") + dir + QStringLiteral(", PAYPROV, ARTIST_OR_CLIENT_NAME");
                if (column == u"PAYPROV")
                    return QStringLiteral("order by PAYPROV ") + dir + QStringLiteral(", DATE, ARTIST_OR_CLIENT_NAME");
                if (column == u"ARTIST_OR_CLIENT_NAME")
                    return QStringLiteral("order by ARTIST_OR_CLIENT_NAME ") + dir + QStringLiteral(", DATE, PAYPROV");
                return plainOrder(column, dir);
            }};
}

GridOrder StatisticsListOrder()
{
    // NO and PLUGIN each fall back on the other, then on NAME.
    return {QStringLiteral("PLUGIN"), [](const QString& column, const QString& dir) {
                if (column == u"NO")
                    return QStringLiteral("order by NO ") + dir + QStringLiteral(", PLUGIN, NAME");
                if (column == u"PLUGIN")
                    return QStringLiteral("order by PLUGIN ") + dir + QStringLiteral(", NO, NAME");
                return plainOrder(column, dir);
            }};
}

GridOrder ArtistCommissionOrder()
{
    return {QStringLiteral("START_DATE"), [](const QString& column, const QString& dir) {
                // ID follows the same direction as the date, so commissions given the far-future
                // substitute date also reverse among themselves.
                if (column == u"START_DATE")
                    return QStringLiteral("order by ifnull(START_DATE,'2999-12-31 00:00:00') ") + dir
                           + QStringLiteral(", ID ") + dir;
                return plainOrder(column, dir);
            }};
}

GridOrder ArtistPaymentOrder()
{
    return {QStringLiteral("DATE"), [](const QString& column, const QString& dir) {
                if (column == u"DATE")
                    return QStringLiteral("order by DATE ") + dir + QStringLiteral(", ID ") + dir;
                if (column == u"PAYPROV")
                    return QStringLiteral("order by PAYPROV ") + dir + QStringLiteral(", DATE");
                return plainOrder(column, dir);
            }};
}

GridOrder ArtistEventOrder()
{
    // The empty default column makes the first build take the composite clause below.
    return {QString(), [](const QString& column, const QString& dir) {
                // The case key is 0 for a "born" event dated more than 100 years from today, 2 for
                // a "deceased" one, and 1 for every other event. Because dir is applied to this
                // key too, descending order also puts the groups in reverse.
                if (column.isEmpty())
                    return QStringLiteral("order by case when abs(datediff('year',getdate(),DATE))>100 and "
                                          "STATE='born' then 0 "
                                          "when abs(datediff('year',getdate(),DATE))>100 and STATE='deceased' then 2 "
                                          "else 1 end ")
                           + dir + QStringLiteral(", DATE ") + dir + QStringLiteral(", STATE, ID ") + dir;
                return plainOrder(column, dir);
            }};
}

GridOrder CommunicationOrder()
{
    return {QStringLiteral("CHANNEL"), [](const QString& column, const QString& dir) {
                if (column == u"CHANNEL")
                    return QStringLiteral("order by CHANNEL ") + dir + QStringLiteral(", ADDRESS, ID ") + dir;
                return plainOrder(column, dir);
            }};
}

namespace {

// The rank of an event's state in the workflow; prefix narrows the events
// ranked (the others rank 20).
QString eventRank(const QString& prefix)
{
    // The tests are emitted in this order, and the first matching "when" wins. The like patterns
    // catch every state starting with "cancel " or "upload ".
    static const QList<std::pair<const char16_t*, int>> ranks = {
        {u"STATE = 'idea'", 10},          {u"STATE = 'c td initcm'", 11}, {u"STATE = 'c aw ack'", 12},
        {u"STATE = 'quote'", 13},         {u"STATE = 'c aw sk'", 14},     {u"STATE = 'c td feedback'", 15},
        {u"STATE = 'c aw cont'", 16},     {u"STATE = 'c aw hires'", 17},  {u"STATE like 'cancel %'", 30},
        {u"STATE = 'rejected'", 31},      {u"STATE = 'fin'", 32},         {u"STATE like 'upload %'", 33},
    };
    // With an empty prefix the result reads "case when STATE = 'idea' then 10 … when STATE like
    // 'upload %' then 33 else 20 end".
    QString text = QStringLiteral("case");
    for (const auto& [test, rank] : ranks)
        text += QStringLiteral(" when ") + prefix + QString::fromUtf16(test) + QStringLiteral(" then ")
                + QString::number(rank);
    return text + QStringLiteral(" else 20 end");
}

} // namespace

GridOrder CommissionEventOrder()
{
    return {QString(), [](const QString& column, const QString& dir) {
                // In the first key every event dated within 100 years ranks 20, placing it between
                // far-dated early states (10–17) and far-dated closing states (30–33). Neither
                // rank key takes dir, so both stay ascending; only DATE and ID follow the user's
                // direction.
                if (column.isEmpty())
                    return QStringLiteral("order by ")
                           + eventRank(QStringLiteral("abs(datediff('year',getdate(),DATE))>100 and "))
                           + QStringLiteral(", DATE ") + dir + QStringLiteral(", ") + eventRank(QString())
                           + QStringLiteral(", ID ") + dir;
                return plainOrder(column, dir);
            }};
}

GridOrder QuoteOrder()
{
    // Ties on NO go to ID in the same direction.
    return {QStringLiteral("NO"), [](const QString& column, const QString& dir) {
                if (column == u"NO")
                    return QStringLiteral("order by NO ") + dir + QStringLiteral(", ID ") + dir;
                return plainOrder(column, dir);
            }};
}

GridOrder UploadOrder()
{
    // PAGE has no direction, so pages of one number stay ascending even when NO is sorted
    // descending.
    return {QStringLiteral("NO"), [](const QString& column, const QString& dir) {
                if (column == u"NO")
                    return QStringLiteral("order by NO ") + dir + QStringLiteral(", PAGE, ID ") + dir;
                return plainOrder(column, dir);
            }};
}

} // namespace kestrum
