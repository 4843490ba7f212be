// The statistics plug-in the host and window tests load, built several times
// with different definitions into real .spl files:
//   PLUGIN_NAME              the plug-in's short name
//   PLUGIN_SECOND            registers kSecond only; answers kCommissions too
//   PLUGIN_NO_ZYNPLUGINID    lacks the export that identifies a plug-in
//   PLUGIN_FOREIGN_TYPE      reports another plug-in type
//   PLUGIN_CALLS_FAIL        InitW registers one row and then fails; ClickEventW fails
//   PLUGIN_GARBLED_ANSWER    ClickEventW writes a text count that runs past the buffer
#include <cstdint>
#include <cstring>

#include <QString>
#include <QUuid>

#include "common/Errors.h"
#include "db/ConnHelper.h"
#include "db/Connection.h"
#include "plugins/share/KestrumPluginShare.h"
#include "plugins/share/PluginExports.h"
#include "tests/plugins/TestPluginIds.h"

using namespace kestrum;
using namespace kestrum::testplugin;

namespace {

// The build's PLUGIN_NAME as text; it goes into the PLUGIN column of every STATISTICS row and
// call-log row this build writes, and into its author info, so rows from different builds can be
// told apart.
const QString kPluginName = QStringLiteral(PLUGIN_NAME);

// Opens `connection` from the host's UTF-16 connection string; an empty string fails with
// E_PLUGIN_BAD_ARGS before any connect is tried.
void connect(Connection& connection, const char16_t* connectionString)
{
    const QString text = PluginText(connectionString);
    if (text.isEmpty())
        throw PluginResult{E_PLUGIN_BAD_ARGS};
    try {
        ConnectWithString(connection, text);
    } catch (const SilentAbort&) {
        throw;
    } catch (...) {
        // Every other failure of the connect becomes one code, whatever its cause.
        throw PluginResult{E_PLUGIN_CONNECT_FAILED};
    }
}

// Adds one row the host lists as a statistic of this plug-in; NO is the list position (100, 200,
// ... in InitW), and the GUID is stored as SQL text.
void registerStatistic(Connection& connection, const QUuid& id, int no, const QString& name)
{
    ExecSql(connection, QStringLiteral("insert into [STATISTICS] (ID, PLUGIN, NO, NAME) values (?, ?, ?, ?)"),
            {GuidToSql(id), kPluginName, no, name});
}

// Appends (plugin, statistic, item) to the call-log table, creating the table first so the first
// call on a fresh database works. Builds whose ClickEventW never reaches the database do not call
// it, hence [[maybe_unused]].
[[maybe_unused]] void logCall(Connection& connection, const QUuid& statistic, const QUuid& item)
{
    const QString table = SqlBracket(QString::fromUtf16(kCallLog));
    ExecSql(connection, QStringLiteral("create table if not exists %1 (PLUGIN TEXT, STAT TEXT, ITEM TEXT)").arg(table));
    ExecSql(connection, QStringLiteral("insert into %1 (PLUGIN, STAT, ITEM) values (?, ?, ?)").arg(table),
            {kPluginName, GuidToSql(statistic), GuidToSql(item)});
}

// "create or alter view" in SQLite's words.
void recreateView(Connection& connection, const QString& name, const QString& select)
{
    // The drop comes first because "create view" fails on an existing name; each open or refresh
    // therefore builds the view anew from `select`.
    ExecSql(connection, QStringLiteral("drop view if exists %1").arg(SqlBracket(name)));
    ExecSql(connection, QStringLiteral("create view %1 as %2").arg(SqlBracket(name), select));
}

// True for the two host items that mean "open" or "refresh the statistic"; every other item is
// taken as the key of a clicked row. Unused in the failing and garbled builds.
[[maybe_unused]] bool isOpenOrRefresh(const QUuid& item)
{
    return item == OpenStatisticItemGuid || item == RefreshStatisticItemGuid;
}

// A handled craStatistics answer naming the statistic, its display name and the view to read; the
// other fields keep their defaults for the caller to fill.
TKestrumPluginClickResponse statistic(const QUuid& id, const QString& name, const QString& table)
{
    TKestrumPluginClickResponse response;
    response.Handled = true;
    response.Action = craStatistics;
    response.StatId = id;
    response.StatName = name;
    response.SqlTable = table;
    return response;
}

// The answer to opening or refreshing one of the statistics; Handled false
// for a statistic of another plug-in.
TKestrumPluginClickResponse openStatistic(Connection& connection, const QUuid& mandator, const QUuid& id)
{
    // An id that matches no branch below leaves this default, unhandled answer.
    TKestrumPluginClickResponse response;
    if (id == kCommissions) {
        const QString table = TempTableName(id, QStringLiteral("COMMISSIONS"));
        // The "__" columns carry the row key and mandator for the window; __STATUS_ORDER maps fin
        // to 1, idea to 2 and any other status to 3, so with the initial order below "fin" rows
        // come first, then "idea", then the rest, each group by folder.
        recreateView(connection, table,
                     QStringLiteral("select c.ID as __ID, c.MANDATOR_ID as __MANDATOR_ID, c.ARTIST_NAME as ARTIST, "
                                    "c.NAME, c.FOLDER, c.ART_STATUS, "
                                    "case c.ART_STATUS when 'fin' then 1 when 'idea' then 2 else 3 end as __STATUS_ORDER "
                                    "from vw_COMMISSION c"));
        response = statistic(id, QStringLiteral("Commissions by status"), table);
#ifdef PLUGIN_SECOND
        // The second build changes the name so tests can see which plug-in answered.
        response.StatName += QStringLiteral(" (second)");
#endif
        response.SqlInitialOrder = QStringLiteral("__STATUS_ORDER, ART_STATUS, FOLDER");
        // Restricts the rows read to the mandator the window was opened for.
        response.SqlAdditionalFilter = MandatorFilter(mandator);
        // Deletes in the window go to this table; a statistic that leaves it empty cannot delete.
        response.BaseTableDelete = QStringLiteral("COMMISSION");
    } else if (id == kArtists) {
        const QString table = TempTableName(id, QStringLiteral("ARTISTS"));
        recreateView(connection, table,
                     QStringLiteral("select a.ID as __ID, a.MANDATOR_ID as __MANDATOR_ID, a.NAME, "
                                    "(select count(*) from COMMISSION c where c.ARTIST_ID = a.ID) as COMMISSIONS "
                                    "from ARTIST a"));
        response = statistic(id, QStringLiteral("Artists & clients"), table);
        response.SqlInitialOrder = QStringLiteral("NAME");
        response.SqlAdditionalFilter = MandatorFilter(mandator);
        // The window starts on the last row instead of the first.
        response.ScrollToEnd = true;
    } else if (id == kArtistCommissions) {
        // Refreshing the drill-down: its view holds every artist's rows.
        const QString table = TempTableName(id, QStringLiteral("ROWS"));
        recreateView(connection, table,
                     QStringLiteral("select ID as __ID, ARTIST_ID as __ARTIST_ID, NAME, FOLDER from COMMISSION"));
        response = statistic(id, QStringLiteral("Commissions of one artist"), table);
    } else if (id == kCancel) {
        response.Handled = true;
        response.Action = craAbort;
    } else if (id == kNothing) {
        response.Handled = true;
        response.Action = craNone;
    } else if (id == kOddName) {
        // A name SQL only takes quoted; the window must quote it as an identifier.
        const QString table = TempTableName(id, QStringLiteral("ODD]NAME"));
        recreateView(connection, table, QStringLiteral("select ID as __ID, NAME from MANDATOR"));
        response = statistic(id, QStringLiteral("Odd name"), table);
        response.BaseTableDelete = QStringLiteral("MANDATOR");
    } else if (id == kFormats || id == kBadFormats || id == kTextFormat) {
        const QString table = TempTableName(id, QStringLiteral("FORMATS"));
        // AMOUNT is the name's length times 1000.5, so a seven-character name gives 7003.5; DAY is
        // the same fixed date text on every row.
        recreateView(connection, table,
                     QStringLiteral("select ID as __ID, NAME, cast(length(NAME) * 1000.5 as REAL) as AMOUNT, "
                                    "'2024-03-05 00:00:00' as DAY from MANDATOR"));
        response = statistic(id, QStringLiteral("Formats"), table);
        // Entries are field||display format||edit format. kBadFormats ends with a DAY that has no
        // format parts, and kTextFormat puts a number format on the text column NAME; the window
        // test expects an error for each.
        if (id == kFormats)
            response.DisplayEditFormats = QStringLiteral("AMOUNT|| #,##0.00 USD ||#,##0.00||DAY||dd.mm.yyyy||");
        else if (id == kBadFormats)
            response.DisplayEditFormats = QStringLiteral("AMOUNT||#,##0.00||#,##0.00||DAY");
        else
            response.DisplayEditFormats = QStringLiteral("NAME||#,##0||#,##0");
    } else if (id == kNoKey) {
        const QString table = TempTableName(id, QStringLiteral("NOKEY"));
        // No __ID column: the window has no row key to open or keep.
        recreateView(connection, table, QStringLiteral("select NAME from MANDATOR"));
        response = statistic(id, QStringLiteral("Without key"), table);
    }
#ifdef PLUGIN_SECOND
    // The second build answers only kCommissions and kSecond; any other id gets an unhandled
    // answer, even if a branch above already recreated its view.
    if (id != kCommissions && id != kSecond)
        return {};
    if (id == kSecond) {
        const QString table = TempTableName(id, QStringLiteral("MANDATORS"));
        recreateView(connection, table, QStringLiteral("select ID as __ID, NAME from MANDATOR"));
        response = statistic(id, QStringLiteral("Second statistic"), table);
    }
#endif
    return response;
}

// The answer to a double-click on a row of one of the statistics.
[[maybe_unused]] TKestrumPluginClickResponse openRow(Connection& connection, const QUuid& id, const QUuid& item)
{
    // Unhandled unless a branch below matches the statistic.
    TKestrumPluginClickResponse response;
    // Both commission statistics answer a row with a record window on COMMISSION for the clicked
    // key.
    if (id == kCommissions || id == kArtistCommissions) {
        response.Handled = true;
        response.Action = craObject;
        response.ObjTable = QStringLiteral("COMMISSION");
        response.ObjId = item;
    } else if (id == kArtists) {
        // A key that is no artist (for example kUnknownItem) yields NULL and the unhandled answer.
        const QVariant name = GetScalar(connection, QStringLiteral("select NAME from ARTIST where ID = ?"), {GuidToSql(item)});
        if (name.isNull())
            return response;
        // Recreates the drill-down view before the window reads it; only that side effect is used,
        // and the mandator is empty because that branch ignores it.
        openStatistic(connection, QUuid(), kArtistCommissions);
        // The table name matches the one openStatistic just built for kArtistCommissions, so both
        // name the same view.
        response = statistic(kArtistCommissions, QStringLiteral("Commissions of ") + name.toString(),
                             TempTableName(kArtistCommissions, QStringLiteral("ROWS")));
        response.SqlInitialOrder = QStringLiteral("NAME");
        // Narrows the all-artists view to the clicked artist, e.g. __ARTIST_ID = '<key as SQL
        // text>'.
        response.SqlAdditionalFilter = QStringLiteral("__ARTIST_ID = '") + GuidToSql(item) + u'\'';
        response.BaseTableDelete = QStringLiteral("COMMISSION");
    } else if (id == kOddName) {
        response.Handled = true;
        response.Action = craObject;
        response.ObjTable = QStringLiteral("MANDATOR");
        response.ObjId = item;
    }
    return response;
}

} // namespace

