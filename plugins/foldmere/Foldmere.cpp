// The folder plug-in Foldmere.spl: three statistics that hold the commissions'
// folders against the disk. Every export opens its own connection from the
// connection string it is given and closes it before it returns.
#include <cstdint>

#include <QString>
#include <QUuid>

#include "common/Errors.h"
#include "db/ConnHelper.h"
#include "db/Connection.h"
#include "plugins/foldmere/FolderStatistics.h"
#include "plugins/foldmere/FoldmereNames.h"
#include "plugins/foldmere/FoldmereUi.h"
#include "plugins/share/KestrumPluginShare.h"
#include "plugins/share/PluginExports.h"

using namespace kestrum;
using namespace kestrum::foldmere;

namespace {

// Turns the host's UTF-16 connection string into an open connection. An empty string is rejected
// with E_PLUGIN_BAD_ARGS before any connect attempt. A SilentAbort from connecting passes through
// unchanged. Any other failure is thrown as a PluginResult carrying E_PLUGIN_CONNECT_FAILED.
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
        throw PluginResult{E_PLUGIN_CONNECT_FAILED};
    }
}

// Builds the answer that has the host open a Statistics window over the statistic's view or table,
// sorted by its initial order and limited to the mandator. Deletes made in that window go to
// COMMISSION rows.
TKestrumPluginClickResponse answerStatistic(const StatisticDef& statistic, const QUuid& mandator)
{
    TKestrumPluginClickResponse response;
    response.Handled = true;
    response.Action = craStatistics;
    response.StatId = statistic.id;
    response.StatName = statistic.name;
    response.SqlTable = ObjectName(statistic);
    response.SqlInitialOrder = statistic.initialOrder;
    response.SqlAdditionalFilter = MandatorFilter(mandator);
    response.BaseTableDelete = QStringLiteral("COMMISSION");
    return response;
}

// Builds a craObject answer: the host opens the COMMISSION record whose ID is this item.
TKestrumPluginClickResponse openCommission(const QUuid& id)
{
    TKestrumPluginClickResponse response;
    response.Handled = true;
    response.Action = craObject;
    response.ObjTable = QStringLiteral("COMMISSION");
    response.ObjId = id;
    return response;
}

// Opening or refreshing a statistic: its view or table is made anew.
TKestrumPluginClickResponse openStatistic(Connection& connection, const StatisticDef& statistic, const QUuid& mandator)
{
    // The statistics are rebuilt in different ways: the no-folder statistic as a view, the other
    // two by filling. Only the comparison asks the user for a base folder. A false result from
    // that fill becomes a handled craAbort, which the host turns into a SilentAbort, so no window
    // opens.
    if (statistic.id == kNoFolderId) {
        CreateNoFolderView(connection);
    } else if (statistic.id == kNotExistingId) {
        FillFoldersNotExisting(connection);
    } else if (!FillFolderComparison(connection, mandator, AskBaseFolderInDialog)) {
        TKestrumPluginClickResponse cancelled;
        cancelled.Handled = true;
        cancelled.Action = craAbort;
        return cancelled;
    }
    return answerStatistic(statistic, mandator);
}

// A double-click on a comparison row: a folder only on disk opens in the file
// manager, a commission whose folder is not on disk opens its window.
TKestrumPluginClickResponse lookUpProblem(Connection& connection, const QUuid& item)
{
    TKestrumPluginClickResponse response;
    // When no comparison row has this item, the response is returned as default-constructed.
    const std::optional<ProblemRow> row = FindProblemRow(connection, item);
    if (!row)
        return response;
    // A problem value other than the two known ones also leaves the response default-constructed.
    if (row->problem == kProblemNotInDatabase) {
        // A folder gone since the fill opens nothing and counts as unhandled (a beep).
        response.Handled = OpenFolderInFileManager(row->folder);
        response.Action = craNone;
    } else if (row->problem == kProblemNotOnDisk) {
        response = openCommission(item);
    }
    return response;
}

} // namespace

