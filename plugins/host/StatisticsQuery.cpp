/*
 * Builds the parts of a Statistics window's SQL text from a plug-in's table, filter and initial
 * order, and the string that tells two such windows apart. The where part starts with "1=1 " and
 * ends in a space, so any further condition can be appended as another "and" term. The order
 * clause puts a sorted column ahead of the initial order and drops later mentions of the same
 * column.
 */
#include "plugins/host/StatisticsQuery.h"

#include <QStringList>

#include "db/ConnHelper.h"

namespace kestrum {

QString StatisticsSelect(const QString& sqlTable)
{
    return QStringLiteral("select * from ") + SqlObjectName(sqlTable, QStringLiteral("dbo")) + u' ';
}

QString StatisticsWhere(const QString& sqlAdditionalFilter)
{
    QString sql = QStringLiteral("where 1=1 ");
    if (!sqlAdditionalFilter.isEmpty())
        sql += QStringLiteral("and (") + sqlAdditionalFilter + QStringLiteral(") ");
    return sql;
}

QString StatisticsOrderClause(const QString& sqlInitialOrder, const QString& column, const QString& direction)
{
    // With no sorted column, the plug-in's initial order stands alone. When neither is given, the
    // clause is empty.
    if (column.isEmpty())
        return sqlInitialOrder.isEmpty() ? QString() : QStringLiteral("order by ") + sqlInitialOrder;
    const QString sorted = column + u' ' + direction;
    if (sqlInitialOrder.isEmpty())
        return QStringLiteral("order by ") + sorted;
    // Example: column "YEAR", direction "DESC" and initial order "YEAR ASC, NAME" give "YEAR DESC,
    // YEAR ASC, NAME", which is reduced to "order by YEAR DESC, NAME".
    return QStringLiteral("order by ") + RemoveDuplicateOrderColumns(sorted + QStringLiteral(", ") + sqlInitialOrder);
}

QString RemoveDuplicateOrderColumns(const QString& list)
{
    QStringList kept;
    QStringList seen;
    for (const QString& part : list.split(u',')) {
        const QString item = part.trimmed();
        QString name = item;
        if (name.endsWith(QStringLiteral(" ASC"), Qt::CaseInsensitive))
            name.chop(4);
        else if (name.endsWith(QStringLiteral(" DESC"), Qt::CaseInsensitive))
            name.chop(5);
        // Only the first mention of a column survives, so the clicked sort direction wins over the
        // one in the initial order.
        if (seen.contains(name, Qt::CaseSensitive))
            continue;
        seen.append(name);
        kept.append(item);
    }
    return kept.join(QStringLiteral(", "));
}

QString StatisticsAddInfo(const QUuid& mandatorId, const QString& sqlTable, const QString& sqlInitialOrder,
                          const QString& sqlAdditionalFilter)
{
    // The parts are joined as written, so two filters that differ only in spacing give two
    // different keys.
    return GuidToSql(mandatorId) + u'/' + sqlTable + u'/' + sqlInitialOrder + u'/' + sqlAdditionalFilter;
}

} // namespace kestrum
