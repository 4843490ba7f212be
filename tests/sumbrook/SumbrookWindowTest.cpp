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
#include "tests/sumbrook/SumbrookBook.h"
#include "tests/sumbrook/SumbrookPlugin.h"
#include "tests/support/FakeDialogs.h"
#include "tests/support/TempHome.h"
#include "windows/DataGrid.h"
#include "windows/GridPanel.h"
#include "windows/MandatorForm.h"
#include "windows/core/DataSet.h"
#include "windows/core/DataSetModel.h"

using namespace kestrum;
using namespace kestrum::test;

namespace {

const QUuid kRunning = QUuid::fromString(u"{6F7E0568-3612-4BD0-BEA6-B23560A5F594}");
const QUuid kYears = QUuid::fromString(u"{08F3D4C0-8DBD-4F3E-8891-241858779E49}");
const QUuid kMonths = QUuid::fromString(u"{2A7F1225-08A6-4B55-9EF7-75C7933DFBCA}");

class SumbrookWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        MainForm::setAutoStart(false);
        main = std::make_unique<MainForm>();
        main->resize(1280, 800);
        main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
        main->Timer1Timer();
        ExecSql(db(), u"update CONFIG set VALUE = '' where NAME in ('PASSWORD_HASHED', 'CURRENCY_LAYER_API_KEY');"_qs);
        book = std::make_unique<SumbrookBook>(db());
    }
    void TearDown() override
    {
        main->setExitBackup([](MainForm&) {});
        main.reset();
        QApplication::processEvents();
        EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(u'|').toStdString();
        EXPECT_TRUE(dialogs.warnings.isEmpty()) << dialogs.warnings.join(u'|').toStdString();
    }
    Connection& db() { return main->connection(); }
    TStatisticsForm* activeStatistics() const
    {
        QMdiSubWindow* frame = main->mdiArea()->activeSubWindow();
        return frame ? qobject_cast<TStatisticsForm*>(frame->widget()) : nullptr;
    }
    int statisticsWindows() const
    {
        int count = 0;
        for (DataWindow* window : main->dataWindows())
            count += qobject_cast<TStatisticsForm*>(window) != nullptr;
        return count;
    }
    static int columnOf(GridPanel& page, const QString& field)
    {
        const auto& columns = page.model()->columns();
        for (int c = 0; c < columns.size(); ++c)
            if (columns.at(c).field == field)
                return c;
        ADD_FAILURE() << "no column " << field.toStdString();
        return -1;
    }
    static int rowOf(GridPanel& page, const QString& field, const QString& value)
    {
        for (int row = 0; row < page.dataSet()->rowCount(); ++row)
            if (page.dataSet()->value(row, field).toString() == value)
                return row;
        return -1;
    }
    static QStringList texts(GridPanel& page, const QString& field)
    {
        QStringList out;
        for (int row = 0; row < page.dataSet()->rowCount(); ++row)
            out << page.model()->data(page.model()->index(row, columnOf(page, field))).toString();
        return out;
    }
    static void clickCell(GridPanel& page, int row, const QString& field)
    {
        const QModelIndex cell = page.model()->index(row, columnOf(page, field));
        page.grid()->scrollTo(cell);
        QTest::mouseClick(page.grid()->viewport(), Qt::LeftButton, {}, page.grid()->visualRect(cell).center());
        QTest::qWait(QApplication::doubleClickInterval() + 20);
    }
    static void doubleClickRow(GridPanel& page, int row, const QString& field)
    {
        const QModelIndex cell = page.model()->index(row, columnOf(page, field));
        page.grid()->scrollTo(cell);
        const QPoint at = page.grid()->visualRect(cell).center();
        QTest::mouseClick(page.grid()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(page.grid()->viewport(), Qt::LeftButton, {}, at);
        QTest::qWait(20);
    }
    TMandatorForm* openMandy()
    {
        auto* window = qobject_cast<TMandatorForm*>(main->OpenDbObject(u"MANDATOR"_qs, book->mandy()));
        QTest::qWait(20);
        return window;
    }
    TStatisticsForm* openFromList(TMandatorForm* window, const QUuid& statistic)
    {
        window->activatePage(u"Statistics"_qs);
        GridPanel& list = window->panel(u"Statistics"_qs);
        const int row = rowOf(list, u"ID"_qs, GuidToSql(statistic));
        EXPECT_GE(row, 0);
        if (row < 0)
            return nullptr;
        doubleClickRow(list, row, u"NAME"_qs);
        return activeStatistics();
    }
    static GridPanel& query(TStatisticsForm* window) { return window->panel(u"Query"_qs); }
    bool commissionWindowOpened(const QString& id)
    {
        bool opened = false;
        for (DataWindow* shown : main->dataWindows())
            opened = opened || shown->showsRecord(u"COMMISSION"_qs, id);
        // A build without the Commission window says so instead.
        return opened || dialogs.informations.contains(RecordWindowMissingText(u"COMMISSION"_qs));
    }

    TempHome home; // a database of its own for each test
    FakeDialogs dialogs;
    // The program's own build folder, where Sumbrook.spl and the other shipped plug-ins lie.
    ShippedPluginFolder programFolder;
    std::unique_ptr<MainForm> main;
    std::unique_ptr<SumbrookBook> book;
};

} // namespace

