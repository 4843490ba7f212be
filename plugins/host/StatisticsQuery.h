#pragma once

#include <QString>
#include <QUuid>

// The query text of a Statistics window and its identity, without widgets.
namespace kestrum {

// "select * from <table> ", the table quoted as an identifier: its name
// comes from a plug-in.
QString StatisticsSelect(const QString& sqlTable);
// "where 1=1 " + "and (<filter>) " when there is one.
QString StatisticsWhere(const QString& sqlAdditionalFilter);

// The order clause: the initial order until a column is sorted, then that
// column first, followed by the initial order without it.
QString StatisticsOrderClause(const QString& sqlInitialOrder, const QString& column, const QString& direction);

// Splits the order list at ",", trims every item and keeps only the first
// item of each column (its name without a trailing " ASC"/" DESC", compared
// exactly), joined with ", ".
QString RemoveDuplicateOrderColumns(const QString& list);

// The identity of a Statistics window besides its statistic: mandator in
// braces + "/" + table + "/" + initial order + "/" + filter.
QString StatisticsAddInfo(const QUuid& mandatorId, const QString& sqlTable, const QString& sqlInitialOrder,
                          const QString& sqlAdditionalFilter);

} // namespace kestrum