#ifndef PLUGIN_NO_ZYNPLUGINID
// Each out-pointer is written only when the host passes it; a null one is skipped.
extern "C" KESTRUM2_PLUGIN_EXPORT std::int32_t ZynPluginID(Kestrum2Guid* pluginType, Kestrum2Guid* pluginId,
                                                           std::uint32_t* version, std::uint8_t* authorInfo)
{
    return RunPluginExport([&] {
#ifdef PLUGIN_FOREIGN_TYPE
        // Reports a type that is not the statistics type, so the host meets a plug-in of another
        // kind.
        const QUuid type = OpenStatisticItemGuid;
#else
        const QUuid type = StatisticsPluginTypeGuid;
#endif
        if (pluginType)
            *pluginType = GuidToPluginGuid(type);
        // The same plug-in id in every build.
        if (pluginId)
            *pluginId = GuidToPluginGuid(QUuid(0x5A0000EE, 0, 0x4000, 0x80, 0, 0, 0, 0, 0, 0, 0xEE));
        if (version)
            *version = 0x01000000;
        if (authorInfo) {
            TZynPluginAuthorInfo info;
            info.PluginName = kPluginName;
            info.PluginAuthor = QStringLiteral("Test author");
            info.PluginVersion = QStringLiteral("1.0");
            info.PluginCopyright = QStringLiteral("(C) Test");
            info.PluginLicense = QStringLiteral("MIT");
#ifndef PLUGIN_SECOND
            // Only builds other than the second carry a more-info line; the about-box test expects
            // it after the licence.
            info.PluginMoreInfo = QStringLiteral("https://example.org/test");
#endif
            // Serialises the author info into the host's buffer.
            info.WriteToMemory(authorInfo);
        }
    });
}
#endif

