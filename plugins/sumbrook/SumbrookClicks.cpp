/*
 * Answers the host's InitW and ClickEventW for Sumbrook. RegisterStatistics inserts a STATISTICS
 * row for each numbered statistic. ClickEvent routes each click, by statistic and item, to
 * openStatistic, openObject, drillDown or lookUpRecord. Each path that touches the database opens
 * its own connection through connect and creates any view it needs before querying. An unknown
 * statistic, a sums row that is gone and an unmatched task row each give the default response: not
 * handled, action craNone.
 */
#include "plugins/sumbrook/SumbrookClicks.h"

#include <memory>

#include "common/Errors.h"
#include "db/ConnHelper.h"
#include "db/Connection.h"
#include "db/Variants.h"
#include "plugins/share/PluginExports.h"
#include "plugins/share/StatisticNames.h"
#include "plugins/sumbrook/SumbrookStatistics.h"
#include "plugins/sumbrook/SumbrookViews.h"

namespace kestrum::sumbrook {

namespace {

// A connection of the plug-in's own, with the connection helper's SQL
// functions (the views use sha1_guid, year and month).
std::unique_ptr<Connection> connect(const QString& connectionString)
{
    // A null connection pointer also arrives here as the empty text (PluginText), so both give
    // E_PLUGIN_BAD_ARGS.
    if (connectionString.isEmpty())
        throw PluginResult{E_PLUGIN_BAD_ARGS};
    auto connection = std::make_unique<Connection>();
    try {
        ConnectWithString(*connection, connectionString);
    } catch (const SilentAbort&) {
        throw;
    } catch (...) {
        throw PluginResult{E_PLUGIN_CONNECT_FAILED};
    }
    return connection;
}

QString localCurrency(Connection& connection)
{
    return VariantToStr(GetScalar(connection, QStringLiteral("select VALUE from CONFIG where NAME = 'LOCAL_CURRENCY';")));
}

QString amountFormats(const QString& currency)
{
    // The column name followed by two formats, joined with "||"; for currency EUR:
    // AMOUNT_LOCAL||#,##0.00 EUR||#,##0.00.
    return QStringLiteral("AMOUNT_LOCAL||#,##0.00 ") + currency + QStringLiteral("||#,##0.00");
}

QString amountAndMeanFormats(const QString& currency)
{
    // Appends the same triple for MEAN_SINGLE after the AMOUNT_LOCAL one.
    return amountFormats(currency) + QStringLiteral("||MEAN_SINGLE||#,##0.00 ") + currency + QStringLiteral("||#,##0.00");
}

TKestrumPluginClickResponse openObject(const QString& table, const QUuid& id)
{
    TKestrumPluginClickResponse response;
    response.Handled = true;
    response.Action = craObject;
    response.ObjTable = table;
    response.ObjId = id;
    return response;
}

// Creates the statistic's view and describes it for the Statistics window.
TKestrumPluginClickResponse openStatistic(const QString& connectionString, const SumbrookStatistic& statistic,
                                          const QUuid& mandator)
{
    TKestrumPluginClickResponse response;
    response.Handled = true;
    response.Action = craStatistics;
    response.StatId = statistic.id;
    response.StatName = statistic.name;
    response.SqlTable = ObjectName(statistic);
    response.SqlAdditionalFilter = MandatorFilter(mandator);

    // The connection is opened only after the fields that need no database are set; a throw from
    // connect or CreateStatisticView ends the click before any response is returned.
    const auto connection = connect(connectionString);
    // Created again on every open and refresh, because the host reads SqlTable after this answer.
    CreateStatisticView(*connection, statistic.id);
    if (statistic.id == kRunningCommissions) {
        response.SqlInitialOrder = QStringLiteral("__STATUS_ORDER, ART_STATUS, FOLDER");
        response.BaseTableDelete = QStringLiteral("COMMISSION");
    } else if (statistic.id == kSumYears || statistic.id == kSumMonths) {
        // Sums are ordered by period, then by direction, and the window scrolls to the last row.
        response.SqlInitialOrder = statistic.id == kSumYears ? QStringLiteral("YEAR, DIRECTION") : QStringLiteral("MONTH, DIRECTION");
        response.ScrollToEnd = true;
        response.DisplayEditFormats = amountAndMeanFormats(localCurrency(*connection));
        // IN and OUT bars per period.
        response.ChartDescription = statistic.id == kSumYears ? QStringLiteral("YEAR||DIRECTION||AMOUNT_LOCAL")
                                                              : QStringLiteral("MONTH||DIRECTION||AMOUNT_LOCAL");
    } else if (statistic.id == kWaitList || statistic.id == kTodoList) {
        response.SqlInitialOrder = QStringLiteral("TASK, SUBJECT");
    } else if (statistic.id == kTopArtists) {
        response.SqlInitialOrder = QStringLiteral("COUNT_COMMISSIONS desc, AMOUNT_LOCAL desc");
        response.BaseTableDelete = QStringLiteral("ARTIST");
        response.DisplayEditFormats = amountAndMeanFormats(localCurrency(*connection));
        // The empty middle part is the SERIES, which the contract allows to be empty.
        response.ChartDescription = QStringLiteral("ARTISTNAME||||AMOUNT_LOCAL");
    }
    // A known statistic that matches none of the branches keeps only the common fields, with no
    // initial order or formats.
    return response;
}

// A row of the yearly or monthly sums opens the commissions of that period,
// direction and mandator; a row that is gone (the sums changed since they
// were shown) opens nothing.
TKestrumPluginClickResponse drillDown(const QString& connectionString, const QUuid& sums, const QUuid& mandator,
                                      const QUuid& row)
{
    // Anything other than kSumMonths is treated as yearly; ClickEvent calls this only with
    // kSumYears or kSumMonths.
    const bool months = sums == kSumMonths;
    const QUuid drill = months ? kMonthCommissions : kYearCommissions;
    const auto connection = connect(connectionString);
    // Created before the row is looked up, so the view exists even when the answer ends up empty.
    CreateStatisticView(*connection, drill);
    // Only a row of this mandator's sums opens anything.
    const std::optional<SumsRow> found = FindSumsRow(*connection, ObjectName(sums), months, mandator, row);
    TKestrumPluginClickResponse response;
    if (!found)
        return response;
    const QString direction = found->direction;
    const QString period = found->period;
    // For months, the text that printf builds (year, dash, two-digit month) is compared with the
    // quoted period; for years, year(START_DATE) is compared with the period directly.
    const QString periodFilter = months ? QStringLiteral("printf('%d-%02d', year(START_DATE), month(START_DATE)) = ") + SqlQuote(period)
                                        : QStringLiteral("year(START_DATE)=") + period;
    response.Handled = true;
    response.Action = craStatistics;
    response.StatId = drill;
    // Example: direction IN on the yearly sums gives "Commissions (IN) for year " followed by the
    // period.
    response.StatName = QStringLiteral("Commissions (%1) for %2 %3")
                            .arg(direction, months ? QStringLiteral("month") : QStringLiteral("year"), period);
    response.SqlTable = ObjectName(drill);
    response.SqlInitialOrder = QStringLiteral("START_DATE");
    // Direction, period and mandator are joined with "and", so the list shows only the commissions
    // behind that sums row.
    response.SqlAdditionalFilter = QStringLiteral("__DIRECTION=") + SqlQuote(direction) + QStringLiteral(" and ") +
                                   periodFilter + QStringLiteral(" and ") + MandatorFilter(mandator);
    response.BaseTableDelete = QStringLiteral("COMMISSION");
    response.DisplayEditFormats = amountFormats(localCurrency(*connection));
    return response;
}

// A row of the task lists is a commission (art, upload) or an artist (payment).
TKestrumPluginClickResponse lookUpRecord(const QString& connectionString, const QUuid& row)
{
    const auto connection = connect(connectionString);
    // COMMISSION is tried first; an ID found in neither table returns the default, unhandled
    // response.
    if (VariantAsInteger(GetScalar(*connection, QStringLiteral("select count(*) from COMMISSION where ID = ?"), {GuidToSql(row)})) > 0)
        return openObject(QStringLiteral("COMMISSION"), row);
    if (VariantAsInteger(GetScalar(*connection, QStringLiteral("select count(*) from ARTIST where ID = ?"), {GuidToSql(row)})) > 0)
        return openObject(QStringLiteral("ARTIST"), row);
    return {};
}

} // namespace

void RegisterStatistics(const QString& connectionString)
{
    const auto connection = connect(connectionString);
    // One statement each: a failing one leaves those before it registered.
    for (const SumbrookStatistic& statistic : Statistics()) {
        // Entries numbered 0 get no STATISTICS row.
        if (statistic.no == 0)
            continue;
        ExecSql(*connection, QStringLiteral("insert into [STATISTICS] (ID, PLUGIN, NO, NAME) values (?, ?, ?, ?);"),
                {GuidToSql(statistic.id), QString::fromUtf16(kPluginShortName), statistic.no, statistic.name});
    }
}

TKestrumPluginClickResponse ClickEvent(const QString& connectionString, const QUuid& mandator, const QUuid& statistic,
                                       const QUuid& item)
{
    const SumbrookStatistic* known = FindStatistic(statistic);
    // An unknown statistic GUID gets the unhandled default response.
    if (!known)
        return {};
    // The order of the checks matters. The two commission drill-downs are handled before open and
    // refresh, so they never go through openStatistic; every other statistic is opened or
    // refreshed there.
    const bool openOrRefresh = item == OpenStatisticItemGuid || item == RefreshStatisticItemGuid;
    if (statistic == kYearCommissions)
        return openObject(QStringLiteral("COMMISSION"), item); // on a refresh too, where the host ignores it
    if (statistic == kMonthCommissions)
        return openOrRefresh ? TKestrumPluginClickResponse() : openObject(QStringLiteral("COMMISSION"), item);
    if (openOrRefresh)
        return openStatistic(connectionString, *known, mandator);
    if (statistic == kRunningCommissions)
        return openObject(QStringLiteral("COMMISSION"), item);
    if (statistic == kTopArtists)
        return openObject(QStringLiteral("ARTIST"), item);
    // Only the sums statistics drill down, and the drill-down needs the mandator to restrict its
    // rows.
    if (statistic == kSumYears || statistic == kSumMonths)
        return drillDown(connectionString, statistic, mandator, item);
    return lookUpRecord(connectionString, item); // the two task lists
}

} // namespace kestrum::sumbrook
