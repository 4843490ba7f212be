/*
 * Shows a statistic's chart as a Qt Charts bar chart, with a save button beneath it. setData keeps
 * a copy of the data and builds a fresh chart on each call: one bar set per series, a category
 * axis for the labels, and a value axis whose range always includes zero. The save button asks for
 * a file name through Dialogs and writes a grab of the view as a PNG file.
 */
#include "plugins/host/chart/StatisticsChartPane.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

#include "common/Errors.h"
#include "windows/Dialogs.h"
#include "windows/Guard.h"

namespace kestrum {

namespace {

const QString kPngFilter = QStringLiteral("PNG images (*.png);;All files (*)");

} // namespace

StatisticsChartPane::StatisticsChartPane(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ChartPane"));
    // The view starts with an empty chart, so it has one to show before the first setData.
    m_view = new QChartView(new QChart, this);
    m_view->setObjectName(QStringLiteral("ChartView"));
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setMinimumHeight(180);

    m_saveButton = new QPushButton(QStringLiteral("Save as PNG"), this);
    m_saveButton->setObjectName(QStringLiteral("btnSaveChart"));
    connect(m_saveButton, &QPushButton::clicked, this, [this] { guarded([&] { saveAsPng(); }, this); });

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(2, 0, 2, 2);
    buttons->addStretch(1);
    buttons->addWidget(m_saveButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view, 1);
    layout->addLayout(buttons);
}

void StatisticsChartPane::setData(const StatisticsChartData& data, const QString& title)
{
    m_data = data;
    // A new chart each time: the view deletes the one it showed.
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->setAnimationOptions(QChart::NoAnimation);
    // The legend only serves to tell series apart, so a single series is drawn without one.
    chart->legend()->setVisible(data.series.size() > 1);
    chart->legend()->setAlignment(Qt::AlignBottom);

    // Giving the chart as parent ties the series and axes to the chart that the view later
    // replaces.
    auto* bars = new QBarSeries(chart);
    // Starting both bounds at 0 keeps zero on the axis: values 5 to 20 give the range 0 to 20, and
    // values -3 to 10 give -3 to 10.
    double low = 0;
    double high = 0;
    for (const ChartSeriesData& series : data.series) {
        auto* set = new QBarSet(series.name, bars);
        for (double value : series.values) {
            set->append(value);
            low = std::min(low, value);
            high = std::max(high, value);
        }
        bars->append(set);
    }
    chart->addSeries(bars);

    auto* labels = new QBarCategoryAxis(chart);
    labels->append(data.categories);
    chart->addAxis(labels, Qt::AlignBottom);
    bars->attachAxis(labels);

    auto* values = new QValueAxis(chart);
    values->setLabelFormat(ChartAxisLabelFormat(data.valueFormat));
    // All zeros, or no values at all, would leave an empty range, so it widens to low to low+1,
    // here 0 to 1.
    values->setRange(low, high > low ? high : low + 1);
    // Rounds the range outward to tidy tick values, so the axis may extend past the data.
    values->applyNiceNumbers();
    chart->addAxis(values, Qt::AlignLeft);
    bars->attachAxis(values);

    m_view->setChart(chart);
}

void StatisticsChartPane::savePng(const QString& fileName) const
{
    // The grab renders the view at its current on-screen size, so the file has that size too.
    const QPixmap picture = m_view->grab();
    // A null grab and a failed write both raise the same Error.
    if (picture.isNull() || !picture.save(fileName, "PNG"))
        throw Error(QStringLiteral("Cannot create file \"%1\".").arg(fileName));
}

void StatisticsChartPane::saveAsPng()
{
    const QString fileName = Dialogs::instance().saveFileName(this, m_fileName, kPngFilter, QStringLiteral("png"));
    // An empty name ends the save here, without writing a file or remembering a name.
    if (fileName.isEmpty())
        return;
    // The name is stored before writing, so the dialog offers it again even after a failed save.
    m_fileName = fileName;
    savePng(fileName);
}

} // namespace kestrum
