/*
 * Drives the statistics window against the full test plug-in, copied into a temporary program
 * folder as a_test.spl. The mandator window lists the plug-in's statistics; opening one asks the
 * plug-in through ClickEventW and shows its view in a single Query tab. Each test starts the
 * program, builds a mandator with two artists and commissions whose events set an art status, then
 * clicks and types in the windows and checks the grid rows, the SQL the window builds and the call
 * log the plug-in writes. TearDown fails any test that leaves an error or warning dialog it did
 * not expect and clear.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "app/MainForm.h"
#include "app/Watermark.h"
#include "db/ConnHelper.h"
#include "plugins/host/StatisticsForm.h"
#include "plugins/share/KestrumPluginShare.h"
#include "tests/plugins/TestPluginIds.h"
#include "tests/plugins/TestPlugins.h"
#include "tests/support/FakeDialogs.h"
#include "tests/support/GridActions.h"
#include "tests/support/ProgramFixture.h"
#include "windows/DataGrid.h"
#include "windows/DatabaseForm.h"
#include "windows/MandatorForm.h"
#include "windows/core/DataSet.h"
#include "windows/core/DataSetModel.h"
#include "windows/core/RowOps.h"

using namespace kestrum;
using namespace kestrum::test;
namespace ids = kestrum::testplugin;

namespace {

class StatisticsWindowTest : public ProgramFixture {
protected:
    // The program must be running before the plug-in is copied into its folder; the folder is read
    // on later operations, as the about-box test shows with a file added mid-test.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startProgram());
        unprotect();
        plugin = folder.add(u"a_test.spl"_qs, goodPlugin());
    }
    void TearDown() override
    {
        // Checked after the base teardown, so dialogs raised while closing count too.
        ProgramFixture::TearDown();
        expectNoErrors(dialogs);
        expectNoWarnings(dialogs);
    }

    // A commission with a folder and one event that gives its art status.
    QString commission(const QString& artistId, const QString& name, const QString& folder, const QString& state)
    {
        // The commission's art status comes from the state of this one event.
        const QString id = add(u"insert into COMMISSION (ID, ARTIST_ID, NAME, FOLDER) values (?, ?, ?, ?)"_qs,
                               {artistId, name, folder});
        add(u"insert into COMMISSION_EVENT (ID, COMMISSION_ID, DATE, STATE) values (?, ?, '2025-01-01 00:00:00', ?)"_qs,
            {id, state});
        return id;
    }
    // Ann's three commissions and Zed's one; by status order, then folder:
    // Alpha (fin, f2), Omega (fin, f9), Beta (idea), Gamma (c aw sk).
    void books(const QString& name)
    {
        m = mandator(name);
        ann = artist(m, u"Ann"_qs);
        zed = artist(m, u"Zed"_qs);
        alpha = commission(ann, u"Alpha"_qs, u"f2"_qs, u"fin"_qs);
        beta = commission(ann, u"Beta"_qs, u"f1"_qs, u"idea"_qs);
        gamma = commission(ann, u"Gamma"_qs, u"f3"_qs, u"c aw sk"_qs);
        commission(zed, u"Omega"_qs, u"f9"_qs, u"fin"_qs);
    }

    TMandatorForm* openMandator(const QString& mandatorId)
    {
        return openRecord<TMandatorForm>(u"MANDATOR"_qs, mandatorId);
    }
    static QString currentKey(GridPanel& page)
    {
        // Key of the grid's current row, read from its hidden __ID column.
        return page.dataSet()->fieldValue(u"__ID"_qs).toString();
    }
    static GridPanel& query(TStatisticsForm* window) { return window->panel(u"Query"_qs); }
    // The items each plug-in was asked about, in order.
    QStringList callsFor(const QUuid& statistic)
    {
        QStringList items;
        // The plug-in's call log for one statistic, oldest first by rowid; each item is GUID text.
        const auto rows = GetTable(db(), u"select ITEM from %1 where STAT = ? order by rowid"_qs.arg(
                                             SqlBracket(QString::fromUtf16(ids::kCallLog))),
                                   {GuidToSql(statistic)});
        for (int row = 0; row < rows->rowCount(); ++row)
            items << rows->value(row, 0).toString();
        return items;
    }

    FakeDialogs dialogs;
    ProgramFolder folder;
    QString plugin;
    QString m, ann, zed, alpha, beta, gamma;
};

} // namespace

TEST_F(StatisticsWindowTest, OpensFromTheMandatorWindowOncePerMandatorAndQuery)
{
    books(u"Mandy & Co"_qs);
    TMandatorForm* mandatorWindow = openMandator(m);
    ASSERT_NE(mandatorWindow, nullptr);
    mandatorWindow->activatePage(u"Statistics"_qs);
    // The order of the plug-in's NO values, 100 to 900.
    EXPECT_EQ(texts(mandatorWindow->panel(u"Statistics"_qs), u"NAME"_qs),
              (QStringList{u"Commissions by status"_qs, u"Artists & clients"_qs, u"Cancelled by the user"_qs,
                           u"Nothing to show"_qs, u"Odd name"_qs, u"Formats"_qs, u"Bad formats"_qs,
                           u"Format on text"_qs, u"Without key"_qs}));

    TStatisticsForm* window = openStatistic(mandatorWindow, ids::kCommissions);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), u"Commissions by status for Mandy & Co"_qs);
    EXPECT_EQ(window->findChild<QLabel*>(u"TitlePanel"_qs)->text(), u"Commissions by status for Mandy & Co"_qs);
    EXPECT_EQ(window->findChild<QWidget*>(u"HeadPanel"_qs)->palette().color(QPalette::Window), QColor(72, 61, 139));
    EXPECT_EQ(window->findChild<QPushButton*>(u"GoBackBtn"_qs)->toolTip(), u"Go back to Mandator"_qs);
    EXPECT_EQ(window->searchTimer()->interval(), 100);

    GridPanel& rows = query(window);
    EXPECT_EQ(window->pageControl()->count(), 1);
    EXPECT_EQ(window->pageControl()->tabText(0), u"Query"_qs);
    EXPECT_EQ(rows.objectName(), u"tsQuery"_qs);
    EXPECT_EQ(rows.dataSet()->objectName(), u"ttQuery"_qs);
    EXPECT_EQ(rows.grid()->objectName(), u"dbgQuery"_qs);
    // Only the navigator buttons that would be shown; none that insert or edit rows.
    QStringList buttons;
    for (QToolButton* b : rows.navigator()->findChildren<QToolButton*>())
        if (b->isVisibleTo(rows.navigator()))
            buttons << b->objectName();
    EXPECT_EQ(buttons, (QStringList{u"First"_qs, u"Prior"_qs, u"Next"_qs, u"Last"_qs, u"Delete"_qs, u"Post"_qs,
                                    u"Cancel"_qs}));
    EXPECT_EQ(rows.csvButton()->objectName(), u"csvQuery"_qs);
    EXPECT_EQ(rows.openButton()->objectName(), u"openQuery"_qs);
    EXPECT_EQ(rows.refreshButton()->objectName(), u"refreshQuery"_qs);
    // The test plug-in answers as plug-ins did before charts (nothing after the
    // formats): no Chart button, no chart pane.
    EXPECT_EQ(window->findChild<QPushButton*>(u"btnChart"_qs), nullptr);
    EXPECT_EQ(window->chartPane(), nullptr);

    const QString table = TempTableName(ids::kCommissions, u"COMMISSIONS"_qs);
    // With no search text: the mandator filter from the plug-in, then its initial order.
    EXPECT_EQ(window->BuildStatisticsQuery(QString()),
              u"select * from [main].[%1] where 1=1 and (__MANDATOR_ID = '%2') order by __STATUS_ORDER, ART_STATUS, FOLDER"_qs
                  .arg(table, m));
    // Only this mandator's rows, in the plug-in's order; "__" columns hidden,
    // every field read-only.
    EXPECT_EQ(texts(rows, u"NAME"_qs), (QStringList{u"Alpha"_qs, u"Omega"_qs, u"Beta"_qs, u"Gamma"_qs}));
    for (int c = 0; c < rows.model()->columnCount(); ++c) {
        const QString field = rows.model()->columns().at(c).field;
        EXPECT_EQ(rows.grid()->isColumnHidden(c), field.startsWith(u"__"_qs)) << field.toStdString();
        EXPECT_TRUE(rows.dataSet()->field(rows.dataSet()->fieldIndex(field)).readOnly) << field.toStdString();
    }
    EXPECT_EQ(columnOf(rows, u"ART_STATUS"_qs) >= 0, true);

    // Again for the same mandator: the same window, unread; for another: a window of its own.
    window->panel(u"Query"_qs).dataSet()->last();
    openStatistic(mandatorWindow, ids::kCommissions);
    EXPECT_EQ(statisticsWindows().size(), 1);
    EXPECT_EQ(activeStatistics(), window);
    EXPECT_EQ(query(window).dataSet()->currentRow(), 3);

    const QString other = mandator(u"Other"_qs);
    commission(artist(other, u"Bob"_qs), u"Delta"_qs, u"f4"_qs, u"fin"_qs);
    TStatisticsForm* second = openStatistic(openMandator(other), ids::kCommissions);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, window);
    EXPECT_EQ(second->windowTitle(), u"Commissions by status for Other"_qs);
    EXPECT_EQ(texts(query(second), u"NAME"_qs), QStringList{u"Delta"_qs});
    EXPECT_EQ(statisticsWindows().size(), 2);
    // Windows are found by statistic id plus AddInfo; any other AddInfo finds none.
    EXPECT_EQ(main->FindForm(ids::kCommissions, window->AddInfo()), window);
    EXPECT_EQ(main->FindForm(ids::kCommissions, second->AddInfo()), second);
    EXPECT_EQ(main->FindForm(ids::kCommissions, window->AddInfo() + u"x"_qs), nullptr);
}

TEST_F(StatisticsWindowTest, TitleClickSortsBeforeTheInitialOrderAndSearchSkipsHiddenColumns)
{
    books(u"Sorting"_qs);
    TStatisticsForm* window = openStatistic(openMandator(m), ids::kCommissions);
    ASSERT_NE(window, nullptr);
    GridPanel& rows = query(window);
    // Width before sorting, compared after the grid is read anew.
    const int folderWidth = rows.grid()->columnWidth(columnOf(rows, u"FOLDER"_qs));

    // The clicked column comes before the plug-in's order. Ascending, "c aw sk" sorts before "fin"
    // and "idea"; the two fin rows keep FOLDER order, f2 before f9.
    clickTitle(rows, u"ART_STATUS"_qs);
    EXPECT_TRUE(window->BuildStatisticsQuery(QString()).endsWith(u"order by ART_STATUS asc, __STATUS_ORDER, FOLDER"_qs))
        << window->BuildStatisticsQuery(QString()).toStdString();
    EXPECT_EQ(texts(rows, u"NAME"_qs), (QStringList{u"Gamma"_qs, u"Alpha"_qs, u"Omega"_qs, u"Beta"_qs}));
    clickTitle(rows, u"ART_STATUS"_qs);
    // Descending: idea, then both fin rows (still f2, f9), then "c aw sk".
    EXPECT_TRUE(window->BuildStatisticsQuery(QString()).endsWith(u"order by ART_STATUS desc, __STATUS_ORDER, FOLDER"_qs));
    EXPECT_EQ(texts(rows, u"NAME"_qs), (QStringList{u"Beta"_qs, u"Alpha"_qs, u"Omega"_qs, u"Gamma"_qs}));
    EXPECT_EQ(rows.grid()->sortedColumn(), columnOf(rows, u"ART_STATUS"_qs));

    // The search looks at the shown columns only: the mandator's ID is in a hidden one.
    search(window, u"bet"_qs);
    EXPECT_EQ(texts(rows, u"NAME"_qs), QStringList{u"Beta"_qs});
    // Hidden "__" columns get no lower() condition in the search SQL.
    EXPECT_FALSE(window->BuildStatisticsQuery(u"bet"_qs).contains(u"lower(__"_qs));
    // Eight characters of the mandator's key appear only in hidden columns, so nothing matches.
    search(window, m.mid(1, 8));
    EXPECT_EQ(rows.dataSet()->rowCount(), 0);
    search(window, QString());
    EXPECT_EQ(rows.dataSet()->rowCount(), 4);
    // Reading anew keeps the columns as they were: hidden, widths, sort mark.
    EXPECT_TRUE(rows.grid()->isColumnHidden(columnOf(rows, u"__ID"_qs)));
    EXPECT_EQ(rows.grid()->columnWidth(columnOf(rows, u"FOLDER"_qs)), folderWidth);
    EXPECT_EQ(rows.grid()->sortedColumn(), columnOf(rows, u"ART_STATUS"_qs));
}

TEST_F(StatisticsWindowTest, RefreshAsksThePluginFirstAndKeepsTheRow)
{
    books(u"Refresh"_qs);
    TStatisticsForm* window = openStatistic(openMandator(m), ids::kCommissions);
    ASSERT_NE(window, nullptr);
    GridPanel& rows = query(window);
    clickCell(rows, rowOf(rows, u"__ID"_qs, beta), u"NAME"_qs);
    // Status fin and folder f0 put it first on the next read.
    const QString aardvark = commission(ann, u"Aardvark"_qs, u"f0"_qs, u"fin"_qs);

    QTest::mouseClick(rows.refreshButton(), Qt::LeftButton);
    // The refresh reaches the plug-in with the refresh item before the rows are read.
    EXPECT_EQ(callsFor(ids::kCommissions).last(), GuidToSql(RefreshStatisticItemGuid));
    EXPECT_EQ(texts(rows, u"NAME"_qs), (QStringList{u"Aardvark"_qs, u"Alpha"_qs, u"Omega"_qs, u"Beta"_qs, u"Gamma"_qs}));
    // The current row follows its key, not its position: Beta moves from the third row to the
    // fourth.
    EXPECT_EQ(currentKey(rows), beta);

    // F5 in the grid does the same.
    ExecSql(db(), u"delete from COMMISSION where ID = ?"_qs, {aardvark});
    // Counted before F5 so exactly one more plug-in call can be seen.
    const qsizetype calls = callsFor(ids::kCommissions).size();
    QTest::keyClick(rows.grid(), Qt::Key_F5);
    EXPECT_EQ(callsFor(ids::kCommissions).size(), calls + 1);
    EXPECT_EQ(rows.dataSet()->rowCount(), 4);
    EXPECT_EQ(currentKey(rows), beta);
}

TEST_F(StatisticsWindowTest, RowsDrillDownOrOpenTheirRecordWindow)
{
    books(u"Drill"_qs);
    TMandatorForm* mandatorWindow = openMandator(m);
    TStatisticsForm* artists = openStatistic(mandatorWindow, ids::kArtists);
    ASSERT_NE(artists, nullptr);
    GridPanel& rows = query(artists);
    EXPECT_EQ(texts(rows, u"NAME"_qs), (QStringList{u"Ann"_qs, u"Zed"_qs}));
    // Two artists, and ScrollToEnd starts on the second.
    EXPECT_EQ(rows.dataSet()->currentRow(), 1); // ScrollToEnd
    // kArtists names no base table, and no Delete button shows.
    EXPECT_FALSE(rows.navigator()->button(NavDelete) && rows.navigator()->button(NavDelete)->isVisibleTo(rows.navigator()));

    // The plug-in answers this row with the drill-down statistic, filtered to that artist's three
    // commissions.
    doubleClickCell(rows, rowOf(rows, u"__ID"_qs, ann), u"NAME"_qs);
    TStatisticsForm* drill = activeStatistics();
    ASSERT_NE(drill, nullptr);
    ASSERT_NE(drill, artists);
    EXPECT_EQ(drill->StatisticsId(), ids::kArtistCommissions);
    EXPECT_EQ(drill->windowTitle(), u"Commissions of Ann for Drill"_qs);
    EXPECT_EQ(texts(query(drill), u"NAME"_qs), (QStringList{u"Alpha"_qs, u"Beta"_qs, u"Gamma"_qs}));

    // Open button and Enter in the search box open the current row too; a
    // drill-down for the same artist is the same window.
    artists->activateWindow();
    main->RestoreMdiChild(artists);
    // The current row is still the drilled artist, so Open finds the drill-down window already
    // open and the count stays at two.
    QTest::mouseClick(rows.openButton(), Qt::LeftButton);
    EXPECT_EQ(statisticsWindows().size(), 2);

    // A row answered with a record window: the odd-name statistic opens mandators.
    TStatisticsForm* odd = openStatistic(mandatorWindow, ids::kOddName);
    ASSERT_NE(odd, nullptr);
    // The closing bracket in the view's name makes the window quote it with double quotes.
    EXPECT_TRUE(odd->BuildStatisticsQuery(QString()).contains(u"\"%1\""_qs.arg(TempTableName(ids::kOddName, u"ODD]NAME"_qs))));
    GridPanel& mandators = query(odd);
    ASSERT_GE(rowOf(mandators, u"__ID"_qs, m), 0);
    doubleClickCell(mandators, rowOf(mandators, u"__ID"_qs, m), u"NAME"_qs);
    // A craObject answer for MANDATOR brings the existing mandator window forward.
    EXPECT_EQ(main->mdiArea()->activeSubWindow()->widget(), mandatorWindow);

    // A statistic whose plug-in answers craAbort or "nothing" opens nothing, silently.
    const qsizetype windows = main->dataWindows().size();
    openStatistic(mandatorWindow, ids::kCancel);
    openStatistic(mandatorWindow, ids::kNothing);
    EXPECT_EQ(main->dataWindows().size(), windows);
    EXPECT_EQ(dialogs.beeps, 0);
}

TEST_F(StatisticsWindowTest, DeletesOnlyThroughTheBaseTableTheStatisticNames)
{
    books(u"Deletes"_qs);
    TMandatorForm* mandatorWindow = openMandator(m);
    TStatisticsForm* window = openStatistic(mandatorWindow, ids::kCommissions);
    ASSERT_NE(window, nullptr);
    GridPanel& rows = query(window);
    clickCell(rows, rowOf(rows, u"__ID"_qs, beta), u"NAME"_qs);
    // The fake dialog answers the delete question with Yes.
    dialogs.answers = {Answer::Yes};
    QTest::keyClick(rows.grid(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(dialogs.questions, QStringList{u"Do you really want to delete this line and all data connected to it?"_qs});
    // The row is gone from COMMISSION, the base table the plug-in named.
    EXPECT_EQ(scalar(u"select count(*) from COMMISSION where ID = ?"_qs, {beta}).toInt(), 0);
    // The grid keeps the deleted key and moves on to the next row.
    EXPECT_TRUE(rows.dataSet()->deletedRows().contains(DeletedRowKey(*rows.dataSet(), u"__ID"_qs, rowOf(rows, u"__ID"_qs, beta))));
    EXPECT_EQ(currentKey(rows), gamma);

    TStatisticsForm* artists = openStatistic(mandatorWindow, ids::kArtists);
    ASSERT_NE(artists, nullptr);
    GridPanel& people = query(artists);
    clickCell(people, rowOf(people, u"__ID"_qs, ann), u"NAME"_qs);
    // kArtists has no base table: an error, and no second question.
    QTest::keyClick(people.grid(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(dialogs.errors, QStringList{u"Delete not possible"_qs});
    dialogs.errors.clear();
    EXPECT_EQ(dialogs.questions.size(), 1);
    EXPECT_FALSE(people.dataSet()->deletedRows().contains(DeletedRowKey(*people.dataSet(), u"__ID"_qs)));
    EXPECT_EQ(scalar(u"select count(*) from ARTIST where ID = ?"_qs, {ann}).toInt(), 1);
}

TEST_F(StatisticsWindowTest, GoBackShowsTheStatisticInTheMandatorsList)
{
    books(u"Back"_qs);
    TMandatorForm* mandatorWindow = openMandator(m);
    TStatisticsForm* window = openStatistic(mandatorWindow, ids::kArtists);
    ASSERT_NE(window, nullptr);
    GridPanel& list = mandatorWindow->panel(u"Statistics"_qs);
    mandatorWindow->activatePage(u"Artists"_qs);
    // The list is on another page and row, so Go Back must move both.
    list.dataSet()->first();

    main->RestoreMdiChild(window);
    QTest::mouseClick(window->findChild<QPushButton*>(u"GoBackBtn"_qs), Qt::LeftButton);
    EXPECT_EQ(main->mdiArea()->activeSubWindow()->widget(), mandatorWindow);
    EXPECT_EQ(mandatorWindow->pageControl()->currentWidget()->objectName(), u"tsStatistics"_qs);
    // The list's current row is now the statistic's own.
    EXPECT_EQ(list.dataSet()->fieldValue(u"ID"_qs).toString(), GuidToSql(ids::kArtists));

    // A drill-down has no row in the list, which stays where it was.
    GridPanel& rows = query(window);
    // Opens the drill-down, which has no row of its own in the list.
    doubleClickCell(rows, rowOf(rows, u"__ID"_qs, ann), u"NAME"_qs);
    TStatisticsForm* drill = activeStatistics();
    ASSERT_NE(drill, nullptr);
    QTest::mouseClick(drill->findChild<QPushButton*>(u"GoBackBtn"_qs), Qt::LeftButton);
    EXPECT_EQ(main->mdiArea()->activeSubWindow()->widget(), mandatorWindow);
    EXPECT_EQ(list.dataSet()->fieldValue(u"ID"_qs).toString(), GuidToSql(ids::kArtists));
}

TEST_F(StatisticsWindowTest, DisplayFormatsAndTheirErrors)
{
    books(u"Formats"_qs);
    TMandatorForm* mandatorWindow = openMandator(m);
    TStatisticsForm* window = openStatistic(mandatorWindow, ids::kFormats);
    ASSERT_NE(window, nullptr);
    GridPanel& rows = query(window);
    const int row = rowOf(rows, u"__ID"_qs, m);
    EXPECT_EQ(text(rows, row, u"AMOUNT"_qs), u"7,003.50 USD"_qs); // 7 characters of "Formats"
    EXPECT_EQ(text(rows, row, u"DAY"_qs), u"05.03.2024"_qs);
    // The edit format is kept on the column beside the display format.
    EXPECT_EQ(rows.model()->columns().at(columnOf(rows, u"AMOUNT"_qs)).editFormat, u"#,##0.00"_qs);

    struct Case {
        QUuid statistic;
        QString error;
    };
    // Each faulty format is reported once when the window opens, and again on every later read,
    // such as the title click below.
    for (const Case& c : {Case{ids::kBadFormats, u"Invalid format string"_qs},
                          Case{ids::kTextFormat, u"Field NAME is not a field that supports DisplayFormat."_qs}}) {
        TStatisticsForm* failing = openStatistic(mandatorWindow, c.statistic);
        ASSERT_NE(failing, nullptr);
        EXPECT_EQ(dialogs.errors, QStringList{c.error});
        dialogs.errors.clear();
        // The window stays open with its rows; so does every later reading.
        EXPECT_GT(query(failing).dataSet()->rowCount(), 0);
        clickTitle(query(failing), u"NAME"_qs);
        EXPECT_EQ(dialogs.errors, QStringList{c.error});
        dialogs.errors.clear();
    }
}

TEST_F(StatisticsWindowTest, AStatisticWithoutKeyOpensNoRowAndFailsItsRefreshAfterAskingThePlugin)
{
    books(u"No key"_qs);
    TStatisticsForm* window = openStatistic(openMandator(m), ids::kNoKey);
    ASSERT_NE(window, nullptr);
    GridPanel& rows = query(window);
    ASSERT_GT(rows.dataSet()->rowCount(), 0);
    const qsizetype windows = main->dataWindows().size();
    // Without __ID a double-click opens nothing and stays silent.
    doubleClickCell(rows, 0, u"NAME"_qs);
    EXPECT_EQ(main->dataWindows().size(), windows);
    EXPECT_EQ(dialogs.beeps, 0);

    // Refresh still asks the plug-in first, then fails reading __ID; the error names the data set.
    QTest::mouseClick(rows.refreshButton(), Qt::LeftButton);
    EXPECT_EQ(callsFor(ids::kNoKey).last(), GuidToSql(RefreshStatisticItemGuid));
    EXPECT_EQ(dialogs.errors, QStringList{u"ttQuery: Field '__ID' not found"_qs});
    dialogs.errors.clear();
}

TEST_F(StatisticsWindowTest, AboutBoxWindowMenuAndPluginMessages)
{
    books(u"Menu"_qs);
    const QString about = main->aboutText();
    EXPECT_TRUE(about.endsWith(u"\n\n\nInstalled plugins:\n\n[ a_test.spl ]\nTest statistics 1.0 by Test author\n"
                               "(C) Test\nLicense: MIT\nhttps://example.org/test\n"_qs))
        << about.toStdString();

    // An "&" of a statistic's name shows in the Window menu.
    TMandatorForm* mandatorWindow = openMandator(m);
    TStatisticsForm* window = openStatistic(mandatorWindow, ids::kArtists);
    ASSERT_NE(window, nullptr);
    QMenu* windowMenu = main->menuBar()->findChild<QMenu*>(u"Window1"_qs);
    ASSERT_TRUE(windowMenu);
    // The Window menu rebuilds its entries when about to show.
    emit windowMenu->aboutToShow();
    QStringList entries;
    for (QAction* action : windowMenu->actions())
        entries << action->text();
    // Entries are "&<1-based window number> <title>"; the name's "&" is doubled so it shows as one
    // character.
    EXPECT_TRUE(entries.contains(u"&%1 Artists && clients for Menu"_qs.arg(main->dataWindows().indexOf(window) + 1)))
        << entries.join(u'|').toStdString();

    // A file that is no plug-in: one warning per operation, with its full
    // path; the other plug-in still registers and answers.
    const QString broken = folder.addText(u"b_broken.spl"_qs, "not a shared object");
    mandatorWindow = openMandator(mandator(u"Second"_qs));
    ASSERT_NE(mandatorWindow, nullptr);
    // Registering at the new mandator walks every plug-in file and warns once, with the full path.
    EXPECT_EQ(dialogs.warnings, QStringList{u"Failed to load %1"_qs.arg(broken)});
    dialogs.warnings.clear();
    EXPECT_NE(openStatistic(mandatorWindow, ids::kCommissions), nullptr);
    // Files are walked in name order, so a_test.spl answers before b_broken.spl is reached.
    EXPECT_TRUE(dialogs.warnings.isEmpty()); // the first plug-in answered
    main->aboutText();
    // The about text loads every plug-in again, so the same warning comes back.
    EXPECT_EQ(dialogs.warnings, QStringList{u"Failed to load %1"_qs.arg(broken)});
    dialogs.warnings.clear();
}

TEST_F(StatisticsWindowTest, DeletingTheMandatorClosesItsStatisticsWindows)
{
    books(u"Gone"_qs);
    const QString other = mandator(u"Stays"_qs);
    TStatisticsForm* kept = openStatistic(openMandator(other), ids::kArtists);
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(openStatistic(openMandator(m), ids::kArtists), nullptr);
    ASSERT_NE(openStatistic(openMandator(m), ids::kCommissions), nullptr);
    // One window for the other mandator and two for the mandator about to be deleted.
    ASSERT_EQ(statisticsWindows().size(), 3);

    DataWindow* database = main->OpenDatabaseForm();
    ASSERT_NE(database, nullptr);
    database->activatePage(u"Mandator"_qs);
    GridPanel& mandators = database->panel(u"Mandator"_qs);
    mandators.refresh();
    ASSERT_TRUE(mandators.dataSet()->locate(u"ID"_qs, m));
    dialogs.answers = {Answer::Yes};
    // Ctrl+Delete, confirmed by the queued Yes.
    QTest::keyClick(mandators.grid(), Qt::Key_Delete, Qt::ControlModifier);
    // Gives the windows of the deleted mandator time to close.
    QTest::qWait(20);
    EXPECT_EQ(statisticsWindows(), QList<TStatisticsForm*>{kept});
}
