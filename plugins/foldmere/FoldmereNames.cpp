/*
 * Defines the folder plug-in's three statistics as function-local statics, each built on its first
 * call, and looks one up by GUID. FindStatistic walks them in the same order that InitW registers
 * them. ObjectName derives the name of the view or table behind a statistic from its GUID and
 * suffix through the shared TempTableName.
 */
#include "plugins/foldmere/FoldmereNames.h"

#include "plugins/share/StatisticNames.h"

namespace kestrum::foldmere {

const StatisticDef& NoFolderStatistic()
{
    static const StatisticDef def{kNoFolderId, 100, QStringLiteral("Commissions without folders"),
                                  QStringLiteral("COMMISSION_NO_FOLDER"), QStringLiteral("ARTIST, NAME")};
    return def;
}

const StatisticDef& NotExistingStatistic()
{
    static const StatisticDef def{kNotExistingId, 200, QStringLiteral("Commission folders not existing"),
                                  QStringLiteral("FOLDER_NOT_EXISTING"), QStringLiteral("ARTIST, NAME")};
    return def;
}

const StatisticDef& CompareStatistic()
{
    static const StatisticDef def{kCompareId, 300, QStringLiteral("Comparison File System folders / Database folders"),
                                  QStringLiteral("FOLDER_COMPARE"), QStringLiteral("PROBLEM, FOLDER")};
    return def;
}

const StatisticDef* FindStatistic(const QUuid& id)
{
    for (const StatisticDef* def : {&NoFolderStatistic(), &NotExistingStatistic(), &CompareStatistic()})
        if (def->id == id)
            return def;
    return nullptr;
}

QString ObjectName(const StatisticDef& statistic)
{
    return TempTableName(statistic.id, statistic.suffix);
}

} // namespace kestrum::foldmere