extern "C" KESTRUM2_PLUGIN_EXPORT std::int32_t InitW(const char16_t* connectionString)
{
    // Failures are thrown as PluginResult inside the lambda passed to RunPluginExport, which
    // returns the export's status.
    return RunPluginExport([&] {
        // A connection of its own per call; nothing is kept between exports.
        Connection connection;
        connect(connection, connectionString);
#if defined(PLUGIN_CALLS_FAIL)
        // One row is written before the failure so tests can see what a failing InitW leaves
        // behind.
        registerStatistic(connection, QUuid(0x5A0000EF, 0, 0x4000, 0x80, 0, 0, 0, 0, 0, 0, 0xEF), 100,
                          QStringLiteral("Registered before the failure"));
        throw PluginResult{E_PLUGIN_FAILURE};
#elif defined(PLUGIN_SECOND)
        registerStatistic(connection, kSecond, 100, QStringLiteral("Second statistic"));
#else
        // The full build registers nine statistics, NO 100 to 900, which the mandator window lists
        // in that order; kArtistCommissions is not registered and is reached only by drill-down.
        registerStatistic(connection, kCommissions, 100, QStringLiteral("Commissions by status"));
        registerStatistic(connection, kArtists, 200, QStringLiteral("Artists & clients"));
        registerStatistic(connection, kCancel, 300, QStringLiteral("Cancelled by the user"));
        registerStatistic(connection, kNothing, 400, QStringLiteral("Nothing to show"));
        registerStatistic(connection, kOddName, 500, QStringLiteral("Odd name"));
        registerStatistic(connection, kFormats, 600, QStringLiteral("Formats"));
        registerStatistic(connection, kBadFormats, 700, QStringLiteral("Bad formats"));
        registerStatistic(connection, kTextFormat, 800, QStringLiteral("Format on text"));
        registerStatistic(connection, kNoKey, 900, QStringLiteral("Without key"));
#endif
    });
}

