#include "plugins/sumbrook/SumbrookViews.h"

#include "db/ConnHelper.h"
#include "db/Variants.h"
#include "plugins/sumbrook/SumbrookStatistics.h"

// The views read every mandator's rows; the Statistics window adds the
// mandator filter. Where the mandator and the direction could come from
// joins of ARTIST and MANDATOR, they come from vw_COMMISSION's own
// MANDATOR_ID and IS_ARTIST (the same values: a commission's artist belongs
// to one mandator), so the window's filter on __MANDATOR_ID reaches the
// artist index inside vw_COMMISSION instead of computing every mandator.
// Texts that are shown and sorted are NOCASE, the comparison the rest of the
// book sorts by.
namespace kestrum::sumbrook {

namespace {

// Commissions that count for the sums: neither ideas nor paused, cancelled,
// not yet commissioned or rejected ones. A NULL art status counts nowhere.
const QString kCountingWhere = QStringLiteral(
    "where not (cm.ART_STATUS = 'idea' or cm.ART_STATUS like 'postponed%' or cm.ART_STATUS like 'on hold%' "
    "or cm.ART_STATUS like 'cancel %' or cm.ART_STATUS = 'c td initcm' or cm.ART_STATUS = 'rejected')\n");

// The quote lines of the commission's quote events join in with their
// amounts; a commission without any still gives one row, adding 0. Only quote
// events join (the event index's range for the state), since the rows of
// other events would add nothing but 0 to the sums and one more row each to
// group; the sums and counts come out the same, added in the same order.
const QString kSumJoins = QStringLiteral(
    "from vw_COMMISSION cm\n"
    "left join COMMISSION_EVENT ev on ev.COMMISSION_ID = cm.ID and ev.STATE = 'quote'\n"
    "left join QUOTE q on q.EVENT_ID = ev.ID\n");

// A quote line's amount: the local amount, except that a missing one, or 0 on
// a line that is not marked free, gives way to the line's own amount.
const QString kQuoteAmount = QStringLiteral(
    "ifnull(iif(q.AMOUNT_LOCAL = 0 and q.IS_FREE = 0, null, q.AMOUNT_LOCAL), ifnull(q.AMOUNT, 0))");

QString sumColumns()
{
    return QStringLiteral("    count(distinct cm.ID) as COUNT_COMMISSIONS,\n"
                          "    round(total(%1), 4) as AMOUNT_LOCAL,\n"
                          "    round(total(%1) / count(distinct cm.ID), 4) as MEAN_SINGLE\n")
        .arg(kQuoteAmount);
}

QString runningCommissions()
{
    // FOLDER: the part after the last "/" (rtrim takes off everything but
    // slashes from the end, leaving the path up to its last slash).
    return QStringLiteral(
        "select\n"
        "    cm.MANDATOR_ID as __MANDATOR_ID,\n"
        "    case\n"
        "        when cm.ART_STATUS = 'c aw ack' then 1\n"
        "        when cm.ART_STATUS = 'c aw sk' then 2\n"
        "        when cm.ART_STATUS = 'c td feedback' then 3\n"
        "        when cm.ART_STATUS = 'c aw cont' then 4\n"
        "        when cm.ART_STATUS = 'c aw hires' then 5\n"
        "        else 6\n"
        "    end as __STATUS_ORDER,\n"
        "    cm.START_DATE,\n"
        "    cm.ART_STATUS,\n"
        "    cm.PAY_STATUS,\n"
        "    cm.ARTIST_NAME as ARTIST,\n"
        "    cm.NAME,\n"
        "    cm.ID as __ID,\n"
        "    case\n"
        "        when instr(cm.FOLDER, '/') > 0\n"
        "            then substr(cm.FOLDER, length(rtrim(cm.FOLDER, replace(cm.FOLDER, '/', ''))) + 1)\n"
        "        else cm.FOLDER\n"
        "    end collate nocase as FOLDER\n"
        "from vw_COMMISSION cm\n"
        "where not (cm.ART_STATUS = 'fin' or cm.ART_STATUS = 'idea' or cm.ART_STATUS like 'postponed%' "
        "or cm.ART_STATUS like 'on hold%' or cm.ART_STATUS like 'cancel %' or cm.ART_STATUS = 'c td initcm' "
        "or cm.ART_STATUS = 'rejected')");
}

// One row per mandator, period and direction. __ID: the GUID of the SHA-1 of
// the view's name, the mandator's ID without braces, the period and
// IS_ARTIST, so a group keeps its ID and the yearly and monthly views never
// share one.
QString sums(const QString& name, bool months)
{
    const QString period = months ? QStringLiteral("year(cm.START_DATE) || month(cm.START_DATE)")
                                  : QStringLiteral("year(cm.START_DATE)");
    const QString column = months ? QStringLiteral("printf('%d-%02d', year(cm.START_DATE), month(cm.START_DATE)) as MONTH")
                                  : QStringLiteral("year(cm.START_DATE) as YEAR");
    const QString groups = months ? QStringLiteral("year(cm.START_DATE), month(cm.START_DATE)")
                                  : QStringLiteral("year(cm.START_DATE)");
    return QStringLiteral("select\n"
                          "    sha1_guid(%1 || substr(cm.MANDATOR_ID, 2, 36) || %2 || cm.IS_ARTIST) as __ID,\n"
                          "    cm.MANDATOR_ID as __MANDATOR_ID,\n"
                          "    iif(cm.IS_ARTIST = 1, 'OUT', 'IN') as DIRECTION,\n"
                          "    %3,\n")
               .arg(SqlQuote(name), period, column) +
           sumColumns() + kSumJoins + kCountingWhere +
           QStringLiteral("group by cm.MANDATOR_ID, %1, cm.IS_ARTIST").arg(groups);
}

QString topArtists()
{
    return QStringLiteral("select\n"
                          "    cm.MANDATOR_ID as __MANDATOR_ID,\n"
                          "    cm.ARTIST_NAME as ARTISTNAME,\n"
                          "    cm.ARTIST_ID as __ID,\n") +
           sumColumns() + kSumJoins + kCountingWhere + QStringLiteral("group by cm.MANDATOR_ID, cm.ARTIST_ID, cm.ARTIST_NAME");
}

// The wait list (what the other side owes) and the to-do list (what the
// mandator owes) are one union of art, upload and payment rows. The column
// names come from the first part; __ID is a commission's ID in the art and
// upload rows and an artist's in the payment rows. The union drops
// duplicates.
QString taskList(bool waiting)
{
    const QString art = waiting ? QStringLiteral(
                                      "-- I am the artist (the other person is the customer) and I wait for the customer\n"
                                      "((cm.IS_ARTIST = 0) and (cm.ART_STATUS like 'c td %')) or\n"
                                      "-- I am the customer (the other person is the artist) and I wait for the artist\n"
                                      "((cm.IS_ARTIST = 1) and (cm.ART_STATUS like 'c aw %'))\n")
                                : QStringLiteral(
                                      "-- I am the artist (the other person is the customer) and the customer waits for me\n"
                                      "((cm.IS_ARTIST = 0) and (cm.ART_STATUS like 'c aw %')) or\n"
                                      "-- I am the customer (the other person is the artist) and the artist waits for me\n"
                                      "((cm.IS_ARTIST = 1) and (cm.ART_STATUS like 'c td %'))\n");
    const QString payment =
        waiting ? QStringLiteral("-- I am the artist and the customer has a debt (so I wait for their payment)\n"
                                 "(art.IS_ARTIST = 0 and art.PAY_STATUS like '%DEBT%') or\n"
                                 "-- I am the customer and the artist owes me art or money (so I wait for art or refund)\n"
                                 "(art.IS_ARTIST = 1 and art.PAY_STATUS like '%CREDIT%')\n")
                : QStringLiteral("-- I am the artist and the customer has a credit (so I need to refund or deliver art)\n"
                                 "(art.IS_ARTIST = 0 and art.PAY_STATUS like '%CREDIT%') or\n"
                                 "-- I am the customer and owe the artist money (so I need to pay)\n"
                                 "(art.IS_ARTIST = 1 and art.PAY_STATUS like '%DEBT%')\n");
    const QString uploadTask = waiting ? QStringLiteral("iif(cm.IS_ARTIST = 1, 'Upload by Artist (them)', 'Upload by Client (them)')")
                                       : QStringLiteral("iif(cm.IS_ARTIST = 1, 'Upload by Customer (me)', 'Upload by Artist (me)')");
    const QString upload = waiting ? QStringLiteral("-- I am the customer and wait for the artist to upload the artwork\n"
                                                    "(cm.IS_ARTIST = 1 and cm.UPLOAD_A = 'No') or\n"
                                                    "-- I am the artist and wait for the customer to upload the artwork\n"
                                                    "(cm.IS_ARTIST = 0 and cm.UPLOAD_C = 'No')\n")
                                   : QStringLiteral("-- I am the customer and need to upload the art\n"
                                                    "(cm.IS_ARTIST = 1 and cm.UPLOAD_C = 'No') or\n"
                                                    "-- I am the artist and need to upload the art\n"
                                                    "(cm.IS_ARTIST = 0 and cm.UPLOAD_A = 'No')\n");
    // The art rows (K = 1) and the upload rows (K = 3) come from one read of
    // vw_COMMISSION, each commission paired with both kinds: the view's
    // mandator-wide read is what costs, and two parts would read it twice.
    return QStringLiteral("select\n"
                          "    cm.MANDATOR_ID as __MANDATOR_ID,\n"
                          "    cm.ID as __ID,\n"
                          "    (case k.K when 1 then 'Art: ' || cm.ART_STATUS else %1 end) collate nocase as TASK,\n"
                          "    cm.PROJECT_NAME collate nocase as SUBJECT\n"
                          "from vw_COMMISSION cm\n"
                          "cross join (select 1 as K union all select 3) k\n"
                          "where\n"
                          "(k.K = 1 and (\n")
               .arg(uploadTask) +
           art +
           QStringLiteral(")) or\n"
                          "(k.K = 3 and cm.ART_STATUS = 'fin' and (\n") +
           upload +
           QStringLiteral("))\n"
                          "\nunion\n\n"
                          "select\n"
                          "    art.MANDATOR_ID as __MANDATOR_ID,\n"
                          "    art.ID as ID__,\n"
                          "    'Payment: ' || art.PAY_STATUS as TASK,\n"
                          "    art.NAME || iif(art.IS_ARTIST = 1, ' (Artist)', ' (Client)') as SUBJECT\n"
                          "from vw_ARTIST art\n"
                          "where\n") +
           payment;
}

// One view per drill-down for every mandator, period and direction; the
// drill-down's filter picks them.
QString drillDown()
{
    return QStringLiteral("select MANDATOR_ID as __MANDATOR_ID,\n"
                          "       ID as __ID,\n"
                          "iif(IS_ARTIST = 1, 'OUT', 'IN') as __DIRECTION,\n"
                          "PROJECT_NAME, START_DATE, END_DATE, ART_STATUS, PAY_STATUS, UPLOAD_A, UPLOAD_C, AMOUNT_LOCAL\n"
                          "from vw_COMMISSION");
}

// The hash the sums give a row as their __ID (see sums()), of a candidate
// period p.Y (and p.M) and direction d.IS_ARTIST.
QString rowHash(bool months)
{
    return months ? QStringLiteral("sha1_guid(?1 || substr(?2, 2, 36) || p.Y || p.M || d.IS_ARTIST)")
                  : QStringLiteral("sha1_guid(?1 || substr(?2, 2, 36) || p.Y || d.IS_ARTIST)");
}

} // namespace

std::optional<SumsRow> FindSumsRow(Connection& connection, const QString& name, bool months, const QUuid& mandator,
                                   const QUuid& row)
{
    // The sums' view must still be there, as reading the row from it would
    // need (LIMIT 0 compiles the read and stops before the first row).
    GetTable(connection, QStringLiteral("select __ID from %1 limit 0").arg(SqlObjectName(name, QStringLiteral("dbo"))));
    // A commission's start date is one of its events' dates, so the periods
    // of the event dates (with both directions) hold every period a row can
    // have: the row's ID names its period and direction among them.
    const QString periods = months ? QStringLiteral("select distinct year(DATE) as Y, month(DATE) as M from COMMISSION_EVENT")
                                   : QStringLiteral("select distinct year(DATE) as Y from COMMISSION_EVENT");
    const auto candidates = GetTable(
        connection,
        QStringLiteral("select d.IS_ARTIST, p.Y%1 from (%2) p cross join (select 0 as IS_ARTIST union all select 1) d "
                       "where p.Y is not null and %3 = ?3")
            .arg(months ? QStringLiteral(", p.M") : QString(), periods, rowHash(months)),
        {name, GuidToSql(mandator), GuidToSql(row)});
    // The sums have the row while one of the mandator's commissions of that
    // direction and period counts; the first one found answers.
    const QString counts = QStringLiteral("select 1 from vw_COMMISSION cm\n") + kCountingWhere +
                           QStringLiteral("and cm.MANDATOR_ID = ? and cm.IS_ARTIST = ? and year(cm.START_DATE) = ?") +
                           (months ? QStringLiteral(" and month(cm.START_DATE) = ?") : QString()) +
                           QStringLiteral(" limit 1");
    for (int c = 0; c < candidates->rowCount(); ++c) {
        const QVariant isArtist = candidates->value(c, 0);
        const qlonglong year = VariantAsInteger(candidates->value(c, 1));
        QVariantList values{GuidToSql(mandator), isArtist, year};
        if (months)
            values << candidates->value(c, 2);
        if (GetScalar(connection, counts, values).isNull())
            continue;
        const QString period = months ? QStringLiteral("%1-%2").arg(year).arg(VariantAsInteger(candidates->value(c, 2)), 2, 10, QLatin1Char('0'))
                                      : QString::number(year);
        return SumsRow{VariantAsInteger(isArtist) == 1 ? QStringLiteral("OUT") : QStringLiteral("IN"), period};
    }
    return std::nullopt;
}

QString ViewSelect(const QUuid& statistic, const QString& name)
{
    if (statistic == kRunningCommissions)
        return runningCommissions();
    if (statistic == kSumYears)
        return sums(name, false);
    if (statistic == kSumMonths)
        return sums(name, true);
    if (statistic == kWaitList)
        return taskList(true);
    if (statistic == kTodoList)
        return taskList(false);
    if (statistic == kTopArtists)
        return topArtists();
    if (statistic == kYearCommissions || statistic == kMonthCommissions)
        return drillDown();
    return {};
}

void CreateStatisticView(Connection& connection, const QUuid& statistic)
{
    const QString name = ObjectName(statistic);
    // SQLite has no "create or alter view": drop and create.
    Transaction transaction(connection);
    ExecSql(connection, QStringLiteral("drop view if exists %1").arg(SqlObjectName(name, QStringLiteral("dbo"))));
    ExecSql(connection, QStringLiteral("create view %1 as\n%2")
                            .arg(SqlObjectName(name, QStringLiteral("dbo")), ViewSelect(statistic, name)));
    transaction.commit();
}

} // namespace kestrum::sumbrook
