// Sumbrook as the program loads it from its own build folder, used through
// the Mandator window and the Statistics windows with mouse and keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

#include "app/MainForm.h"
#include "app/Watermark.h"
#include "app/WindowFactory.h"
#include "db/ConnHelper.h"
#include "plugins/host/StatisticsForm.h"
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

// Fixture for these tests, adding two helpers to SumbrookProgram: the Query panel of a Statistics
// window, and a check that a commission's window came up.
class SumbrookWindow : public SumbrookProgram {
protected:
    // Every grid check on a Statistics window goes through its panel named Query.
    static GridPanel& query(TStatisticsForm* window) { return window->panel(u"Query"_qs); }
    // Passes when any open data window shows the COMMISSION record with this ID, or when the
    // program said through an information message that the Commission window is missing, so the
    // test holds for builds with or without that window.
    bool commissionWindowOpened(const QString& id)
    {
        // The flag is carried with ||, so once a window has matched, showsRecord is not called on
        // the rest.
        bool opened = false;
        for (DataWindow* shown : main->dataWindows())
            opened = opened || shown->showsRecord(u"COMMISSION"_qs, id);
        // A build without the Commission window says so instead.
        return opened || dialogs.informations.contains(RecordWindowMissingText(u"COMMISSION"_qs));
    }
};

} // namespace

// Reads the Statistics page of Mandy's window, picks the rows whose PLUGIN is Sumbrook and checks
// their names and order, then checks that the About text names Sumbrook.spl and, when it is built,
// Foldmere.spl.
TEST_F(SumbrookWindow, TheMandatorWindowListsTheShippedStatisticsAndTheAboutBoxThePlugins)
{
    TMandatorForm* mandatorWindow = openMandy();
    ASSERT_NE(mandatorWindow, nullptr);
    // Switches to the Statistics page first, as a user would, before its panel is read.
    mandatorWindow->activatePage(u"Statistics"_qs);
    GridPanel& list = mandatorWindow->panel(u"Statistics"_qs);
    // By plug-in, then number: Foldmere's three (when built), then Sumbrook's six.
    QStringList sumbrook;
    // Filters on the data set's PLUGIN value rather than on position, so other plug-ins' rows do
    // not disturb this list.
    for (int row = 0; row < list.dataSet()->rowCount(); ++row)
        if (list.dataSet()->value(row, u"PLUGIN"_qs).toString() == u"Sumbrook")
            sumbrook << list.dataSet()->value(row, u"NAME"_qs).toString();
    EXPECT_EQ(sumbrook, (QStringList{u"Running commissions"_qs, u"Local sum over years"_qs, u"Local sum over months"_qs,
                                     u"Things I am waiting for (Art, Payment, Upload)"_qs,
                                     u"Things I need to do (Art, Payment, Upload)"_qs, u"Top artists/clients"_qs}));
    // Grid texts of the last six rows must equal the Sumbrook names taken from the data set, so
    // Sumbrook's rows come last in display order.
    EXPECT_EQ(texts(list, u"NAME"_qs).mid(list.dataSet()->rowCount() - 6), sumbrook);

    const QString about = main->aboutText();
    EXPECT_TRUE(about.contains(u"\n[ Sumbrook.spl ]\nSumbrook Plugin 1.1 by "_qs)) << about.toStdString();
    // Foldmere is optional: only when its .spl file lies in the same folder as Sumbrook.spl are
    // the total of 9 rows (3 + 6) and its About entry checked.
    if (QFileInfo::exists(QFileInfo(sumbrookPlugin()).absolutePath() + u"/Foldmere.spl"_qs)) {
        EXPECT_EQ(list.dataSet()->rowCount(), 9);
        EXPECT_TRUE(about.contains(u"[ Foldmere.spl ]"_qs)) << about.toStdString();
    }
}

