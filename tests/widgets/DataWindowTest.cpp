/*
 * Drives a mandator data window through real key presses and mouse clicks, then checks the outcome
 * in three places: the data set's state and rows, the widgets' text and painted pixels, and the
 * database itself. The fixture's window opens with the artist grid holding Ann, Bob and Cy and the
 * payments tab not yet loaded. The fake dialogs record error messages and questions and return
 * queued answers, and the fake host records opened records and help pages. One plain test builds
 * its own window subclass to check where grids are placed and which columns are hidden.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "tests/support/FakeDialogs.h"
#include "tests/support/TempHome.h"
#include "widgets/WindowFixture.h"
#include "windows/DataGrid.h"
#include "windows/Navigator.h"
#include "windows/core/DataSetModel.h"
#include "windows/core/RowOps.h"

using namespace kestrum;
using fixture::DataWindowTest;
using fixture::FakeHost;
using fixture::TestMandatorWindow;
using test::TestDatabase;


TEST_F(DataWindowTest, StartsWithComponentsNamedAndFilled)
{
    for (const char* name : {"HeadPanel", "HelpBtn", "GoBackBtn", "TitlePanel", "SearchEdit", "SearchBtn",
                             "PageControl1", "tsArtists", "dbgArtists", "navArtists", "sbArtists", "csvArtists",
                             "openArtists", "refreshArtists", "tsPayment", "dbgPayment", "navPayment", "csvPayment",
                             "refreshPayment", "Timer1", "Timer2"})
        EXPECT_NE(window->findChild<QObject*>(QLatin1String(name)), nullptr) << name;
    // Unlike openArtists, no open button is built for the payments grid.
    EXPECT_EQ(window->findChild<QPushButton*>(QStringLiteral("openPayment")), nullptr);
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("TitlePanel"))->text(), QStringLiteral("Mandator Books & more"));
    EXPECT_EQ(artists->statusText(), QStringLiteral("3 rows   "));
    EXPECT_EQ(artistNames(), (QStringList{QStringLiteral("Ann"), QStringLiteral("Bob"), QStringLiteral("Cy")}));
    EXPECT_TRUE(grid->isEnabled());

    // The payments tab was never shown: its query has not run yet.
    GridPanel& payments = window->panel(QStringLiteral("Payment"));
    EXPECT_FALSE(payments.isLoaded());
    EXPECT_FALSE(payments.dataSet()->isOpen());
    // Activating the page is what opens the payments data set; the checks below depend on it
    // having loaded.
    window->activatePage(QStringLiteral("Payment"));
    ASSERT_TRUE(payments.isLoaded());
    EXPECT_EQ(payments.dataSet()->currentRow(), 1); // starts on the last row
    EXPECT_EQ(payments.statusText(), QStringLiteral("2 rows   "));
    const auto* model = payments.model();
    // Column 3 is an amount: the display role adds thousands separators and the currency, while
    // the edit role gives the bare number the editor starts from.
    EXPECT_EQ(model->data(model->index(1, 3)).toString(), QStringLiteral("1,234.50 EUR"));
    EXPECT_EQ(model->data(model->index(1, 3), Qt::EditRole).toString(), QStringLiteral("1,234.50"));
    EXPECT_EQ(model->data(model->index(0, 0)).toString(), QStringLiteral("2024-01-02"));
    // Column 4 offers its choices through the pick-list role rather than through its data.
    EXPECT_EQ(model->data(model->index(0, 4), DataSetModel::PickListRole).toStringList(),
              (QStringList{QStringLiteral("Pay Pal"), QStringLiteral("Bank")}));
    // The Insert button is hidden on payments, where inserts are refused, as the insert test
    // shows.
    EXPECT_FALSE(payments.navigator()->button(NavInsert)->isVisibleTo(payments.navigator()));
    // Width limits of auto-size: at most 500, at least 120 only without rows.
    for (int c = 0; c < 3; ++c)
        EXPECT_LE(grid->columnWidth(c), 500);
}

// Editing Bob's name puts the set in Edit, and leaving the row by key or by click posts it. The
// spaces typed around "Bea" are trimmed before saving, because the database holds "Bea".
TEST_F(DataWindowTest, TypingAndLeavingARowSavesIt)
{
    clickCell(1, 0);
    EXPECT_EQ(set->currentRow(), 1);
    type(QStringLiteral("  Bea  "));
    EXPECT_EQ(set->state(), DataSetState::Edit);
    press(Qt::Key_Down);
    EXPECT_EQ(set->state(), DataSetState::Browse);
    EXPECT_EQ(set->currentRow(), 2);
    EXPECT_EQ(nameInDb(bob), QStringLiteral("Bea"));
    EXPECT_EQ(set->value(1, QStringLiteral("NAME")).toString(), QStringLiteral("Bea"));

    // Leaving by mouse click saves too.
    type(QStringLiteral("Cyd"));
    // The typing above went into row 2 (Cy), where Down left the cursor; clicking row 0 posts it.
    clickCell(0, 0);
    EXPECT_EQ(nameInDb(cy), QStringLiteral("Cyd"));
    EXPECT_EQ(set->currentRow(), 0);
}

// A name of only spaces fails validation when the row is left. The message is shown once, the
// cursor stays on row 1, the set stays in Edit, and the database keeps "Bob".
TEST_F(DataWindowTest, ValidationKeepsTheRowAndShowsTheMessage)
{
    clickCell(1, 0);
    press(Qt::Key_F2);
    QApplication::focusWidget()->metaObject(); // the cell editor has the focus
    // F2 opened the cell editor with the old text; clearing it leaves only the typed spaces, which
    // trim to an empty name.
    static_cast<QLineEdit*>(QApplication::focusWidget())->clear();
    type(QStringLiteral("   "));
    press(Qt::Key_Down);
    EXPECT_EQ(dialogs.errors, QStringList{QStringLiteral("Please enter a name.")});
    EXPECT_EQ(set->currentRow(), 1);
    EXPECT_EQ(set->state(), DataSetState::Edit);
    EXPECT_EQ(nameInDb(bob), QStringLiteral("Bob"));
}

// Escape acts in three steps: first it closes an open editor and drops its text, then it cancels a
// row still in Edit, and only with nothing pending does it close the window.
TEST_F(DataWindowTest, EscapeCancelsThenClosesTheWindow)
{
    clickCell(0, 0);
    type(QStringLiteral("Zed"));
    press(Qt::Key_Escape); // closes the editor and drops the change
    EXPECT_EQ(set->state(), DataSetState::Browse);
    EXPECT_EQ(set->value(0, QStringLiteral("NAME")).toString(), QStringLiteral("Ann"));
    EXPECT_EQ(nameInDb(ann), QStringLiteral("Ann"));

    // A changed row whose editor was already closed: Escape drops the row's changes.
    type(QStringLiteral("Zed"));
    // Return closes the editor but leaves the row in Edit, which sets up the second step.
    press(Qt::Key_Return);
    EXPECT_EQ(set->state(), DataSetState::Edit);
    press(Qt::Key_Escape);
    EXPECT_EQ(set->state(), DataSetState::Browse);
    EXPECT_EQ(set->value(0, QStringLiteral("NAME")).toString(), QStringLiteral("Ann"));

    // Nothing pending: Escape closes the window.
    QPointer<TestMandatorWindow> alive(window);
    press(Qt::Key_Escape);
    // Closing finishes through the event loop, so the guarded pointer is polled for up to two
    // seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 2000));
    EXPECT_EQ(nameInDb(ann), QStringLiteral("Ann"));
}

// Insert appends at the end (row 3 of 4). An untouched new row is dropped when it is left, and one
// with a name is saved under the window's mandator.
TEST_F(DataWindowTest, InsertAndDownOnTheLastRowAppend)
{
    press(Qt::Key_Insert);
    EXPECT_EQ(set->state(), DataSetState::Insert);
    EXPECT_EQ(set->rowCount(), 4);
    EXPECT_EQ(set->currentRow(), 3);
    press(Qt::Key_Down); // nothing while inserting
    EXPECT_EQ(set->rowCount(), 4);
    press(Qt::Key_Up); // an untouched new row is dropped
    EXPECT_EQ(set->rowCount(), 3);
    // With the new row dropped, the cursor goes to the last saved row, 2.
    EXPECT_EQ(set->currentRow(), 2);

    press(Qt::Key_Down); // on the last row: a new row
    EXPECT_EQ(set->state(), DataSetState::Insert);
    EXPECT_EQ(set->currentRow(), 3);
    type(QStringLiteral("Dee"));
    press(Qt::Key_Up); // saved, and on to the last saved row
    EXPECT_EQ(set->state(), DataSetState::Browse);
    // The saved row carries the window's mandator and IS_ARTIST = 1, the same filter the grid's
    // query uses, so the refreshed grid counts it.
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from ARTIST where NAME = 'Dee' and MANDATOR_ID = '%1' and IS_ARTIST = 1")
                            .arg(mandator)).toInt(), 1);
    EXPECT_EQ(artists->statusText(), QStringLiteral("4 rows   "));

    // The navigator's Insert also adds at the end.
    set->first();
    // The cursor was moved to the first row, yet the new row still lands last.
    artists->navigator()->button(NavInsert)->click();
    EXPECT_EQ(set->currentRow(), set->rowCount() - 1);
    EXPECT_EQ(set->state(), DataSetState::Insert);

    // No inserts on the payments grid: refused without a message.
    GridPanel& payments = window->panel(QStringLiteral("Payment"));
    // Switching the page and focusing its grid routes the Insert key to payments.
    window->pageControl()->setCurrentWidget(&payments);
    payments.grid()->setFocus();
    press(Qt::Key_Insert);
    EXPECT_EQ(payments.dataSet()->rowCount(), 2);
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

TEST_F(DataWindowTest, CtrlDelAsksDeletesWithCascadeAndStrikesOut)
{
    // Bob gets a commission, and both Bob and Ann get an artist window of their own, so the delete
    // can show the cascade and which windows close.
    ExecSql(db.connection(), QStringLiteral("insert into COMMISSION (ARTIST_ID, NAME) values ('%1', 'Portrait')").arg(bob));
    QPointer<DataWindow> bobWindow = host.open(std::make_unique<fixture::TestArtistWindow>(host, bob));
    QPointer<DataWindow> annWindow = host.open(std::make_unique<fixture::TestArtistWindow>(host, ann));
    EXPECT_EQ(bobWindow->objectName(), QStringLiteral("ArtistForm"));
    // A second window of the same class gets a numbered object name: ArtistForm, then
    // ArtistForm_1.
    EXPECT_EQ(annWindow->objectName(), QStringLiteral("ArtistForm_1"));
    // Opening the artist windows made them active; the mandator window is activated again so the
    // keys reach its grid.
    host.area.setActiveSubWindow(qobject_cast<QMdiSubWindow*>(window->parentWidget()));
    clickCell(1, 0);
    grid->setFocus();

    // Answering No records the question and leaves the table untouched.
    dialogs.answers = {Answer::No};
    press(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(dialogs.questions, QStringList{QStringLiteral("Do you really want to delete this line and all data connected to it?")});
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from ARTIST")).toInt(), 3);

    dialogs.answers = {Answer::Yes};
    press(Qt::Key_Delete, Qt::ControlModifier);
    // Yes deletes Bob's row, and his COMMISSION row goes with it, while PAYMENT still holds its
    // one row.
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from ARTIST")).toInt(), 2);
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from COMMISSION")).toInt(), 0);
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from PAYMENT")).toInt(), 1);
    EXPECT_EQ(set->rowCount(), 3); // still shown until the next requery
    EXPECT_EQ(set->currentRow(), 2);
    // The deleted row is recorded under the key built from the ID at row 1.
    EXPECT_TRUE(set->deletedRows().contains(DeletedRowKey(*set, QStringLiteral("ID"), 1)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return bobWindow.isNull(); }, 2000)); // the deleted artist's window is gone
    EXPECT_FALSE(annWindow.isNull());
    EXPECT_TRUE(dialogs.errors.isEmpty());

    // Painted gray and struck out; the others are not.
    EXPECT_TRUE(hasGrayText(1, 0));
    EXPECT_FALSE(hasGrayText(0, 0));

    // A struck-out row: no question, no edit.
    clickCell(1, 0);
    EXPECT_EQ(set->currentRow(), 1);
    press(Qt::Key_Delete, Qt::ControlModifier);
    // Two questions so far, from the No and the Yes above; a third would mean the struck-out row
    // had asked again.
    EXPECT_EQ(dialogs.questions.size(), 2);
    type(QStringLiteral("x"));
    EXPECT_EQ(set->state(), DataSetState::Browse);

    // The refresh drops it.
    artists->refreshButton()->click();
    // Only the requery takes Bob out of the rows.
    EXPECT_EQ(artistNames(), (QStringList{QStringLiteral("Ann"), QStringLiteral("Cy")}));
}

// Bob is left in Edit with "Zed" pending when the delete is confirmed. The pending change must be
// discarded rather than posted against a row that no longer exists.
TEST_F(DataWindowTest, DeletingARowBeingEditedDropsItsChangesQuietly)
{
    clickCell(1, 0);
    type(QStringLiteral("Zed"));
    press(Qt::Key_Return);
    ASSERT_EQ(set->state(), DataSetState::Edit);
    dialogs.answers = {Answer::Yes};
    press(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from ARTIST where ID = '%1'").arg(bob)).toInt(), 0);
    // The changes belonged to the deleted row: nothing to save, nothing to report.
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(u'|').toStdString();
    EXPECT_EQ(set->state(), DataSetState::Browse);
    // As with a plain delete, the cursor ends on the next row, 2.
    EXPECT_EQ(set->currentRow(), 2);
    EXPECT_TRUE(set->deletedRows().contains(DeletedRowKey(*set, QStringLiteral("ID"), 1)));
}

TEST_F(DataWindowTest, TitleClicksSortAscDescAscAndPaintCyan)
{
    ExecSql(db.connection(), QStringLiteral("update ARTIST set NAME = 'Ann' where ID = '%1'").arg(ann));
    // Three clicks on the NAME title sort ascending, descending, then ascending again.
    clickTitle(0);
    EXPECT_EQ(artistNames(), (QStringList{QStringLiteral("Ann"), QStringLiteral("Bob"), QStringLiteral("Cy")}));
    EXPECT_TRUE(artists->sort().asc);
    // sortTag stores NAME's field index plus one.
    EXPECT_EQ(grid->sortTag, set->fieldIndex(QStringLiteral("NAME")) + 1);
    clickTitle(0);
    EXPECT_EQ(artistNames(), (QStringList{QStringLiteral("Cy"), QStringLiteral("Bob"), QStringLiteral("Ann")}));
    EXPECT_FALSE(artists->sort().asc);
    clickTitle(0);
    EXPECT_EQ(artistNames(), (QStringList{QStringLiteral("Ann"), QStringLiteral("Bob"), QStringLiteral("Cy")}));
    // The sort becomes part of the query: the grid's mandator and IS_ARTIST filter with "order by
    // NAME asc" appended.
    EXPECT_EQ(set->sql(),
              QStringLiteral("select * from vw_ARTIST where MANDATOR_ID = '%1' and IS_ARTIST = 1 order by NAME asc").arg(mandator));

    // Clicking another title starts ascending again and makes STATUS the sort field.
    clickTitle(1);
    EXPECT_TRUE(artists->sort().asc);
    EXPECT_EQ(artists->sort().order, QStringLiteral("STATUS"));
    EXPECT_EQ(grid->sortedColumn(), 1);
    // Row 1's pixels are read with the cursor on row 0, so the current-row highlight does not
    // change them: cyan for the sorted column, cream for the read-only computed column, the
    // palette's base for the plain NAME column.
    set->setCurrentRow(0);
    EXPECT_EQ(pixelOf(1, 1), QColor(0, 255, 255));  // sorted column
    EXPECT_EQ(pixelOf(1, 2), QColor(255, 251, 240)); // computed column: read-only, cream
    EXPECT_EQ(pixelOf(1, 0), grid->palette().color(QPalette::Base));

    // A pending edit is saved before the grid is sorted.
    clickCell(2, 0);
    type(QStringLiteral("Cyrus"));
    // "Cyrus" is still pending when the title is clicked, and the database holds it after the
    // sort.
    clickTitle(0);
    EXPECT_EQ(nameInDb(cy), QStringLiteral("Cyrus"));
}

TEST_F(DataWindowTest, SearchBoxFiltersRemembersPerTabAndForwardsKeys)
{
    // Names with %, _, brackets, a quote and a backslash let the cases show that these characters
    // are matched as themselves.
    db.addArtist(mandator, QStringLiteral("50% [off]"));
    db.addArtist(mandator, QStringLiteral("O'Hara \\ x_y"));
    artists->refreshButton()->click();
    struct Case {
        QString text;
        QStringList names;
    };
    const Case cases[] = {
        {QStringLiteral("y"), {QStringLiteral("Cy"), QStringLiteral("O'Hara \\ x_y")}},
        {QStringLiteral("^c"), {QStringLiteral("Cy")}},
        {QStringLiteral("b$"), {QStringLiteral("Bob")}},
        {QStringLiteral("%"), {QStringLiteral("50% [off]")}},
        {QStringLiteral("[off]"), {QStringLiteral("50% [off]")}},
        {QStringLiteral("_"), {QStringLiteral("O'Hara \\ x_y")}},
        {QStringLiteral("\\"), {QStringLiteral("O'Hara \\ x_y")}},
        {QStringLiteral("'h"), {QStringLiteral("O'Hara \\ x_y")}},
        {QStringLiteral("\"% [\""), {QStringLiteral("50% [off]")}},
        {QStringLiteral("\"a \\\""), {QStringLiteral("O'Hara \\ x_y")}},
        {QStringLiteral("h o"), {QStringLiteral("O'Hara \\ x_y")}},
        {QStringLiteral("a o"), {QStringLiteral("50% [off]"), QStringLiteral("Bob"), QStringLiteral("O'Hara \\ x_y")}}, // STATUS 'Active' has the a
        {QString(), {QStringLiteral("50% [off]"), QStringLiteral("Ann"), QStringLiteral("Bob"), QStringLiteral("Cy"),
                     QStringLiteral("O'Hara \\ x_y")}},
    };
    for (const Case& c : cases) {
        search(c.text);
        EXPECT_EQ(artistNames(), c.names) << c.text.toStdString();
    }

    // Each tab keeps its own search text; switching tabs does not search.
    search(QStringLiteral("bo"));
    QLineEdit* edit = window->searchEdit();
    // With the search box focused, Left and Right switch tabs and wrap at both ends. The box then
    // shows the new tab's own text, and no search timer starts.
    press(Qt::Key_Right);
    EXPECT_EQ(window->pageControl()->currentIndex(), 1);
    EXPECT_EQ(edit->text(), QString());
    EXPECT_FALSE(window->searchTimer()->isActive());
    press(Qt::Key_Right); // from the last tab to the first
    EXPECT_EQ(window->pageControl()->currentIndex(), 0);
    EXPECT_EQ(edit->text(), QStringLiteral("bo"));
    press(Qt::Key_Left);
    EXPECT_EQ(window->pageControl()->currentIndex(), 1);
    press(Qt::Key_Left);
    // The artists tab's text is stored under its page name, tsArtists.
    EXPECT_EQ(window->savedSearch(QStringLiteral("tsArtists")), QStringLiteral("bo"));

    // Enter searches at once and opens the first hit.
    edit->selectAll();
    // Typing only starts the search timer; Return below runs the search at once.
    QTest::keyClicks(edit, QStringLiteral("^cy"));
    EXPECT_TRUE(window->searchTimer()->isActive());
    press(Qt::Key_Return);
    EXPECT_EQ(artistNames(), QStringList{QStringLiteral("Cy")});
    // Opening the first hit records the table name and the row's ID with the host, here "ARTIST:"
    // followed by Cy's ID.
    EXPECT_EQ(host.opened, QStringList{QStringLiteral("ARTIST:") + cy});

    // Down on the last row appends; Escape cancels the new row; the "X" clears.
    press(Qt::Key_Down);
    EXPECT_EQ(set->state(), DataSetState::Insert);
    // Appending moves focus from the search box to the grid.
    EXPECT_EQ(QApplication::focusWidget(), grid);
    edit->setFocus();
    // Focus is back in the search box, yet Escape there still cancels the grid's new row.
    press(Qt::Key_Escape);
    EXPECT_EQ(set->state(), DataSetState::Browse);
    EXPECT_EQ(set->rowCount(), 1);
    // SearchBtn clears the text, and the cleared search runs through the timer, so the five rows
    // come back only after waiting.
    window->findChild<QPushButton*>(QStringLiteral("SearchBtn"))->click();
    EXPECT_EQ(edit->text(), QString());
    EXPECT_TRUE(QTest::qWaitFor([&] { return set->rowCount() == 5; }, 2000));
}

TEST_F(DataWindowTest, CsvButtonWritesTheGrid)
{
    const QString file = db.file(QStringLiteral("artists.csv"));
    // The queued file name answers the first save dialog; the second click, with no name queued,
    // acts as a cancel.
    dialogs.fileNames = {file};
    artists->csvButton()->click();
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    // The expected bytes: three leading bytes, then a header of field names and one line per row,
    // every field in double quotes, separated by semicolons, with CRLF line ends.
    EXPECT_EQ(in.readAll(), QByteArray("\xEF\xBB\xBF\"NAME\";\"STATUS\";\"UPLOADS_A\"\r\n"
                                       "\"Ann\";\"Active\";\"0\"\r\n\"Bob\";\"Active\";\"0\"\r\n\"Cy\";\"Active\";\"0\"\r\n"));
    // Cancelling the dialog writes nothing.
    in.close();
    // The file is removed first, so the exists check sees only what the second click writes.
    QFile::remove(file);
    artists->csvButton()->click();
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(DataWindowTest, ClosingPostsPendingRowsOrStaysOpen)
{
    // A new row without its main field is dropped, an edited row saved.
    clickCell(0, 0);
    type(QStringLiteral("Anne"));
    QPointer<TestMandatorWindow> alive(window);
    // Closing the subwindow posts Ann's pending edit before the window is gone.
    window->parentWidget()->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 2000));
    EXPECT_EQ(nameInDb(ann), QStringLiteral("Anne"));
}

TEST_F(DataWindowTest, ClosingWithAnInvalidRowKeepsTheWindow)
{
    // Neo is inserted and posted by leaving the row, which makes four artists.
    press(Qt::Key_Insert);
    type(QStringLiteral("Neo"));
    press(Qt::Key_Return);
    clickCell(0, 0);
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from ARTIST where NAME = 'Neo'")).toInt(), 1);

    clickCell(1, 0);
    press(Qt::Key_F2);
    static_cast<QLineEdit*>(QApplication::focusWidget())->clear();
    press(Qt::Key_Return);
    // close() reports whether the subwindow closed: false here, because Bob's cleared name fails
    // validation, and the message is shown once.
    EXPECT_FALSE(window->parentWidget()->close());
    EXPECT_EQ(dialogs.errors, QStringList{QStringLiteral("Please enter a name.")});
    EXPECT_EQ(set->state(), DataSetState::Edit);

    // Escape cancels the invalid edit; after that, an untouched appended row does not block
    // closing.
    press(Qt::Key_Escape);
    set->append(); // untouched: dropped on close
    EXPECT_TRUE(window->parentWidget()->close());
    // Four rows: Ann, Bob, Cy and Neo. The appended row was not written.
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from ARTIST")).toInt(), 4);
}

TEST_F(DataWindowTest, ReadOnlyCellsOpenNoEditorAndF1ShowsHelp)
{
    // Column 1 is read-only: typing starts no edit, and focus stays on the grid.
    clickCell(0, 1);
    type(QStringLiteral("x"));
    EXPECT_EQ(set->state(), DataSetState::Browse);
    EXPECT_EQ(QApplication::focusWidget(), grid);
    // Only F1's key release is sent, and it is enough to ask the host for the window's help page.
    QTest::keyRelease(grid, Qt::Key_F1);
    EXPECT_EQ(host.helps, QStringList{QStringLiteral("HELP_MandatorWindow.md")});
    // Double-clicking row 2 opens Cy's record through the host.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(2, 0)).center());
    EXPECT_EQ(host.opened, QStringList{QStringLiteral("ARTIST:") + cy});
}

TEST_F(DataWindowTest, AutoSizeKeepsWidthsWithinLimits)
{
    // A name of 50 W's is too wide for its column, so column 0 is capped at 500, while column 2
    // stays below 120 because the grid has rows.
    ExecSql(db.connection(), QStringLiteral("update ARTIST set NAME = '%1' where ID = '%2'").arg(QString(50, u'W'), ann));
    artists->refreshButton()->click();
    EXPECT_EQ(grid->columnWidth(0), 500);
    EXPECT_LT(grid->columnWidth(2), 120); // with rows the minimum does not apply

    // A mandator with no artists gives an empty grid: its status text is only the three spaces,
    // with no count, and every column is widened to at least 120.
    const QString empty = db.addMandator(QStringLiteral("Empty"));
    auto* other = host.open(std::make_unique<TestMandatorWindow>(host, empty));
    DataGrid* emptyGrid = other->panel(QStringLiteral("Artists")).grid();
    EXPECT_EQ(other->panel(QStringLiteral("Artists")).statusText(), QStringLiteral("   "));
    for (int c = 0; c < 3; ++c)
        EXPECT_GE(emptyGrid->columnWidth(c), 120);
}

TEST_F(DataWindowTest, NavigatorButtonsShowNoMissingGlyphs)
{
    // A character the font lacks is drawn as an empty box: every button shows
    // either the style's icon or characters its font really has.
    Navigator* nav = artists->navigator();
    for (NavButton which : {NavFirst, NavPrior, NavNext, NavLast, NavInsert, NavDelete, NavEdit, NavPost, NavCancel}) {
        QToolButton* button = nav->button(which);
        ASSERT_NE(button, nullptr);
        // Buttons with an icon are skipped; only text buttons are checked character by character.
        if (!button->icon().isNull())
            continue;
        const QString text = button->text();
        EXPECT_FALSE(text.isEmpty()) << button->objectName().toStdString();
        const QFontMetrics metrics(button->font());
        // toUcs4 checks characters outside the BMP whole rather than as surrogate halves.
        for (const char32_t c : text.toUcs4())
            EXPECT_TRUE(metrics.inFontUcs4(c)) << button->objectName().toStdString() << " U+" << std::hex << quint32(c);
    }
    // First, Last and refresh must come from icons, not text.
    EXPECT_FALSE(nav->button(NavFirst)->icon().isNull());
    EXPECT_FALSE(nav->button(NavLast)->icon().isNull());
    EXPECT_FALSE(artists->refreshButton()->icon().isNull()); // the retry glyph
}

TEST_F(DataWindowTest, NavigatorAndPageKeysMoveThroughTheRows)
{
    // Forty more artists give 43 rows, named Z00 to Z39 so that they sort after the first three;
    // that is enough rows for a page to hold fewer than all of them.
    for (int i = 0; i < 40; ++i)
        db.addArtist(mandator, QStringLiteral("Z%1").arg(i, 2, 10, QChar(u'0')));
    artists->refreshButton()->click();
    Navigator* nav = artists->navigator();
    // Post is disabled while nothing is pending.
    EXPECT_FALSE(nav->button(NavPost)->isEnabled());
    nav->button(NavLast)->click();
    EXPECT_EQ(set->currentRow(), 42);
    nav->button(NavFirst)->click();
    EXPECT_EQ(set->currentRow(), 0);
    const int page = grid->pageRows();
    ASSERT_GT(page, 1);
    press(Qt::Key_PageDown);
    // Page Down from row 0 moves by exactly pageRows.
    EXPECT_EQ(set->currentRow(), page);
    press(Qt::Key_PageUp);
    EXPECT_EQ(set->currentRow(), 0);

    // Edit through the navigator, then Post writes it.
    nav->button(NavEdit)->click();
    EXPECT_EQ(set->state(), DataSetState::Edit);
    EXPECT_TRUE(nav->button(NavPost)->isEnabled());
    // The value is set on the data set directly, not typed, and the Post button writes it.
    set->setValue(QStringLiteral("NAME"), QStringLiteral("Annie"));
    nav->button(NavPost)->click();
    EXPECT_EQ(nameInDb(ann), QStringLiteral("Annie"));

    // Home and End from the search box.
    window->searchEdit()->setFocus();
    press(Qt::Key_End);
    EXPECT_EQ(set->currentRow(), 42);
    press(Qt::Key_Home);
    EXPECT_EQ(set->currentRow(), 0);

    // The navigator's Delete asks like Ctrl+Del.
    dialogs.answers = {Answer::Cancel};
    nav->button(NavDelete)->click();
    EXPECT_EQ(dialogs.questions.size(), 1);
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from ARTIST")).toInt(), 43);
}

// A grid outside PageControl1 (a sub-tab control of the window's own), as a
// window with grids under grids builds it; and hiding "__" columns.
TEST(DataWindowLayout, GridsGoWhereTheWindowPutsThem)
{
    // The test builds its own dialogs, database, host and window rather than using the fixture,
    // with one mandator and one artist.
    FakeDialogs dialogs;
    TestDatabase db;
    FakeHost host{db.connectionString()};
    const QString m = db.addMandator(QStringLiteral("M"));
    db.addArtist(m, QStringLiteral("Ann"));

    // Places one grid in a plain widget inside its own tab and another in a nested tab control.
    class SplitWindow final : public DataWindow {
    public:
        explicit SplitWindow(WindowHost& host)
            : DataWindow(host, QStringLiteral("CommissionForm"),
                         WindowStyle{QColor(95, 158, 160), QColor(Qt::white), 0, QStringLiteral("Go back"), {}})
        {
        }
        QTabWidget* sub = nullptr;
        void Init() override
        {
            // The tab page holds an upper widget for the Events grid and, below it, PageControl2
            // for Quotes.
            auto* top = new QWidget(pageControl());
            top->setObjectName(QStringLiteral("tsEvents"));
            auto* layout = new QVBoxLayout(top);
            auto* upper = new QWidget(top);
            layout->addWidget(upper);
            sub = new QTabWidget(top);
            sub->setObjectName(QStringLiteral("PageControl2"));
            layout->addWidget(sub);
            pageControl()->addTab(top, QStringLiteral("Events/Quotes/Uploads"));

            GridDecl events;
            events.name = QStringLiteral("Events");
            // A container puts the grid into that widget without a tab of its own; the Quotes grid
            // instead sets pageControl and gets a tab in PageControl2 captioned "Quote".
            events.container = upper;
            events.statusPanel = false;
            // ID is aliased as __ID so that HideColumnsByPrefix can hide it by its "__" prefix.
            events.query.select = QStringLiteral("select ID as __ID, * from vw_MANDATOR ");
            events.query.defaultOrder = QStringLiteral("NAME");
            events.columns = {QStringLiteral("__ID"), QStringLiteral("NAME")};
            addGrid(events);
            GridDecl quotes;
            quotes.name = QStringLiteral("Quotes");
            quotes.caption = QStringLiteral("Quote");
            quotes.pageControl = sub;
            quotes.statusPanel = false;
            quotes.query.select = QStringLiteral("select * from vw_ARTIST ");
            quotes.query.defaultOrder = QStringLiteral("NAME");
            quotes.columns = {QStringLiteral("NAME")};
            addGrid(quotes);
            // Both grids are declared before loadGrids runs, and the "__" column is hidden after
            // loading.
            loadGrids();
            HideColumnsByPrefix(panel(QStringLiteral("Events")).grid(), QStringLiteral("__"));
        }
    };
    auto* window = host.open(std::make_unique<SplitWindow>(host));
    EXPECT_EQ(window->searchEdit(), nullptr);
    EXPECT_EQ(window->findChild<QWidget*>(QStringLiteral("SearchBtn")), nullptr);
    // PageControl1 holds only the page added in Init, and PageControl2 holds only Quotes: the grid
    // with a container added no tab.
    EXPECT_EQ(window->pageControl()->count(), 1);
    EXPECT_EQ(window->sub->count(), 1);
    EXPECT_EQ(window->sub->tabText(0), QStringLiteral("Quote"));
    DataGrid* events = window->panel(QStringLiteral("Events")).grid();
    EXPECT_TRUE(events->isColumnHidden(0));
    EXPECT_FALSE(events->isColumnHidden(1));
    // Quotes reads vw_ARTIST without a mandator filter and finds the one artist.
    EXPECT_EQ(window->panel(QStringLiteral("Quotes")).dataSet()->rowCount(), 1);
    EXPECT_EQ(window->panel(QStringLiteral("Events")).statusPanel(), nullptr);
    // Focus reaches the Events grid through the event loop, so it is polled.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == events; }, 1000));
}

// The row header shows the row-state marks, not row numbers: the current row,
// the row being edited, the new row. Compared as painted pixels.
TEST_F(DataWindowTest, RowHeaderShowsCurrentEditedAndNewRow)
{
    QHeaderView* header = grid->verticalHeader();
    // Grabs one row's strip of the header viewport, so that marks are compared as images.
    const auto section = [&](int row) {
        return header->viewport()
            ->grab(QRect(0, header->sectionViewportPosition(row), header->viewport()->width(), header->sectionSize(row)))
            .toImage();
    };
    clickCell(0, 0);
    // Row 2 is neither current nor edited, so its strip serves as the blank reference.
    const QImage blank = section(2);
    const QImage current = section(0);
    EXPECT_EQ(section(1), blank); // no row numbers
    EXPECT_NE(current, blank);

    clickCell(1, 0);
    EXPECT_EQ(section(1), current);
    EXPECT_EQ(section(0), blank);

    type(QStringLiteral("Bea"));
    ASSERT_EQ(set->state(), DataSetState::Edit);
    const QImage editing = section(1);
    EXPECT_NE(editing, current);
    EXPECT_NE(editing, blank);
    // The edited row's header text is "I"; a new row's is "*".
    EXPECT_EQ(header->model()->headerData(1, Qt::Vertical).toString(), QStringLiteral("I"));

    press(Qt::Key_Down); // saved: the mark moves on as the plain current-row mark
    EXPECT_EQ(section(1), blank);
    EXPECT_EQ(section(2), current);

    press(Qt::Key_Insert);
    ASSERT_EQ(set->state(), DataSetState::Insert);
    // The appended row is row 3 of 4.
    const QImage inserting = section(3);
    EXPECT_NE(inserting, blank);
    EXPECT_NE(inserting, current);
    EXPECT_NE(inserting, editing);
    EXPECT_EQ(header->model()->headerData(3, Qt::Vertical).toString(), QStringLiteral("*"));

    // Marks drawn as text are characters the header's font has.
    const QFontMetrics metrics(header->font());
    // Both text marks are checked against the header's font, so that they do not paint as empty
    // boxes.
    for (const char16_t c : {u'I', u'*'})
        EXPECT_TRUE(metrics.inFontUcs4(c));
}

// Up, Page Up or Ctrl+Home on the first row and their counterparts on the
// last row find no row to go to, but still save the row as leaving it would.
TEST_F(DataWindowTest, MoveKeysThatStayOnTheRowSaveIt)
{
    // Each case gives the key, its modifiers, the row it starts on and must stay on, and whether
    // focus is in the search box when the key is pressed.
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int row;
        bool fromSearchBox;
    };
    // Rows 0 and 2 are the first and last of the three artists, so no key in these cases has a row
    // to move to.
    const Case cases[] = {
        {"Up", Qt::Key_Up, Qt::NoModifier, 0, false},
        {"PageUp", Qt::Key_PageUp, Qt::NoModifier, 0, false},
        {"CtrlHome", Qt::Key_Home, Qt::ControlModifier, 0, false},
        {"CtrlEnd", Qt::Key_End, Qt::ControlModifier, 2, false},
        {"PageDown", Qt::Key_PageDown, Qt::NoModifier, 2, false},
        {"SearchHome", Qt::Key_Home, Qt::NoModifier, 0, true},
        {"SearchUp", Qt::Key_Up, Qt::NoModifier, 0, true},
        {"SearchEnd", Qt::Key_End, Qt::NoModifier, 2, true},
    };
    const QStringList ids{ann, bob, cy};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clickCell(c.row, 0);
        const QString name = QStringLiteral("Name %1").arg(QLatin1String(c.name));
        type(name);
        // Moving focus to the search box after typing leaves the row in Edit, which the next check
        // requires.
        if (c.fromSearchBox)
            window->searchEdit()->setFocus();
        ASSERT_EQ(set->state(), DataSetState::Edit);
        press(c.key, c.modifiers);
        EXPECT_EQ(set->state(), DataSetState::Browse);
        EXPECT_EQ(set->currentRow(), c.row);
        // ids maps a row number to its artist's ID: row 0 is Ann, row 2 is Cy.
        EXPECT_EQ(nameInDb(ids.at(c.row)), name);
        // Focus goes back to the grid for the next case.
        grid->setFocus();
    }
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(u'|').toStdString();
}

// Typing stops at the column's size (read from the schema), counted in
// characters as the database counts them.
TEST_F(DataWindowTest, EditorsStopAtTheColumnsSize)
{
    // The name editor's limit is 50 characters, as the checks below show.
    clickCell(0, 0);
    press(Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->clear();
    // The emoji is one character but two UTF-16 units, so 50 of them fill the limit at 100 units;
    // a limit counted in units would stop at 25.
    const QString emoji = QString::fromUcs4(U"\U0001F3A8");
    editor->insert(emoji.repeated(50)); // a paste: 50 characters, 100 UTF-16 units
    EXPECT_EQ(editor->text(), emoji.repeated(50));
    editor->insert(QStringLiteral("x"));
    EXPECT_EQ(editor->text(), emoji.repeated(50));

    editor->clear();
    // Of 62 typed characters, 50 remain, and all 50 reach the database without an error.
    type(QString(62, u'n'));
    EXPECT_EQ(editor->text(), QString(50, u'n'));
    press(Qt::Key_Down);
    EXPECT_EQ(nameInDb(ann), QString(50, u'n'));
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(u'|').toStdString();

    // A pick list's editor stops there too.
    GridPanel& payments = window->panel(QStringLiteral("Payment"));
    window->pageControl()->setCurrentWidget(&payments);
    // Column 4's pick list takes its limit from MaxLengthRole rather than from a fixed number.
    const QModelIndex provider = payments.model()->index(0, 4);
    const int limit = provider.data(DataSetModel::MaxLengthRole).toInt();
    ASSERT_GT(limit, 0);
    payments.grid()->setFocus();
    payments.grid()->setCurrentIndex(provider);
    press(Qt::Key_F2);
    // The combo box F2 opened is found as a child of the grid.
    auto* combo = payments.grid()->findChild<QComboBox*>();
    ASSERT_NE(combo, nullptr);
    combo->lineEdit()->clear();
    // Five characters more than the limit are typed, so the cut is visible.
    type(QString(limit + 5, u'p'));
    EXPECT_EQ(combo->currentText(), QString(limit, u'p'));
}

// A row deleted elsewhere cannot be saved; F5 then reads the grid anew and
// drops the row's changes, telling the user once in all.
TEST_F(DataWindowTest, RefreshDropsTheEditOfARowDeletedElsewhere)
{
    // Runs twice: in the first run Down tries to post and fails, and in the second F5 follows the
    // typing at once. Both runs must end with exactly one message.
    for (const bool savedFirst : {true, false}) {
        SCOPED_TRACE(savedFirst ? "Down first" : "F5 at once");
        if (!savedFirst) {
            // The first run deleted Bob, so a new Bob is added and the grid refreshed, to start
            // from the same three names.
            db.addArtist(mandator, QStringLiteral("Bob")); // the same grid as at the start
            artists->refreshButton()->click();
            ASSERT_EQ(artistNames(), (QStringList{QStringLiteral("Ann"), QStringLiteral("Bob"), QStringLiteral("Cy")}));
        }
        dialogs.errors.clear();
        clickCell(1, 0);
        type(QStringLiteral("Bea"));
        // Bob's row is deleted outside the grid while the edit is pending.
        ExecSql(db.connection(), QStringLiteral("delete from ARTIST where NAME = 'Bob'"));
        if (savedFirst) {
            press(Qt::Key_Down);
            ASSERT_EQ(dialogs.errors.size(), 1);
            // The save fails with a message telling the user to refresh the grid, and the row
            // stays in Edit.
            EXPECT_TRUE(dialogs.errors.first().contains(QStringLiteral("Refresh the grid"))) << dialogs.errors.first().toStdString();
            EXPECT_EQ(set->state(), DataSetState::Edit);
        }
        // F5 reads the grid again and drops the pending change. In the first run no second message
        // follows; in the second run this is the only one.
        press(Qt::Key_F5);
        EXPECT_EQ(dialogs.errors.size(), 1) << dialogs.errors.join(u'|').toStdString();
        EXPECT_EQ(set->state(), DataSetState::Browse);
        EXPECT_EQ(artistNames(), (QStringList{QStringLiteral("Ann"), QStringLiteral("Cy")}));
        // The change never reached the database.
        EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from ARTIST where NAME = 'Bea'")).toInt(), 0);
    }
}

// A database another program holds locked: the hourglass shows while the
// busy time-out runs, then a message says that the database is in use.
TEST_F(DataWindowTest, LockedDatabaseShowsTheWaitCursorThenSaysItIsInUse)
{
    // A 100 ms busy time-out keeps the wait short.
    window->connection().setBusyTimeoutMs(100);
    Connection other;
    ConnectWithString(other, db.connectionString());
    // The second connection's open transaction is what makes the save wait and then fail.
    other.beginTransaction();
    clickCell(0, 0);
    type(QStringLiteral("Anna"));
    QCoreApplication::processEvents();
    // No wait cursor is up before the save starts.
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);

    // A direct keyClick with no event processing after it, so the cursor can be checked in the
    // same turn of the event loop.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    // Still the action's own turn of the event loop: the hourglass is up.
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EXPECT_EQ(dialogs.errors,
              QStringList{QStringLiteral("The database %1 is in use by another program. Please try again later.")
                              .arg(window->connection().databaseFile())});
    EXPECT_EQ(set->state(), DataSetState::Edit);
    // The next turn of the event loop removes the hourglass.
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    other.rollback();
    // After the rollback the same Down posts "Anna", and the error count stays at one.
    press(Qt::Key_Down);
    EXPECT_EQ(nameInDb(ann), QStringLiteral("Anna"));
    EXPECT_EQ(dialogs.errors.size(), 1);
}