extern "C" KESTRUM2_PLUGIN_EXPORT std::int32_t ClickEventW(const char16_t* connectionString, const Kestrum2Guid* mandator,
                                                           const Kestrum2Guid* statistic, const Kestrum2Guid* item,
                                                           std::uint8_t* response)
{
    return RunPluginExport([&] {
        // Checked before any build-specific branch, so null arguments give E_PLUGIN_BAD_ARGS in
        // every build.
        if (!response || !mandator || !statistic || !item)
            throw PluginResult{E_PLUGIN_BAD_ARGS};
#if defined(PLUGIN_CALLS_FAIL)
        // Fails without writing the answer or touching the database.
        throw PluginResult{E_PLUGIN_FAILURE};
#elif defined(PLUGIN_GARBLED_ANSWER)
        // Handled, craStatistics, a GUID, then a count of 0xFFFF units.
        std::memset(response, 0, kPluginBufferSize);
        // Byte 0 is Handled and byte 1 the action; 16 GUID bytes take offsets 2–17, so the text
        // count begins at 18.
        response[0] = 1;
        response[1] = craStatistics;
        response[18] = 0xFF;
        response[19] = 0xFF;
#else
        const QUuid mandatorId = GuidFromPluginGuid(*mandator);
        const QUuid statisticId = GuidFromPluginGuid(*statistic);
        const QUuid itemId = GuidFromPluginGuid(*item);
        Connection connection;
        connect(connection, connectionString);
        // Logged before the answer is built, so the tests' call counts include calls whose answer
        // later fails.
        logCall(connection, statisticId, itemId);
        // Open or refresh answers for the statistic as a whole; any other item is a row key.
        const TKestrumPluginClickResponse answer = isOpenOrRefresh(itemId)
                                                       ? openStatistic(connection, mandatorId, statisticId)
                                                       : openRow(connection, statisticId, itemId);
        // Serialises the answer into the host's response buffer.
        answer.WriteToMemory(response);
#endif
    });
}
