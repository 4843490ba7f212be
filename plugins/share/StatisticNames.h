#pragma once

#include <QString>
#include <QStringView>
#include <QUuid>

// Names a plug-in and the Statistics window agree on for the view or table
// behind a statistic.
namespace kestrum {

// "tmp_" + the GUID's 32 upper-case hex digits + "_" + suffix, e.g.
// tmp_6F7E056836124BD0BEA6B23560A5F594_RUNNING_COMMISSIONS. The program drops
// every "tmp" object at start, so a plug-in recreates its objects on each
// open and refresh under the same name.
QString TempTableName(const QUuid& statisticGuid, const QString& suffix);

// Columns starting with "__" are neither shown nor searched; they still
// identify rows and may be used in the filter and the initial order.
inline constexpr QStringView kHiddenColumnPrefix = u"__";
bool IsHiddenStatisticsColumn(QStringView field);

// The GUID of the item a row stands for: sent back on a row click, the key of
// a delete from BaseTableDelete and of the row kept on refresh.
inline constexpr QStringView kStatisticsRowKeyField = u"__ID";
// By convention the mandator a row belongs to.
inline constexpr QStringView kStatisticsMandatorField = u"__MANDATOR_ID";
// "__MANDATOR_ID = '{...}'", the usual SqlAdditionalFilter.
QString MandatorFilter(const QUuid& mandatorId);

} // namespace kestrum