// Reports the plug-in's type, id, version and author text to the host. The host rejects the file
// unless the type is the statistics plug-in type. Each output pointer is optional, and a null one
// is skipped.
extern "C" KESTRUM2_PLUGIN_EXPORT std::int32_t ZynPluginID(Kestrum2Guid* pluginType, Kestrum2Guid* pluginId,
                                                           std::uint32_t* version, std::uint8_t* authorInfo)
{
    return RunPluginExport([&] {
        if (pluginType)
            *pluginType = GuidToPluginGuid(StatisticsPluginTypeGuid);
        if (pluginId)
            *pluginId = GuidToPluginGuid(kPluginId);
        if (version)
            *version = 0x01000000;
        if (authorInfo) {
            TZynPluginAuthorInfo info;
            info.PluginName = QStringLiteral("Foldmere Plugin");
            info.PluginAuthor = QStringLiteral("the Kestrum2 developers");
            info.PluginVersion = QStringLiteral("1.0");
            info.PluginCopyright = QStringLiteral("Copyright (C) the Kestrum2 developers");
            info.PluginLicense = QStringLiteral("Apache 2.0");
            info.WriteToMemory(authorInfo);
        }
    });
}

// Adds one STATISTICS row for each of the three statistics, with its GUID, this plug-in's short
// name, its number and its name. The host deletes every STATISTICS row before it calls each
// plug-in's InitW, so these inserts start from an empty table.
extern "C" KESTRUM2_PLUGIN_EXPORT std::int32_t InitW(const char16_t* connectionString)
{
    return RunPluginExport([&] {
        Connection connection;
        connect(connection, connectionString);
        for (const StatisticDef* statistic : {&NoFolderStatistic(), &NotExistingStatistic(), &CompareStatistic()})
            ExecSql(connection, QStringLiteral("insert into [STATISTICS] (ID, PLUGIN, NO, NAME) values (?, ?, ?, ?)"),
                    {GuidToSql(statistic->id), kPluginShortName, statistic->no, statistic->name});
    });
}

// A null statistic, or one that is not this plug-in's, skips the dispatch and writes the
// default-constructed answer. The Open and Refresh item GUIDs rebuild the statistic. Any other
// item on the comparison is looked up as a problem row. On the other two statistics the item is a
// commission ID and is opened directly. A connection is opened only on the paths that need the
// database.
extern "C" KESTRUM2_PLUGIN_EXPORT std::int32_t ClickEventW(const char16_t* connectionString, const Kestrum2Guid* mandator,
                                                           const Kestrum2Guid* statistic, const Kestrum2Guid* item,
                                                           std::uint8_t* response)
{
    return RunPluginExport([&] {
        // The answer is always written into this buffer, so a null buffer is refused before
        // anything else.
        if (!response)
            throw PluginResult{E_PLUGIN_BAD_ARGS};
        TKestrumPluginClickResponse answer;
        const StatisticDef* def = statistic ? FindStatistic(GuidFromPluginGuid(*statistic)) : nullptr;
        if (def) {
            // The mandator and item are required only once the statistic is known to be this
            // plug-in's. A click for another plug-in may leave them null.
            if (!mandator || !item)
                throw PluginResult{E_PLUGIN_BAD_ARGS};
            const QUuid mandatorId = GuidFromPluginGuid(*mandator);
            const QUuid itemId = GuidFromPluginGuid(*item);
            if (itemId == OpenStatisticItemGuid || itemId == RefreshStatisticItemGuid) {
                Connection connection;
                connect(connection, connectionString);
                answer = openStatistic(connection, *def, mandatorId);
            } else if (def->id == kCompareId) {
                Connection connection;
                connect(connection, connectionString);
                answer = lookUpProblem(connection, itemId);
            } else {
                answer = openCommission(itemId);
            }
        }
        answer.WriteToMemory(response);
    });
}