TEST_F(SumbrookWindow, TheMandatorWindowListsTheShippedStatisticsAndTheAboutBoxThePlugins)
{
    TMandatorForm* mandatorWindow = openMandy();
    ASSERT_NE(mandatorWindow, nullptr);
    mandatorWindow->activatePage(u"Statistics"_qs);
    GridPanel& list = mandatorWindow->panel(u"Statistics"_qs);
    // By plug-in, then number: Foldmere's three (when built), then Sumbrook's six.
    QStringList sumbrook;
    for (int row = 0; row < list.dataSet()->rowCount(); ++row)
        if (list.dataSet()->value(row, u"PLUGIN"_qs).toString() == u"Sumbrook")
            sumbrook << list.dataSet()->value(row, u"NAME"_qs).toString();
    EXPECT_EQ(sumbrook, (QStringList{u"Running commissions"_qs, u"Local sum over years"_qs, u"Local sum over months"_qs,
                                     u"Things I am waiting for (Art, Payment, Upload)"_qs,
                                     u"Things I need to do (Art, Payment, Upload)"_qs, u"Top artists/clients"_qs}));
    EXPECT_EQ(texts(list, u"NAME"_qs).mid(list.dataSet()->rowCount() - 6), sumbrook);

    const QString about = main->aboutText();
    EXPECT_TRUE(about.contains(u"\n[ Sumbrook.spl ]\nSumbrook Plugin 1.1 by "_qs)) << about.toStdString();
    if (QFileInfo::exists(QFileInfo(sumbrookPlugin()).absolutePath() + u"/Foldmere.spl"_qs)) {
        EXPECT_EQ(list.dataSet()->rowCount(), 9);
        EXPECT_TRUE(about.contains(u"[ Foldmere.spl ]"_qs)) << about.toStdString();
    }
}

