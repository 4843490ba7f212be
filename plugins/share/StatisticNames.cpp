/*
 * Builds the names and the filter text that a plug-in and the Statistics window share, each from
 * Qt's braced GUID text, which is upper-cased in both functions.
 */
#include "plugins/share/StatisticNames.h"

namespace kestrum {

QString TempTableName(const QUuid& statisticGuid, const QString& suffix)
{
    QString digits = statisticGuid.toString(QUuid::WithBraces).toUpper();
    digits.remove(u'-');
    digits.remove(u'{');
    digits.remove(u'}');
    return QStringLiteral("tmp_") + digits + u'_' + suffix;
}

bool IsHiddenStatisticsColumn(QStringView field)
{
    return field.startsWith(kHiddenColumnPrefix);
}

QString MandatorFilter(const QUuid& mandatorId)
{
    // Unlike TempTableName, this keeps the braces inside the quoted value.
    return kStatisticsMandatorField.toString() + QStringLiteral(" = '") +
           mandatorId.toString(QUuid::WithBraces).toUpper() + u'\'';
}

} // namespace kestrum
