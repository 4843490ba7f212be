/*
 * Turns the rows of a grid model into bar-chart data and derives a printf-style axis format from a
 * number display format. BuildChartData resolves the chart's label, series and value columns
 * against the model. It then walks every row once, numbering categories and series keys by first
 * appearance and summing values per key and value column. A second pass flattens those sums into
 * one named series per key and value column, padded to the full category count.
 */
#include "plugins/host/chart/StatisticsChartData.h"

#include <QHash>

#include "common/Errors.h"
#include "db/Variants.h"
#include "windows/core/DataSet.h"
#include "windows/core/DataSetModel.h"
#include "windows/core/FieldValue.h"

namespace kestrum {

namespace {

// Matches the field name case-insensitively and skips a column that maps to no dataset field; if
// no column matches, an Error is thrown.
int columnOfField(const DataSetModel& model, const QString& field)
{
    const QList<GridColumn>& columns = model.columns();
    for (int c = 0; c < columns.size(); ++c) {
        if (columns.at(c).field.compare(field, Qt::CaseInsensitive) == 0 && model.fieldOfColumn(c) >= 0)
            return c;
    }
    throw Error(formatMessage(QStringLiteral("Field '%s' not found"), {field}));
}

} // namespace

StatisticsChartData BuildChartData(const DataSetModel& model, const StatisticChart& chart)
{
    StatisticsChartData data;
    if (chart.isEmpty())
        return data;
    const DataSet& set = *model.dataSet();
    // Labels are read through the display role, so they appear as the grid formats them; series
    // keys and values come from the raw dataset fields.
    const int labelColumn = columnOfField(model, chart.labelField);
    const int seriesField = chart.seriesField.isEmpty() ? -1 : model.fieldOfColumn(columnOfField(model, chart.seriesField));
    QList<int> valueFields;
    for (const QString& field : chart.valueFields)
        valueFields.append(model.fieldOfColumn(columnOfField(model, field)));
    // The first value column's display format serves the whole value axis, even when several value
    // columns are charted.
    data.valueFormat = model.columns().at(columnOfField(model, chart.valueFields.first())).displayFormat;

    QHash<QString, qsizetype> categoryIndex;
    QStringList seriesKeys; // values of the series column, first appearance
    // per series key and value column: the sum per category
    QHash<QString, QList<QList<double>>> sums;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QString label = model.data(model.index(row, labelColumn), Qt::DisplayRole).toString();
        // Example: labels 2021, 2022, 2021 give the categories [2021, 2022], and the third row
        // adds into index 0.
        qsizetype category = categoryIndex.value(label, -1);
        if (category < 0) {
            category = data.categories.size();
            categoryIndex.insert(label, category);
            data.categories.append(label);
        }
        // Without a series column every row gets the empty key, so there is exactly one key.
        const QString key = seriesField < 0 ? QString() : plainText(set.value(row, seriesField), set.field(seriesField).kind);
        if (!seriesKeys.contains(key)) {
            seriesKeys.append(key);
            sums.insert(key, QList<QList<double>>(valueFields.size()));
        }
        QList<QList<double>>& perValue = sums[key];
        for (qsizetype v = 0; v < valueFields.size(); ++v) {
            QList<double>& values = perValue[v];
            // The lists grow as needed: a key first met at category 3 gets zeros for categories 0
            // to 2.
            if (values.size() <= category)
                values.resize(category + 1, 0.0);
            values[category] += VariantAsFloat(set.value(row, valueFields.at(v)));
        }
    }
    for (const QString& key : seriesKeys) {
        for (qsizetype v = 0; v < valueFields.size(); ++v) {
            ChartSeriesData series;
            // Example: series column DIRECTION with values IN and OUT, and value columns AMOUNT
            // and COUNT, give "IN AMOUNT", "IN COUNT", "OUT AMOUNT" and "OUT COUNT". With AMOUNT
            // alone they are just "IN" and "OUT".
            if (seriesField < 0)
                series.name = chart.valueFields.at(v);
            else if (valueFields.size() == 1)
                series.name = key;
            else
                series.name = key + u' ' + chart.valueFields.at(v);
            series.values = sums.value(key).at(v);
            // A key that did not occur in the last categories is padded with zeros, so every
            // series holds one value per category.
            series.values.resize(data.categories.size(), 0.0);
            data.series.append(series);
        }
    }
    return data;
}

QString ChartAxisLabelFormat(const QString& displayFormat)
{
    // The first run of these characters is taken as the number pattern; the text before and after
    // it stays as a literal prefix and suffix.
    static const QString numberChars = QStringLiteral("#0,.");
    qsizetype start = 0;
    while (start < displayFormat.size() && !numberChars.contains(displayFormat.at(start)))
        ++start;
    qsizetype end = start;
    while (end < displayFormat.size() && numberChars.contains(displayFormat.at(end)))
        ++end;
    const QString number = displayFormat.mid(start, end - start);
    const qsizetype point = number.indexOf(u'.');
    // Decimals are the characters after the point, minus any commas there. For "#,##0.00" the
    // point sits at index 5, and 8-5-1 gives 2. No pattern at all gives 2 decimals; a pattern
    // without a point gives 0.
    const qsizetype decimals = number.isEmpty() ? 2 : point < 0 ? 0 : number.size() - point - 1 - number.mid(point + 1).count(u',');
    auto literal = [](QString text) { return text.replace(u'%', QStringLiteral("%%")); };
    return literal(displayFormat.left(start)) + QStringLiteral("%.") + QString::number(decimals) + u'f' +
           literal(displayFormat.mid(end));
}

} // namespace kestrum