// Opens the yearly sums, drills from 2024 IN into its commissions, then from 2024 OUT into a
// second window, and from a commission row into the commission.
TEST_F(SumbrookWindow, YearlySumsDrillDownToTheCommissionsOfAYearAndOnToACommission)
{
    TMandatorForm* mandatorWindow = openMandy();
    ASSERT_NE(mandatorWindow, nullptr);
    TStatisticsForm* years = openStatistic(mandatorWindow, kYears);
    ASSERT_NE(years, nullptr);
    EXPECT_EQ(years->windowTitle(), u"Local sum over years for Mandy"_qs);
    GridPanel& rows = query(years);
    // Each row is one year and one direction, so 2024 appears twice: once IN, once OUT.
    EXPECT_EQ(texts(rows, u"YEAR"_qs), (QStringList{u"2023"_qs, u"2024"_qs, u"2024"_qs}));
    EXPECT_EQ(texts(rows, u"DIRECTION"_qs), (QStringList{u"OUT"_qs, u"IN"_qs, u"OUT"_qs}));
    EXPECT_EQ(texts(rows, u"AMOUNT_LOCAL"_qs), (QStringList{u"90.00 EUR"_qs, u"300.00 EUR"_qs, u"80.00 EUR"_qs}));
    EXPECT_EQ(texts(rows, u"MEAN_SINGLE"_qs), (QStringList{u"90.00 EUR"_qs, u"75.00 EUR"_qs, u"80.00 EUR"_qs}));
    // The window starts on its last row, index 2 of three.
    EXPECT_EQ(rows.dataSet()->currentRow(), 2) << "scrolled to the end";
    // The __ID column is in the model but hidden in the grid.
    EXPECT_TRUE(rows.grid()->isColumnHidden(columnOf(rows, u"__ID"_qs)));

    // Row 1 is 2024 IN, matching the title checked below.
    doubleClickCell(rows, 1, u"YEAR"_qs);
    TStatisticsForm* drill = activeStatistics();
    ASSERT_NE(drill, nullptr);
    // The drill-down is a new window, not the years window refiltered.
    ASSERT_NE(drill, years);
    EXPECT_EQ(drill->windowTitle(), u"Commissions (IN) for year 2024 for Mandy"_qs);
    GridPanel& commissions = query(drill);
    EXPECT_EQ(texts(commissions, u"PROJECT_NAME"_qs),
              (QStringList{u"K3 for Carl"_qs, u"K5 for Dora"_qs, u"K4 for Carl"_qs, u"K6 for Dora"_qs, u"K7 for Dora"_qs,
                           u"K10 for Carl"_qs}));
    EXPECT_EQ(texts(commissions, u"AMOUNT_LOCAL"_qs).at(2), u"100.00 EUR"_qs);

    // Another year's row opens a second drill-down window: its filter differs.
    doubleClickCell(rows, 2, u"YEAR"_qs);
    // Three Statistics windows now: the years window and two drill-downs.
    EXPECT_EQ(statisticsWindows().size(), 3);
    EXPECT_EQ(activeStatistics()->windowTitle(), u"Commissions (OUT) for year 2024 for Mandy"_qs);

    // Refreshing a year's drill-down is silent; a row there opens the commission.
    main->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(drill->parentWidget()));
    // Refresh is clicked on the IN drill-down after it has been made active again; beeps must stay
    // 0, unlike the month drill-down in the next test.
    QTest::mouseClick(commissions.refreshButton(), Qt::LeftButton);
    EXPECT_EQ(dialogs.beeps, 0);
    // K4's row is found by its hidden __ID, so the click does not depend on the row order after
    // refresh.
    doubleClickCell(commissions, rowOf(commissions, u"__ID"_qs, book->k4), u"PROJECT_NAME"_qs);
    EXPECT_TRUE(commissionWindowOpened(book->k4));
}

// Same drill path for months, but here refreshing the drill-down beeps once and leaves its three
// rows.
TEST_F(SumbrookWindow, RefreshingAMonthsDrillDownBeepsOnce)
{
    TStatisticsForm* months = openStatistic(openMandy(), kMonths);
    ASSERT_NE(months, nullptr);
    GridPanel& rows = query(months);
    EXPECT_EQ(texts(rows, u"MONTH"_qs), (QStringList{u"2023-12"_qs, u"2024-01"_qs, u"2024-01"_qs, u"2024-03"_qs, u"2024-04"_qs}));
    // Row 3 is 2024-03, the month whose IN commissions the drill-down lists.
    doubleClickCell(rows, 3, u"MONTH"_qs);
    TStatisticsForm* drill = activeStatistics();
    ASSERT_NE(drill, months);
    EXPECT_EQ(drill->windowTitle(), u"Commissions (IN) for month 2024-03 for Mandy"_qs);
    EXPECT_EQ(query(drill).dataSet()->rowCount(), 3);
    QTest::mouseClick(query(drill).refreshButton(), Qt::LeftButton);
    // beeps counts calls to FakeDialogs::beep, so one refresh gave exactly one beep.
    EXPECT_EQ(dialogs.beeps, 1);
    EXPECT_EQ(query(drill).dataSet()->rowCount(), 3);
}

// Deletes K4 from Running commissions with Ctrl+Delete, confirms with Yes, and checks that the
// commission is gone from the database and, after refresh, from the list.
TEST_F(SumbrookWindow, DeletingARunningCommissionDeletesTheCommission)
{
    TStatisticsForm* running = openStatistic(openMandy(), kRunning);
    ASSERT_NE(running, nullptr);
    GridPanel& rows = query(running);
    EXPECT_EQ(texts(rows, u"NAME"_qs), (QStringList{u"K2"_qs, u"K3"_qs, u"K4"_qs, u"K7"_qs, u"K10"_qs}));
    // K2's FOLDER keeps its non-ASCII characters through to the grid.
    EXPECT_EQ(texts(rows, u"FOLDER"_qs).at(0), u"Ünïcode K2"_qs);
    clickCell(rows, rowOf(rows, u"__ID"_qs, book->k4), u"NAME"_qs);
    // The Yes is queued before the key press; with an empty queue FakeDialogs answers Cancel.
    dialogs.answers = {Answer::Yes};
    QTest::keyClick(rows.grid(), Qt::Key_Delete, Qt::ControlModifier);
    // Checked straight in the database before any refresh, so the grid's state cannot mask the
    // result.
    EXPECT_EQ(GetScalar(db(), u"select count(*) from COMMISSION where ID = ?"_qs, {book->k4}).toInt(), 0);
    QTest::mouseClick(rows.refreshButton(), Qt::LeftButton);
    EXPECT_EQ(texts(rows, u"NAME"_qs), (QStringList{u"K2"_qs, u"K3"_qs, u"K7"_qs, u"K10"_qs}));
}
