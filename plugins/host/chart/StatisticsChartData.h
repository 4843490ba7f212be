#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "plugins/share/ChartDescription.h"

namespace kestrum {

class DataSetModel;

// One series of bars: a value per category, in the order of the categories.
struct ChartSeriesData {
    QString name;
    QList<double> values;
    bool operator==(const ChartSeriesData&) const = default;
};

// What the chart of a statistic shows, read from the rows its grid shows.
struct StatisticsChartData {
    QStringList categories; // labels as the grid shows them, in the grid's order
    QList<ChartSeriesData> series;
    QString valueFormat; // display format of the first value column ("#,##0.00 EUR"); may be empty

    bool operator==(const StatisticsChartData&) const = default;
};

// The chart of the rows the model holds now (after search and sort): one
// category per label, in the order the labels first appear; one series per
// value of the series column (first appearance) and value column. Rows with
// the same label and series value are added up; NULL counts as 0. A column
// the model does not have raises "Field '%s' not found".
StatisticsChartData BuildChartData(const DataSetModel& model, const StatisticChart& chart);

// A value-axis label format (printf style, as the chart's axis takes it)
// for a number display format: "#,##0.00 EUR" gives "%.2f EUR", an empty
// format "%.2f". Literal '%' are doubled.
QString ChartAxisLabelFormat(const QString& displayFormat);

} // namespace kestrum
