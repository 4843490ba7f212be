#pragma once

#include <QString>
#include <QStringList>

// The ChartDescription text of a statistic: what its chart shows. Items
// separated by "||": the label column (one bar group per label), the series
// column (one series per value; may be empty: one series per value column),
// then one or more value columns (numbers or money), e.g.
// "YEAR||DIRECTION||AMOUNT_LOCAL". The empty text means the statistic has no
// chart.
namespace kestrum {

struct StatisticChart {
    QString labelField;
    QString seriesField; // empty: none
    QStringList valueFields;

    bool isEmpty() const { return labelField.isEmpty(); }
    bool operator==(const StatisticChart&) const = default;
};

// Column names are trimmed. Fewer than three items, an empty label column or
// an empty value column raise "Invalid chart description".
StatisticChart ParseChartDescription(const QString& text);
// The text ParseChartDescription reads back as the same description.
QString ChartDescriptionText(const StatisticChart& chart);

} // namespace kestrum
