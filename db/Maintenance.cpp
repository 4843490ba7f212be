/*
 * Housekeeping over one connection at start and exit: it drops leftover tmp objects, and it
 * measures the share of free pages so that DefragIndexes rebuilds the file only above its
 * threshold.
 */
#include "db/Maintenance.h"

#include "db/ConnHelper.h"
#include "db/Variants.h"

namespace kestrum {

void DropTempTables(Connection& connection)
{
    // In LIKE the underscore stands for any one character.
    const auto objects =
        GetTable(connection, QStringLiteral("select name from sqlite_master where name like 'tmp_%';"));
    for (int row = 0; row < objects->rowCount(); ++row)
        DropTableOrView(connection, objects->value(row, 0).toString(), QStringLiteral("dbo"));
}

double FreePagePercent(Connection& connection)
{
    const double pages = VariantAsFloat(GetScalar(connection, QStringLiteral("select page_count from pragma_page_count")));
    // A page count of zero or less reports 0 percent instead of dividing by zero.
    if (pages <= 0)
        return 0;
    const double free =
        VariantAsFloat(GetScalar(connection, QStringLiteral("select freelist_count from pragma_freelist_count")));
    return free * 100.0 / pages;
}

void DefragIndexes(Connection& connection, int thresholdPercent)
{
    // Equal to the threshold is not enough: 10 free of 100 pages with a threshold of 10 gives
    // 10.0, so nothing runs.
    if (FreePagePercent(connection) <= thresholdPercent)
        return;
    ExecSql(connection, QStringLiteral("VACUUM;"));
    // ANALYZE runs after VACUUM, so the statistics describe the rebuilt file.
    ExecSql(connection, QStringLiteral("ANALYZE;"));
}

} // namespace kestrum
