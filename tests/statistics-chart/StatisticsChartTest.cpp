// The chart pane of the Statistics window: Sumbrook's yearly sums and top
// artists/clients drawn from the grid's rows, through search, sort and
// refresh, saved as PNG; and the chart data read from a grid on its own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/MainForm.h"
#include "app/Watermark.h"
#include "db/ConnHelper.h"
#include "plugins/host/StatisticsForm.h"
#include "plugins/host/chart/StatisticsChartData.h"
#include "plugins/host/chart/StatisticsChartPane.h"
#include "tests/sumbrook/SumbrookProgram.h"
#include "tests/support/GridActions.h"
#include "windows/DataGrid.h"
#include "windows/GridPanel.h"
#include "windows/MandatorForm.h"
#include "windows/core/DataSet.h"
#include "windows/core/DataSetModel.h"

using namespace kestrum;
using namespace kestrum::test;

namespace {

// What a drawn chart shows: the categories of its label axis and, per bar
// set, "name: v1 v2 ...".
struct DrawnChart {
    // Labels of the horizontal category axis, in drawing order.
    QStringList categories;
    // One entry per bar set, values with two decimals, e.g. "OUT: 90.00 80.00".
    QStringList sets;
    // Defaulted equality so EXPECT_EQ can compare whole charts.
    bool operator==(const DrawnChart&) const = default;
};

std::ostream& operator<<(std::ostream& out, const DrawnChart& chart)
{
    return out << chart.categories.join(u',').toStdString() << " / " << chart.sets.join(u" / ").toStdString();
}

// Reads back what the pane's chart holds: categories from a horizontal QBarCategoryAxis (the last
// one found wins), and the bar sets of every QBarSeries; series of other kinds are skipped.
DrawnChart drawn(StatisticsChartPane* pane)
{
    DrawnChart result;
    QChart* chart = pane->chartView()->chart();
    for (QAbstractAxis* axis : chart->axes(Qt::Horizontal))
        if (auto* labels = qobject_cast<QBarCategoryAxis*>(axis))
            result.categories = labels->categories();
    for (QAbstractSeries* series : chart->series()) {
        auto* bars = qobject_cast<QBarSeries*>(series);
        if (!bars)
            continue;
        for (QBarSet* set : bars->barSets()) {
            QStringList values;
            for (int i = 0; i < set->count(); ++i)
                values << QString::number(set->at(i), 'f', 2);
            result.sets << set->label() + QStringLiteral(": ") + values.join(u' ');
        }
    }
    return result;
}

class StatisticsChart : public SumbrookProgram {
protected:
    // Opens the fixture's mandator window and from it the statistic; null if either fails to open.
    TStatisticsForm* open(const QUuid& statistic)
    {
        TMandatorForm* mandator = openMandy();
        return mandator ? openStatistic(mandator, statistic) : nullptr;
    }
    static QPushButton* chartButton(TStatisticsForm* window)
    {
        return window->findChild<QPushButton*>(u"btnChart"_qs);
    }
    // Clicks the Chart button only when it is not yet checked, so a second call does not hide the
    // pane; the short wait lets the pane update before it is looked up by name.
    static StatisticsChartPane* showChart(TStatisticsForm* window)
    {
        QPushButton* button = chartButton(window);
        if (!button)
            return nullptr;
        if (!button->isChecked())
            QTest::mouseClick(button, Qt::LeftButton);
        QTest::qWait(20);
        return window->findChild<StatisticsChartPane*>(u"ChartPane"_qs);
    }};

} // namespace