TEST_F(SumbrookWindow, YearlySumsDrillDownToTheCommissionsOfAYearAndOnToACommission)
{
    TMandatorForm* mandatorWindow = openMandy();
    ASSERT_NE(mandatorWindow, nullptr);
    TStatisticsForm* years = openFromList(mandatorWindow, kYears);
    ASSERT_NE(years, nullptr);
    EXPECT_EQ(years->windowTitle(), u"Local sum over years for Mandy"_qs);
    GridPanel& rows = query(years);
    EXPECT_EQ(texts(rows, u"YEAR"_qs), (QStringList{u"2023"_qs, u"2024"_qs, u"2024"_qs}));
    EXPECT_EQ(texts(rows, u"DIRECTION"_qs), (QStringList{u"OUT"_qs, u"IN"_qs, u"OUT"_qs}));
    EXPECT_EQ(texts(rows, u"AMOUNT_LOCAL"_qs), (QStringList{u"90.00 EUR"_qs, u"300.00 EUR"_qs, u"80.00 EUR"_qs}));
    EXPECT_EQ(texts(rows, u"MEAN_SINGLE"_qs), (QStringList{u"90.00 EUR"_qs, u"75.00 EUR"_qs, u"80.00 EUR"_qs}));
    EXPECT_EQ(rows.dataSet()->currentRow(), 2) << "scrolled to the end";
    EXPECT_TRUE(rows.grid()->isColumnHidden(columnOf(rows, u"__ID"_qs)));

    doubleClickRow(rows, 1, u"YEAR"_qs);
    TStatisticsForm* drill = activeStatistics();
    ASSERT_NE(drill, nullptr);
    ASSERT_NE(drill, years);
    EXPECT_EQ(drill->windowTitle(), u"Commissions (IN) for year 2024 for Mandy"_qs);
    GridPanel& commissions = query(drill);
    EXPECT_EQ(texts(commissions, u"PROJECT_NAME"_qs),
              (QStringList{u"K3 for Carl"_qs, u"K5 for Dora"_qs, u"K4 for Carl"_qs, u"K6 for Dora"_qs, u"K7 for Dora"_qs,
                           u"K10 for Carl"_qs}));
    EXPECT_EQ(texts(commissions, u"AMOUNT_LOCAL"_qs).at(2), u"100.00 EUR"_qs);

    // Another year's row opens a second drill-down window: its filter differs.
    doubleClickRow(rows, 2, u"YEAR"_qs);
    EXPECT_EQ(statisticsWindows(), 3);
    EXPECT_EQ(activeStatistics()->windowTitle(), u"Commissions (OUT) for year 2024 for Mandy"_qs);

    // Refreshing a year's drill-down is silent; a row there opens the commission.
    main->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(drill->parentWidget()));
    QTest::mouseClick(commissions.refreshButton(), Qt::LeftButton);
    EXPECT_EQ(dialogs.beeps, 0);
    doubleClickRow(commissions, rowOf(commissions, u"__ID"_qs, book->k4), u"PROJECT_NAME"_qs);
    EXPECT_TRUE(commissionWindowOpened(book->k4));
}

TEST_F(SumbrookWindow, RefreshingAMonthsDrillDownBeepsOnce)
{
    TStatisticsForm* months = openFromList(openMandy(), kMonths);
    ASSERT_NE(months, nullptr);
    GridPanel& rows = query(months);
    EXPECT_EQ(texts(rows, u"MONTH"_qs), (QStringList{u"2023-12"_qs, u"2024-01"_qs, u"2024-01"_qs, u"2024-03"_qs, u"2024-04"_qs}));
    doubleClickRow(rows, 3, u"MONTH"_qs);
    TStatisticsForm* drill = activeStatistics();
    ASSERT_NE(drill, months);
    EXPECT_EQ(drill->windowTitle(), u"Commissions (IN) for month 2024-03 for Mandy"_qs);
    EXPECT_EQ(query(drill).dataSet()->rowCount(), 3);
    QTest::mouseClick(query(drill).refreshButton(), Qt::LeftButton);
    EXPECT_EQ(dialogs.beeps, 1);
    EXPECT_EQ(query(drill).dataSet()->rowCount(), 3);
}

TEST_F(SumbrookWindow, DeletingARunningCommissionDeletesTheCommission)
{
    TStatisticsForm* running = openFromList(openMandy(), kRunning);
    ASSERT_NE(running, nullptr);
    GridPanel& rows = query(running);
    EXPECT_EQ(texts(rows, u"NAME"_qs), (QStringList{u"K2"_qs, u"K3"_qs, u"K4"_qs, u"K7"_qs, u"K10"_qs}));
    EXPECT_EQ(texts(rows, u"FOLDER"_qs).at(0), u"Ünïcode K2"_qs);
    clickCell(rows, rowOf(rows, u"__ID"_qs, book->k4), u"NAME"_qs);
    dialogs.answers = {Answer::Yes};
    QTest::keyClick(rows.grid(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(GetScalar(db(), u"select count(*) from COMMISSION where ID = ?"_qs, {book->k4}).toInt(), 0);
    QTest::mouseClick(rows.refreshButton(), Qt::LeftButton);
    EXPECT_EQ(texts(rows, u"NAME"_qs), (QStringList{u"K2"_qs, u"K3"_qs, u"K7"_qs, u"K10"_qs}));
}
