/*
 * Reads and writes a statistic's chart description, the separator-joined list of label column,
 * series column and value columns. Writing a parsed description and parsing the text again gives
 * the same description for every description with a label.
 */
#include "plugins/share/ChartDescription.h"

#include "common/Errors.h"
#include "plugins/share/kestrum2_plugin.h"

namespace kestrum {

namespace {

const QString kSeparator = QStringView(KESTRUM2_CHART_DESCRIPTION_SEPARATOR).toString();

[[noreturn]] void invalid()
{
    throw Error(QStringLiteral("Invalid chart description"));
}

} // namespace

StatisticChart ParseChartDescription(const QString& text)
{
    StatisticChart chart;
    if (text.trimmed().isEmpty())
        return chart;
    // KeepEmptyParts keeps the position of an empty series column: "YEAR||||AMOUNT" splits into
    // YEAR, an empty item and AMOUNT.
    const QStringList items = text.split(kSeparator, Qt::KeepEmptyParts);
    if (items.size() < 3)
        invalid();
    chart.labelField = items.at(0).trimmed();
    chart.seriesField = items.at(1).trimmed();
    for (qsizetype i = 2; i < items.size(); ++i) {
        const QString value = items.at(i).trimmed();
        if (value.isEmpty())
            invalid();
        chart.valueFields.append(value);
    }
    if (chart.labelField.isEmpty())
        invalid();
    return chart;
}

QString ChartDescriptionText(const StatisticChart& chart)
{
    if (chart.isEmpty())
        return QString();
    // The series column is written even when it is empty, so the value columns stay at position 2
    // onward.
    return QStringList{chart.labelField, chart.seriesField}.join(kSeparator) + kSeparator +
           chart.valueFields.join(kSeparator);
}

} // namespace kestrum