TEST_F(StatisticsChart, YearlySumsChartInAndOutPerYearFollowingSearchSortAndRefresh)
{
    TStatisticsForm* years = open(kYears);
    ASSERT_NE(years, nullptr);
    ASSERT_NE(chartButton(years), nullptr);
    EXPECT_TRUE(chartButton(years)->isVisible());
    auto* pane = years->findChild<StatisticsChartPane*>(u"ChartPane"_qs);
    ASSERT_NE(pane, nullptr);
    // The pane exists from the start but is shown only by the button.
    EXPECT_FALSE(pane->isVisible()) << "hidden until asked for";
    // The window keeps its single tab.
    EXPECT_EQ(years->pageControl()->count(), 1);

    pane = showChart(years);
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->isVisible());
    // Rows 2023 OUT 90, 2024 IN 300, 2024 OUT 80: series in the order they first appear.
    EXPECT_EQ(drawn(pane), (DrawnChart{{u"2023"_qs, u"2024"_qs}, {u"OUT: 90.00 80.00"_qs, u"IN: 0.00 300.00"_qs}}));
    EXPECT_EQ(pane->chartView()->chart()->title(), u"Local sum over years for Mandy"_qs);
    // The axis value format comes from the grid column's display format.
    EXPECT_EQ(pane->data().valueFormat, u"#,##0.00 EUR"_qs);

    // Search narrows the chart to the rows found.
    search(years, u"2023"_qs);
    ASSERT_EQ(years->panel(u"Query"_qs).dataSet()->rowCount(), 1);
    EXPECT_EQ(drawn(pane), (DrawnChart{{u"2023"_qs}, {u"OUT: 90.00"_qs}}));
    search(years, u"IN"_qs);
    EXPECT_EQ(drawn(pane), (DrawnChart{{u"2024"_qs}, {u"IN: 300.00"_qs}}));
    // An empty search brings all rows back before sorting.
    search(years, QString());

    // Sorting the grid by year, descending, turns the labels round.
    GridPanel& query = years->panel(u"Query"_qs);
    // Column index of YEAR, or -1 if the model has no such field.
    int yearColumn = -1;
    for (int c = 0; c < query.model()->columnCount(); ++c)
        if (query.model()->columns().at(c).field == u"YEAR"_qs)
            yearColumn = c;
    ASSERT_GE(yearColumn, 0);
    const QHeaderView* header = query.grid()->horizontalHeader();
    // At most two clicks, in case the first sorts ascending; it stops once 2024 leads. Each click
    // lands 5 pixels into the YEAR section, at half the header's height.
    for (int click = 0; click < 2 && drawn(pane).categories.value(0) != u"2024"_qs; ++click) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(yearColumn) + 5, header->height() / 2));
        QTest::qWait(20);
    }
    EXPECT_EQ(drawn(pane).categories, (QStringList{u"2024"_qs, u"2023"_qs}));

    // A new commission of Carl's in 2025, then Refresh: the chart is drawn anew.
    const QString k11 = GuidToSql(NewSequentialGuid(db()));
    ExecSql(db(), u"insert into COMMISSION (ID, ARTIST_ID, NAME) values (?, ?, 'K11')"_qs, {k11, book->carl});
    const QString started = GuidToSql(NewSequentialGuid(db()));
    ExecSql(db(), u"insert into COMMISSION_EVENT (ID, COMMISSION_ID, DATE, STATE) values (?, ?, '2025-05-01 00:00:00', 'c aw ack')"_qs,
            {started, k11});
    const QString quoted = GuidToSql(NewSequentialGuid(db()));
    ExecSql(db(), u"insert into COMMISSION_EVENT (ID, COMMISSION_ID, DATE, STATE) values (?, ?, '2025-05-01 00:00:00', 'quote')"_qs,
            {quoted, k11});
    ExecSql(db(), u"insert into QUOTE (ID, EVENT_ID, NO, AMOUNT, CURRENCY, AMOUNT_LOCAL, IS_FREE) values (?, ?, 1, 40, 'EUR', 40, 0)"_qs,
            {GuidToSql(NewSequentialGuid(db())), quoted});
    QTest::mouseClick(query.refreshButton(), Qt::LeftButton);
    QTest::qWait(20);
    EXPECT_TRUE(drawn(pane).categories.contains(u"2025"_qs)) << drawn(pane);
    // 2023, 2024 and 2025.
    EXPECT_EQ(pane->data().categories.size(), 3);

    // The button hides the pane again.
    QTest::mouseClick(chartButton(years), Qt::LeftButton);
    EXPECT_FALSE(pane->isVisible());
}

TEST_F(StatisticsChart, TopArtistsHaveOneBarEachAndStatisticsWithoutAChartNoButton)
{
    TStatisticsForm* top = open(kTop);
    ASSERT_NE(top, nullptr);
    StatisticsChartPane* pane = showChart(top);
    ASSERT_NE(pane, nullptr);
    // One bar per artist in the grid's row order, all in one AMOUNT_LOCAL set: 300, 170 and 0.
    EXPECT_EQ(drawn(pane),
              (DrawnChart{{u"Carl"_qs, u"Alice"_qs, u"Dora"_qs}, {u"AMOUNT_LOCAL: 300.00 170.00 0.00"_qs}}));

    TStatisticsForm* running = open(kRunning);
    ASSERT_NE(running, nullptr);
    ASSERT_NE(running, top);
    // A statistic without chart data gets neither button nor pane.
    EXPECT_EQ(chartButton(running), nullptr);
    EXPECT_EQ(running->findChild<StatisticsChartPane*>(), nullptr);
    EXPECT_EQ(running->chartPane(), nullptr);
}

TEST_F(StatisticsChart, SaveAsPngWritesTheChartAsAnImage)
{
    TStatisticsForm* years = open(kYears);
    ASSERT_NE(years, nullptr);
    StatisticsChartPane* pane = showChart(years);
    ASSERT_NE(pane, nullptr);
    const QString file = home.file(u"sums.png"_qs);
    // The fake file dialog answers the next save with this name.
    dialogs.fileNames.push_back(file);
    QTest::mouseClick(pane->findChild<QPushButton*>(u"btnSaveChart"_qs), Qt::LeftButton);
    QImage image;
    ASSERT_TRUE(image.load(file, "PNG")) << file.toStdString();
    // The PNG is taken at the chart view's size.
    EXPECT_EQ(image.size(), pane->chartView()->size());
    EXPECT_GT(image.width(), 100);
    // Not one colour: the chart was drawn into it.
    const QRgb first = image.pixel(0, 0);
    bool drawnSomething = false;
    for (int y = 0; y < image.height() && !drawnSomething; y += 4)
        for (int x = 0; x < image.width() && !drawnSomething; x += 4)
            drawnSomething = image.pixel(x, y) != first;
    EXPECT_TRUE(drawnSomething);

    // A cancelled dialog writes nothing; a folder that does not exist is an error.
    QTest::mouseClick(pane->findChild<QPushButton*>(u"btnSaveChart"_qs), Qt::LeftButton);
    dialogs.fileNames.push_back(home.file(u"no/such/folder/x.png"_qs));
    QTest::mouseClick(pane->findChild<QPushButton*>(u"btnSaveChart"_qs), Qt::LeftButton);
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors.takeFirst().contains(u"x.png"_qs));
}

// The chart data of a grid on its own: sums of equal labels, NULL as 0,
// several value columns, missing columns.
TEST_F(StatisticsChart, ChartDataFromTheGridsRows)
{
    DataSet set(db(), u"ttRows"_qs);
    // Rows: (b, x, 1.5, 10), (a, y, 2, 20), (b, x, 3, NULL), (c, x, NULL, 5).
    set.setSql(u"select 'b' as L, 'x' as S, 1.5 as V, 10 as W union all "
               "select 'a', 'y', 2, 20 union all "
               "select 'b', 'x', 3, null union all "
               "select 'c', 'x', null, 5"_qs);
    set.open();
    GridColumn value(u"V"_qs);
    value.displayFormat = u"#,##0.0 %"_qs;
    // V carries a display format so the chart's value format can be checked.
    DataSetModel model(&set, {GridColumn(u"L"_qs), GridColumn(u"S"_qs), value, GridColumn(u"W"_qs)});

    struct Case {
        const char* description;
        QStringList categories;
        QList<ChartSeriesData> series;
    };
    // Descriptions are label||series||values. "L||S||V": categories b, a, c in first-appearance
    // order; x sums b to 1.5+3 = 4.5, c's NULL counts 0. With an empty series part each value
    // column is a series of its own (W for b: 10 + NULL = 10). Field names match
    // case-insensitively. With two value columns and a series column, series are named "<series
    // value> <column>", e.g. "b W", then "b V".
    const Case cases[] = {
        {"L||S||V", {u"b"_qs, u"a"_qs, u"c"_qs}, {{u"x"_qs, {4.5, 0, 0}}, {u"y"_qs, {0, 2, 0}}}},
        {"L||||V||W", {u"b"_qs, u"a"_qs, u"c"_qs}, {{u"V"_qs, {4.5, 2, 0}}, {u"W"_qs, {10, 20, 5}}}},
        {"l||s||w", {u"b"_qs, u"a"_qs, u"c"_qs}, {{u"x"_qs, {10, 0, 5}}, {u"y"_qs, {0, 20, 0}}}},
        {"S||L||W||V", {u"x"_qs, u"y"_qs},
         {{u"b W"_qs, {10, 0}}, {u"b V"_qs, {4.5, 0}}, {u"a W"_qs, {0, 20}}, {u"a V"_qs, {0, 2}},
          {u"c W"_qs, {5, 0}}, {u"c V"_qs, {0, 0}}}},
    };
    for (const Case& c : cases) {
        const StatisticsChartData data = BuildChartData(model, ParseChartDescription(QString::fromUtf8(c.description)));
        EXPECT_EQ(data.categories, c.categories) << c.description;
        EXPECT_EQ(data.series, c.series) << c.description;
    }
    // The value format is taken from the first value column, V.
    EXPECT_EQ(BuildChartData(model, ParseChartDescription(u"L||S||V"_qs)).valueFormat, u"#,##0.0 %"_qs);
    // An empty description builds no series.
    EXPECT_TRUE(BuildChartData(model, {}).series.isEmpty());

    // A missing field in the label, series or value position raises the same error.
    for (const char* missing : {"X||S||V", "L||X||V", "L||S||V||X"}) {
        try {
            BuildChartData(model, ParseChartDescription(QString::fromUtf8(missing)));
            ADD_FAILURE() << missing << ": no error";
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), u"Field 'X' not found") << missing;
        }
    }
}

// The decimals of the number pattern set the precision, the surrounding text is kept, "%" is
// doubled, and an empty format falls back to two decimals.
TEST(ChartAxisLabelFormat, NumberPartBecomesAPrintfConversion)
{
    const std::pair<const char*, const char*> cases[] = {
        {"#,##0.00 EUR", "%.2f EUR"}, {"", "%.2f"}, {"#,##0", "%.0f"},
        {"$ #,##0.0", "$ %.1f"},      {"0.000 %", "%.3f %%"},
    };
    for (const auto& [format, expected] : cases)
        EXPECT_EQ(ChartAxisLabelFormat(QString::fromUtf8(format)), QString::fromUtf8(expected)) << format;
}
