// The Commission window on a real database: events in workflow order, the
// sub-tabs that follow the current event, the annotations the program writes,
// the save rules' messages, uploads opening their web address, the folder of
// the files, going back, keys and closing.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "LoopbackRateServer.h"
#include "ValsoraTestSupport.h"
#include "app/MainForm.h"
#include "app/WindowFactory.h"
#include "db/ConnHelper.h"
#include "tests/support/FakeDesktop.h"
#include "tests/support/FakeDialogs.h"
#include "tests/support/GridActions.h"
#include "tests/support/ProgramFixture.h"
#include "windows/CommissionForm.h"
#include "windows/DataGrid.h"
#include "windows/FolderListView.h"
#include "windows/Navigator.h"
#include "windows/core/DataSet.h"
#include "windows/core/DataSetModel.h"

using namespace kestrum;
using namespace kestrum::test;

namespace {

// This is the error expected when the annotation of an existing quote or upload event is changed.
// It is compared word for word with what the fake dialogs record, so any change of wording in the
// window must be made here too.
const QString kMustNotEdit =
    u"Annotations for Quotes and Uploads are automatically filled. You must not edit them."_qs;
// This variant is expected when an annotation is typed into a new quote event before its first
// save.
const QString kRemoveAnnotation =
    u"Annotations for Quotes and Uploads are automatically filled. Please remove the annotation you have entered."_qs;
// This is expected when the type of an existing quote or upload event is changed to one the save
// rules do not allow.
const QString kStateLocked =
    u"The event type of that row can only be changed from Quote or from Upload during creation of the row."_qs;
// This is expected when the typed event type matches no entry of the STATE pick list.
const QString kInvalidType = u"Invalid event type. Please pick one from the list."_qs;
// This is expected when a quote currency is not three characters long.
const QString kCurrencyMessage = u"Invalid currency code. Please enter a valid 3-character code, e.g. USD."_qs;
// Ctrl+Delete raises this confirmation question; the fake dialogs answer it from their queued
// answers.
const QString kDeleteQuestion = u"Do you really want to delete this line and all data connected to it?"_qs;

// Each test starts the whole program on a fresh database holding one mandator, one artist and one
// commission. The helpers insert rows straight into the tables before the window is opened, so a
// test controls exactly what the window loads.
class CommissionWindowTest : public ProgramFixture {
protected:
    void SetUp() override
    {
        // A fatal failure here ends SetUp, so no helper below runs against a program that did not
        // start.
        ASSERT_NO_FATAL_FAILURE(startProgram());
        unprotect();
        // With EUR as the local currency, the tests expect an EUR quote's AMOUNT_LOCAL to equal
        // its amount without any rate server.
        setConfig(u"LOCAL_CURRENCY"_qs, u"EUR"_qs);
        // The artist id is kept for the going-back test, and the commission id feeds every event
        // insert and the open call.
        artistId = artist(mandator(u"Studio"_qs), u"Ann"_qs);
        commissionId = commission(artistId, u"Dragon"_qs);
    }
    void TearDown() override
    {
        // The base teardown runs first so that messages raised while the program shuts down are
        // already recorded when the dialogs are checked for errors.
        ProgramFixture::TearDown();
        expectNoErrors(dialogs);
    }

    // This inserts an event of the fixture's commission and returns its id. The date is text with
    // a time part, and the annotation may be left out.
    QString event(const QString& date, const QString& state, const QVariant& annotation = {})
    {
        return add(u"insert into COMMISSION_EVENT (ID, COMMISSION_ID, DATE, STATE, ANNOTATION) values (?, ?, ?, ?, ?)"_qs,
                   {commissionId, date, state, annotation});
    }
    // The free flag is stored as 1 or 0; AMOUNT_LOCAL is left unset by this insert.
    QString quote(const QString& eventId, int no, double amount, const QString& currency, bool free = false)
    {
        return add(u"insert into QUOTE (ID, EVENT_ID, NO, AMOUNT, CURRENCY, IS_FREE) values (?, ?, ?, ?, ?, ?)"_qs,
                   {eventId, no, amount, currency, free ? 1 : 0});
    }
    // Uploads inserted here are never prohibited.
    QString upload(const QString& eventId, int no, const QString& page, const QString& url)
    {
        return add(u"insert into UPLOAD (ID, EVENT_ID, NO, PAGE, URL, PROHIBIT) values (?, ?, ?, ?, ?, 0)"_qs,
                   {eventId, no, page, url});
    }
    // This reads from the table, not the grid, so the checks see what was saved.
    QString annotationOf(const QString& eventId)
    {
        return scalar(u"select ANNOTATION from COMMISSION_EVENT where ID = ?"_qs, {eventId}).toString();
    }

    // The tests check the result against nullptr before using it.
    TCommissionForm* open() { return openRecord<TCommissionForm>(u"COMMISSION"_qs, commissionId, 30); }

    // This focuses the grid and presses Insert to start a new row. The short wait lets queued
    // events run before the caller types into that row.
    static void insert(GridPanel& page)
    {
        page.grid()->setFocus();
        QTest::keyClick(page.grid(), Qt::Key_Insert);
        QTest::qWait(20);
    }
    // A sub-tab counts as shown only if it is a page of PageControl2, its tab is visible and its
    // panel reports itself shown. indexOf gives -1 for a widget that is not a page, and the first
    // check rejects that.
    static bool tabShown(TCommissionForm* window, const QString& name)
    {
        auto* tabs = window->findChild<QTabWidget*>(u"PageControl2"_qs);
        const int index = tabs->indexOf(window->findChild<QWidget*>(name));
        return index >= 0 && tabs->isTabVisible(index) && window->panel(name).isShown();
    }
    // This is the STATE of the event row under the cursor, taken from the data set rather than the
    // database.
    static QString currentState(TCommissionForm* window)
    {
        return window->panel(u"Events"_qs).dataSet()->fieldValue(u"STATE"_qs).toString();
    }

    // The fake dialogs record errors, questions and beeps, and they supply queued answers and file
    // names. The fake desktop records the URLs and paths the program hands on to be opened.
    FakeDialogs dialogs;
    FakeDesktop desktop;
    QString artistId;
    QString commissionId;
};

} // namespace

TEST_F(CommissionWindowTest, OpensOnTheFirstQuoteEventWithItsSubTabAndTheFocusInTheEvents)
{
    // Four events are set up. Two fall on the same day to test the order within a day, one is a
    // quote event with two quotes and a stored annotation, and one is an upload event with one
    // upload.
    const QString idea = event(u"2024-01-05 00:00:00"_qs, u"idea"_qs);
    const QString offer = event(u"2024-02-01 00:00:00"_qs, u"quote"_qs, u"Price 150.00 EUR"_qs);
    quote(offer, 1, 100, u"EUR"_qs);
    quote(offer, 2, 50, u"EUR"_qs);
    event(u"2024-02-01 00:00:00"_qs, u"c td initcm"_qs); // same day, earlier in the workflow
    const QString posted = event(u"2024-05-01 00:00:00"_qs, u"upload a"_qs);
    upload(posted, 1, u"gallery"_qs, u"https://gallery.example/ann/1"_qs);

    TCommissionForm* window = open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), u"Commission Dragon by Ann"_qs);
    EXPECT_EQ(window->findChild<QLabel*>(u"TitlePanel"_qs)->text(), u"Commission Dragon by Ann"_qs);
    EXPECT_EQ(window->findChild<QPushButton*>(u"GoBackBtn"_qs)->toolTip(), u"Go back to Artist/Client"_qs);
    EXPECT_EQ(window->findChild<QWidget*>(u"HeadPanel"_qs)->palette().color(QPalette::Window), QColor(95, 158, 160));
    // The commission window has neither a search field nor a search button.
    EXPECT_EQ(window->searchEdit(), nullptr);
    EXPECT_EQ(window->findChild<QWidget*>(u"SearchBtn"_qs), nullptr);
    // There are only two top pages; Quotes and Uploads are sub-tabs inside the events page.
    QTabWidget* tabs = window->pageControl();
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), u"Events/Quotes/Uploads"_qs);
    EXPECT_EQ(tabs->tabText(1), u"Files"_qs);
    EXPECT_EQ(tabs->currentWidget()->objectName(), u"tsEvents"_qs);

    GridPanel& events = window->panel(u"Events"_qs);
    GridPanel& quotes = window->panel(u"Quotes"_qs);
    GridPanel& uploads = window->panel(u"Uploads"_qs);
    EXPECT_EQ(fields(events), (QStringList{u"DATE"_qs, u"STATE"_qs, u"ANNOTATION"_qs}));
    EXPECT_EQ(fields(quotes), (QStringList{u"NO"_qs, u"AMOUNT"_qs, u"CURRENCY"_qs, u"AMOUNT_LOCAL"_qs, u"IS_FREE"_qs,
                                           u"DESCRIPTION"_qs}));
    EXPECT_EQ(fields(uploads),
              (QStringList{u"NO"_qs, u"PAGE"_qs, u"URL"_qs, u"PROHIBIT"_qs, u"ANNOTATION"_qs}));
    EXPECT_EQ(events.dataSet()->objectName(), u"ttEvents"_qs);
    EXPECT_EQ(quotes.grid()->objectName(), u"dbgQuotes"_qs);
    EXPECT_EQ(uploads.navigator()->objectName(), u"navUploads"_qs);
    // Column 1 is STATE; its pick list and drop-down height are checked only as counts.
    EXPECT_EQ(events.model()->columns().at(1).pickList.size(), 20);
    EXPECT_EQ(events.model()->columns().at(1).dropDownRows, 25);
    EXPECT_EQ(events.statusPanel(), nullptr);

    // Workflow order: by date, one day's events by their place in the workflow.
    EXPECT_EQ(texts(events, u"STATE"_qs),
              (QStringList{u"idea"_qs, u"c td initcm"_qs, u"quote"_qs, u"upload a"_qs}));
    // The window opens on the first quote event, not on the first row, and only the Quotes sub-tab
    // is shown for it.
    EXPECT_EQ(currentState(window), u"quote"_qs);
    EXPECT_TRUE(tabShown(window, u"tsQuotes"_qs));
    EXPECT_FALSE(tabShown(window, u"tsUploads"_qs));
    EXPECT_EQ(texts(quotes, u"NO"_qs), (QStringList{u"1"_qs, u"2"_qs}));
    // The uploads are read only when their sub-tab is first shown, so they are still unloaded
    // here.
    EXPECT_FALSE(uploads.isLoaded()); // never shown, never read
    // The event grid takes the keys once the window has started.
    QTRY_VERIFY(events.grid()->isEnabled());
    QTRY_VERIFY(events.grid()->hasFocus());

    // Moving down to the upload event swaps the sub-tabs and loads the uploads for the first time.
    QTest::keyClick(events.grid(), Qt::Key_Down);
    EXPECT_EQ(currentState(window), u"upload a"_qs);
    EXPECT_FALSE(tabShown(window, u"tsQuotes"_qs));
    EXPECT_TRUE(tabShown(window, u"tsUploads"_qs));
    EXPECT_EQ(texts(uploads, u"PAGE"_qs), QStringList{u"gallery"_qs});
    // Ctrl+Home goes to the idea event, which has neither sub-tab.
    QTest::keyClick(events.grid(), Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(events.dataSet()->fieldValue(u"ID"_qs).toString(), idea);
    EXPECT_FALSE(tabShown(window, u"tsQuotes"_qs));
    EXPECT_FALSE(tabShown(window, u"tsUploads"_qs));
}

TEST_F(CommissionWindowTest, AQuoteEventCollectsItsQuotesInItsAnnotation)
{
    event(u"2024-01-05 00:00:00"_qs, u"idea"_qs);
    TCommissionForm* window = open();
    ASSERT_NE(window, nullptr);
    GridPanel& events = window->panel(u"Events"_qs);
    GridPanel& quotes = window->panel(u"Quotes"_qs);
    DataSet* ev = events.dataSet();

    // A new event typed "Quote" is stored as the list spells it; its sub-tab
    // shows once the cursor has come back to it.
    insert(events);
    // The capitalised spelling from the list is typed. The table then holds the lower-case state,
    // and DATE defaults to today at midnight.
    typeCell(events, ev->currentRow(), u"STATE"_qs, u"Quote"_qs);
    post(events);
    ASSERT_EQ(ev->state(), DataSetState::Browse);
    const QString quoteEvent = ev->fieldValue(u"ID"_qs).toString();
    EXPECT_EQ(scalar(u"select STATE from COMMISSION_EVENT where ID = ?"_qs, {quoteEvent}).toString(), u"quote"_qs);
    EXPECT_EQ(scalar(u"select DATE from COMMISSION_EVENT where ID = ?"_qs, {quoteEvent}).toString(),
              QDate::currentDate().toString(u"yyyy-MM-dd"_qs) + u" 00:00:00"_qs);
    // The new event sorts last by its date, so the test goes to the first row and then back to the
    // last one to make the sub-tab follow the cursor.
    QTest::keyClick(events.grid(), Qt::Key_Home, Qt::ControlModifier);
    EXPECT_FALSE(tabShown(window, u"tsQuotes"_qs));
    QTest::keyClick(events.grid(), Qt::Key_End, Qt::ControlModifier);
    ASSERT_EQ(ev->fieldValue(u"ID"_qs).toString(), quoteEvent);
    ASSERT_TRUE(tabShown(window, u"tsQuotes"_qs));

    // Two quote lines and a free one: numbered 1, 2, 3; the event sums them up.
    struct Line {
        QString amount, currency;
        bool free;
    };
    // The first currency is typed in lower case, and the check below expects all three stored as
    // EUR.
    const Line lines[] = {{u"100"_qs, u"eur"_qs, false}, {u"50"_qs, u"EUR"_qs, false}, {u"20"_qs, u"EUR"_qs, true}};
    for (const Line& line : lines) {
        insert(quotes);
        const int row = quotes.dataSet()->currentRow();
        typeCell(quotes, row, u"AMOUNT"_qs, line.amount);
        typeCell(quotes, row, u"CURRENCY"_qs, line.currency);
        if (line.free)
            quotes.model()->setData(quotes.model()->index(row, columnOf(quotes, u"IS_FREE"_qs)), true);
        post(quotes);
        // If the post fails, the recorded error messages are printed to show why.
        ASSERT_EQ(quotes.dataSet()->state(), DataSetState::Browse) << dialogs.errors.join(u'|').toStdString();
    }
    // NO counts up from 1 within the event.
    EXPECT_EQ(texts(quotes, u"NO"_qs), (QStringList{u"1"_qs, u"2"_qs, u"3"_qs}));
    EXPECT_EQ(scalar(u"select group_concat(CURRENCY, ',') from QUOTE where EVENT_ID = ?"_qs, {quoteEvent}).toString(),
              u"EUR,EUR,EUR"_qs);
    // Traced: the paid quotes sum to 100 + 50 = 150.00 EUR after the word Price, and the free
    // quote is added as + 20.00 EUR Free. Each sum has two decimals followed by its currency.
    EXPECT_EQ(annotationOf(quoteEvent), u"Price 150.00 EUR + 20.00 EUR Free"_qs);
    EXPECT_EQ(text(events, ev->currentRow(), u"ANNOTATION"_qs), u"Price 150.00 EUR + 20.00 EUR Free"_qs);
    // A free quote's local amount is 0, while an EUR quote under the EUR local currency keeps its
    // amount.
    EXPECT_EQ(scalar(u"select AMOUNT_LOCAL from QUOTE where EVENT_ID = ? and NO = 3"_qs, {quoteEvent}).toDouble(), 0.0);
    EXPECT_EQ(scalar(u"select AMOUNT_LOCAL from QUOTE where EVENT_ID = ? and NO = 1"_qs, {quoteEvent}).toDouble(), 100.0);

    // The user may not write the annotation, nor make the event something else
    // while it has quotes: the row stays in edit state, nothing is written.
    typeCell(events, ev->currentRow(), u"ANNOTATION"_qs, u"cheap"_qs);
    // A refused post leaves the row in Edit. The errors pile up in order, which is why the later
    // checks read positions 1 and 2.
    post(events);
    EXPECT_EQ(dialogs.errors, QStringList{kMustNotEdit});
    EXPECT_EQ(ev->state(), DataSetState::Edit);
    EXPECT_EQ(annotationOf(quoteEvent), u"Price 150.00 EUR + 20.00 EUR Free"_qs);
    cancel(events);
    // fin is a valid type, yet a quote event that has quotes may not change to it.
    typeCell(events, ev->currentRow(), u"STATE"_qs, u"fin"_qs);
    post(events);
    EXPECT_EQ(dialogs.errors.value(1), kStateLocked);
    EXPECT_EQ(ev->state(), DataSetState::Edit);
    EXPECT_EQ(scalar(u"select STATE from COMMISSION_EVENT where ID = ?"_qs, {quoteEvent}).toString(), u"quote"_qs);
    cancel(events);
    typeCell(events, ev->currentRow(), u"STATE"_qs, u"no such step"_qs);
    post(events);
    EXPECT_EQ(dialogs.errors.value(2), kInvalidType);
    EXPECT_EQ(ev->state(), DataSetState::Edit);
    cancel(events);
    // The list is cleared so that the next check can compare the whole list.
    dialogs.errors.clear();

    // A currency that is not three characters is refused; the quote stays new.
    insert(quotes);
    typeCell(quotes, quotes.dataSet()->currentRow(), u"AMOUNT"_qs, u"5"_qs);
    typeCell(quotes, quotes.dataSet()->currentRow(), u"CURRENCY"_qs, u"EU"_qs);
    // EU has two characters, so it is refused and the row stays in Insert.
    post(quotes);
    EXPECT_EQ(dialogs.errors, QStringList{kCurrencyMessage});
    EXPECT_EQ(quotes.dataSet()->state(), DataSetState::Insert);
    cancel(quotes);
    dialogs.errors.clear();

    // Deleting a quote: the annotation leaves it out at once, the row shows struck out.
    dialogs.answers.push_back(Answer::Yes);
    // Row 0 is quote 1, the 100 EUR line, which is why the annotation then drops to 50.00 EUR.
    clickCell(quotes, 0, u"DESCRIPTION"_qs);
    QTest::keyClick(quotes.grid(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(dialogs.questions, QStringList{kDeleteQuestion});
    EXPECT_EQ(annotationOf(quoteEvent), u"Price 50.00 EUR + 20.00 EUR Free"_qs);
    EXPECT_EQ(text(events, ev->currentRow(), u"ANNOTATION"_qs), u"Price 50.00 EUR + 20.00 EUR Free"_qs);
    // The deleted row stays in the grid, struck out, so the grid still counts 3 while the table
    // holds 2.
    EXPECT_EQ(quotes.dataSet()->rowCount(), 3);
    EXPECT_EQ(scalar(u"select count(*) from QUOTE where EVENT_ID = ?"_qs, {quoteEvent}).toInt(), 2);
    // A delete that is not confirmed still rewrites (here: to the same text).
    clickCell(quotes, 1, u"DESCRIPTION"_qs);
    QTest::keyClick(quotes.grid(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(scalar(u"select count(*) from QUOTE where EVENT_ID = ?"_qs, {quoteEvent}).toInt(), 2);
    EXPECT_EQ(ev->state(), DataSetState::Browse);

    // Typing an annotation into a new quote event is refused too.
    insert(events);
    typeCell(events, ev->currentRow(), u"STATE"_qs, u"quote"_qs);
    typeCell(events, ev->currentRow(), u"ANNOTATION"_qs, u"mine"_qs);
    post(events);
    // A new row gets the remove wording, not the must-not-edit one.
    EXPECT_EQ(dialogs.errors, QStringList{kRemoveAnnotation});
    EXPECT_EQ(ev->state(), DataSetState::Insert);
    cancel(events);
    dialogs.errors.clear();
}

TEST_F(CommissionWindowTest, PendingRowsAreSavedBeforeTheEventMovesAndOnClosing)
{
    const QString first = event(u"2024-02-01 00:00:00"_qs, u"quote"_qs);
    quote(first, 1, 100, u"EUR"_qs);
    // The numbers 1 and 5 leave a gap, so the next number is shown to be the highest plus one, not
    // the count plus one.
    quote(first, 5, 10, u"EUR"_qs);
    const QString second = event(u"2024-03-01 00:00:00"_qs, u"quote"_qs);
    TCommissionForm* window = open();
    ASSERT_NE(window, nullptr);
    GridPanel& events = window->panel(u"Events"_qs);
    GridPanel& quotes = window->panel(u"Quotes"_qs);

    // Numbers go on from the highest saved one.
    insert(quotes);
    // The highest saved NO is 5, so the new row gets 6.
    EXPECT_EQ(text(quotes, quotes.dataSet()->currentRow(), u"NO"_qs), u"6"_qs);
    typeCell(quotes, quotes.dataSet()->currentRow(), u"AMOUNT"_qs, u"40"_qs);
    typeCell(quotes, quotes.dataSet()->currentRow(), u"CURRENCY"_qs, u"EUR"_qs);
    ASSERT_EQ(quotes.dataSet()->state(), DataSetState::Insert);
    // Moving the event saves the new quote first (with the first event's annotation).
    events.grid()->setFocus();
    QTest::keyClick(events.grid(), Qt::Key_Down);
    EXPECT_EQ(events.dataSet()->fieldValue(u"ID"_qs).toString(), second);
    // Leaving the event posts the pending quote, giving three rows and 100 + 10 + 40 = 150.00 EUR
    // in the first event's annotation.
    EXPECT_EQ(scalar(u"select count(*) from QUOTE where EVENT_ID = ?"_qs, {first}).toInt(), 3);
    EXPECT_EQ(annotationOf(first), u"Price 150.00 EUR"_qs);
    // The second event has no quotes, so the grid is empty after the move.
    EXPECT_EQ(quotes.dataSet()->rowCount(), 0);

    // A new quote without an amount is dropped when the event moves.
    insert(quotes);
    QTest::keyClick(events.grid(), Qt::Key_Up);
    EXPECT_EQ(scalar(u"select count(*) from QUOTE where EVENT_ID = ?"_qs, {second}).toInt(), 0);

    // Editing the event saves the quote being edited first.
    clickCell(quotes, 0, u"AMOUNT"_qs);
    typeCell(quotes, 0, u"DESCRIPTION"_qs, u"sketch"_qs);
    ASSERT_EQ(quotes.dataSet()->state(), DataSetState::Edit);
    // Typing into the event's DATE already posts the quote edit, so DESCRIPTION is checked in the
    // table before the event is posted.
    typeCell(events, events.dataSet()->currentRow(), u"DATE"_qs, u"2024-02-02"_qs);
    EXPECT_EQ(scalar(u"select DESCRIPTION from QUOTE where EVENT_ID = ? and NO = 1"_qs, {first}).toString(),
              u"sketch"_qs);
    post(events);

    // Escape does not close while a row is edited; closing saves a quote with an amount.
    insert(quotes);
    typeCell(quotes, quotes.dataSet()->currentRow(), u"AMOUNT"_qs, u"7"_qs);
    typeCell(quotes, quotes.dataSet()->currentRow(), u"CURRENCY"_qs, u"EUR"_qs);
    // QPointer becomes null once the form is destroyed, which shows that the close went through.
    QPointer<TCommissionForm> alive(window);
    // The form sits in an MDI sub-window, and closing that frame is what a user does.
    qobject_cast<QMdiSubWindow*>(window->parentWidget())->close();
    QTest::qWait(30);
    EXPECT_FALSE(alive);
    EXPECT_EQ(scalar(u"select count(*) from QUOTE where EVENT_ID = ?"_qs, {first}).toInt(), 4);
    // The 7 EUR quote was saved on closing, and the annotation was rewritten to 150 + 7 = 157.00
    // EUR.
    EXPECT_EQ(annotationOf(first), u"Price 157.00 EUR"_qs);
}

TEST_F(CommissionWindowTest, UploadsAreCleanedCountedAndOpenOnlyWebAddresses)
{
    const QString posted = event(u"2024-05-01 00:00:00"_qs, u"upload a"_qs);
    // The PAGE pick list is built from this config value, split at the semicolons, as the next
    // check shows.
    ExecSql(db(), u"update CONFIG set VALUE = 'gallery;sketchbook' where NAME = 'PICKLIST_ARTPAGES'"_qs);
    TCommissionForm* window = open();
    ASSERT_NE(window, nullptr);
    GridPanel& events = window->panel(u"Events"_qs);
    GridPanel& uploads = window->panel(u"Uploads"_qs);
    ASSERT_TRUE(tabShown(window, u"tsUploads"_qs));
    EXPECT_EQ(uploads.model()->columns().at(1).pickList, (QStringList{u"gallery"_qs, u"sketchbook"_qs}));

    insert(uploads);
    // The blanks around the page name are trimmed on save.
    typeCell(uploads, uploads.dataSet()->currentRow(), u"PAGE"_qs, u" gallery "_qs);
    // The ?upload-successful suffix is cut off on save, as the stored URL checked below shows.
    typeCell(uploads, uploads.dataSet()->currentRow(), u"URL"_qs, u"https://gallery.example/ann/7?upload-successful"_qs);
    post(uploads);
    insert(uploads);
    typeCell(uploads, uploads.dataSet()->currentRow(), u"PAGE"_qs, u"gallery"_qs);
    // A non-web address is stored like any other address; it only fails to open later.
    typeCell(uploads, uploads.dataSet()->currentRow(), u"URL"_qs, u"file:///etc/passwd"_qs);
    post(uploads);
    insert(uploads);
    typeCell(uploads, uploads.dataSet()->currentRow(), u"URL"_qs, u"https://hidden.example/x"_qs);
    // PROHIBIT is a check cell and is set through the model.
    uploads.model()->setData(uploads.model()->index(uploads.dataSet()->currentRow(), columnOf(uploads, u"PROHIBIT"_qs)),
                             true);
    post(uploads);
    ASSERT_EQ(uploads.dataSet()->state(), DataSetState::Browse);
    EXPECT_EQ(scalar(u"select URL from UPLOAD where EVENT_ID = ? and NO = 1"_qs, {posted}).toString(),
              u"https://gallery.example/ann/7"_qs);
    EXPECT_EQ(scalar(u"select PAGE from UPLOAD where EVENT_ID = ? and NO = 1"_qs, {posted}).toString(), u"gallery"_qs);
    // Traced: two uploads name the page gallery, giving gallery (2). The third upload has no page
    // and is prohibited, giving PROHIBITED.
    EXPECT_EQ(annotationOf(posted), u"gallery (2), PROHIBITED"_qs);

    // A double-click opens a web address through the desktop, nothing else.
    doubleClickCell(uploads, 0, u"URL"_qs);
    EXPECT_EQ(desktop.urls, QStringList{u"https://gallery.example/ann/7"_qs});
    EXPECT_EQ(uploads.dataSet()->state(), DataSetState::Browse); // opened, not edited
    // Any other address is edited as usual on a double-click.
    doubleClickCell(uploads, 1, u"URL"_qs);
    EXPECT_EQ(desktop.urls.size(), 1);
    EXPECT_TRUE(desktop.paths.isEmpty());
    // The double-click on the file address may have started an inline editor. Escape, and then
    // cancel if still needed, return the data set to Browse for the next step.
    if (QWidget* editor = QApplication::focusWidget(); editor && uploads.dataSet()->isEditing())
        QTest::keyClick(editor, Qt::Key_Escape);
    if (uploads.dataSet()->isEditing())
        cancel(uploads);

    // "upload a" may become "upload c" with its uploads, but not "fin".
    typeCell(events, events.dataSet()->currentRow(), u"STATE"_qs, u"upload c"_qs);
    post(events);
    EXPECT_EQ(scalar(u"select STATE from COMMISSION_EVENT where ID = ?"_qs, {posted}).toString(), u"upload c"_qs);
    typeCell(events, events.dataSet()->currentRow(), u"STATE"_qs, u"fin"_qs);
    post(events);
    EXPECT_EQ(dialogs.errors, QStringList{kStateLocked});
    EXPECT_EQ(events.dataSet()->state(), DataSetState::Edit);
    cancel(events);
    dialogs.errors.clear();
}

TEST_F(CommissionWindowTest, AForeignQuoteGetsItsLocalAmountFromTheConverter)
{
    // A local server answers rate requests for the key loop-key, and ValsoraEnvironment points the
    // conversion library at its base URL.
    kestrum::test::LoopbackRateServer server(kestrum::test::LoopbackRateServer::currencyLayer("loop-key"));
    kestrum::test::ValsoraEnvironment environment(server.baseUrl());
    // A USD local currency makes an EUR quote need conversion. The key is changed further down and
    // the change takes effect, so the settings are read at each save.
    ExecSql(db(), u"update CONFIG set VALUE = 'USD' where NAME = 'LOCAL_CURRENCY';"
                  "update CONFIG set VALUE = 'loop-key' where NAME = 'CURRENCY_LAYER_API_KEY';"_qs);
    const QString offer = event(u"2024-03-01 00:00:00"_qs, u"quote"_qs);
    TCommissionForm* window = open();
    ASSERT_NE(window, nullptr);
    GridPanel& quotes = window->panel(u"Quotes"_qs);
    insert(quotes);
    typeCell(quotes, 0, u"AMOUNT"_qs, u"100"_qs);
    typeCell(quotes, 0, u"CURRENCY"_qs, u"EUR"_qs);
    post(quotes);
    // 100 EUR at the server's rate of 0.92 gives 100 / 0.92, which rounds to 108.6957 at four
    // decimals.
    EXPECT_DOUBLE_EQ(scalar(u"select AMOUNT_LOCAL from QUOTE where EVENT_ID = ?"_qs, {offer}).toDouble(), 108.6957);
    // The grid shows two decimals followed by the local currency.
    EXPECT_EQ(text(quotes, 0, u"AMOUNT_LOCAL"_qs), u"108.70 USD"_qs);
    EXPECT_TRUE(window->quoteNote().isEmpty());
    ASSERT_FALSE(server.requests().empty());
    // The rate request carries the event's date, not today's.
    EXPECT_EQ(server.requests().front().query.at("date"), "2024-03-01"); // the event's date

    // Without a key the quote is saved all the same; the window says why it has no local amount.
    ExecSql(db(), u"update CONFIG set VALUE = '' where NAME = 'CURRENCY_LAYER_API_KEY'"_qs);
    insert(quotes);
    typeCell(quotes, 1, u"AMOUNT"_qs, u"20"_qs);
    typeCell(quotes, 1, u"CURRENCY"_qs, u"GBP"_qs);
    post(quotes);
    EXPECT_EQ(quotes.dataSet()->state(), DataSetState::Browse);
    EXPECT_TRUE(scalar(u"select AMOUNT_LOCAL from QUOTE where EVENT_ID = ? and NO = 2"_qs, {offer}).isNull());
    // A NULL local amount is shown as empty, not as zero.
    EXPECT_EQ(text(quotes, 1, u"AMOUNT_LOCAL"_qs), QString()); // no amount, not "0.00 USD"
    QLabel* note = window->findChild<QLabel*>(u"lblQuoteNote"_qs);
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(note->text().isEmpty());
    EXPECT_TRUE(note->isVisible());
}

TEST_F(CommissionWindowTest, TheFilesTabShowsSavesAndOpensTheFolder)
{
    QTemporaryDir root;
    // Blanks, quotes and letters outside Latin stay as they are.
    const QString folder = root.path() + u"/Ann's \"Dragon\" Ärger 龍"_qs;
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QDir().mkpath(folder + u"/sketches"_qs));
    // One file and one subfolder are created so that the listing order can be checked.
    QFile first(folder + u"/final.png"_qs);
    ASSERT_TRUE(first.open(QIODevice::WriteOnly));
    first.write("png");
    first.close();

    TCommissionForm* window = open();
    ASSERT_NE(window, nullptr);
    window->pageControl()->setCurrentWidget(window->findChild<QWidget*>(u"tsFiles"_qs));
    auto* edit = window->findChild<QLineEdit*>(u"FolderEdit"_qs);
    auto* list = window->findChild<FolderListView*>(u"ShellListView"_qs);
    ASSERT_TRUE(edit && list);
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_FALSE(list->isVisible());

    // Select fills the edit only; Save stores it and shows the folder.
    dialogs.fileNames.push_back(folder);
    QTest::mouseClick(window->findChild<QPushButton*>(u"BtnFolderSelect"_qs), Qt::LeftButton);
    EXPECT_EQ(edit->text(), folder);
    // Select only fills the edit and writes nothing to the table.
    EXPECT_TRUE(scalar(u"select FOLDER from COMMISSION where ID = ?"_qs, {commissionId}).isNull());
    // Blanks before and after the path are trimmed on save, as the stored value shows.
    edit->setText(u"  "_qs + folder + u" "_qs);
    QTest::mouseClick(window->findChild<QPushButton*>(u"BtnFolderSave"_qs), Qt::LeftButton);
    EXPECT_EQ(scalar(u"select FOLDER from COMMISSION where ID = ?"_qs, {commissionId}).toString(), folder);
    EXPECT_EQ(window->savedFolder(), folder);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->names(), (QStringList{u"sketches"_qs, u"final.png"_qs})); // folders first

    // Open saves and hands the folder to the desktop.
    QTest::mouseClick(window->findChild<QPushButton*>(u"BtnFolderOpen"_qs), Qt::LeftButton);
    // Open hands the saved path to the fake desktop.
    EXPECT_EQ(desktop.paths, QStringList{folder});

    // A file made outside shows after F5 (or when the watcher reports it).
    QFile second(folder + u"/a-wip.psd"_qs);
    ASSERT_TRUE(second.open(QIODevice::WriteOnly));
    second.close();
    list->setFocus();
    // F5 reloads the list; among the files, a-wip.psd sorts before final.png, and both come after
    // the folder.
    QTest::keyClick(list, Qt::Key_F5);
    EXPECT_EQ(list->names(), (QStringList{u"sketches"_qs, u"a-wip.psd"_qs, u"final.png"_qs}));

    // The watcher follows the folder without a key.
    QFile third(folder + u"/z-notes.txt"_qs);
    ASSERT_TRUE(third.open(QIODevice::WriteOnly));
    third.close();
    // QTRY_COMPARE polls until the folder watcher has updated the list, both for the new file and
    // for its removal.
    QTRY_COMPARE(list->names().size(), 4);
    ASSERT_TRUE(QFile::remove(folder + u"/z-notes.txt"_qs));
    QTRY_COMPARE(list->names().size(), 3);

    // Enter opens the current item.
    list->setCurrentIndex(list->model()->index(2, 0));
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(desktop.paths.value(1), folder + u"/final.png"_qs);

    // F5 reloads the saved folder, not an unsaved edit of the path.
    edit->setText(root.path() + u"/nowhere"_qs);
    QTest::keyClick(list, Qt::Key_F5);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->folder(), folder);
    // Saving a path that is no folder hides the list and stores it; Open does not hand it on.
    QTest::mouseClick(window->findChild<QPushButton*>(u"BtnFolderOpen"_qs), Qt::LeftButton);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(scalar(u"select FOLDER from COMMISSION where ID = ?"_qs, {commissionId}).toString(),
              root.path() + u"/nowhere"_qs);
    EXPECT_EQ(desktop.paths.size(), 2);
    EXPECT_EQ(dialogs.beeps, 1);
    // An empty path is stored as an empty text.
    edit->clear();
    QTest::mouseClick(window->findChild<QPushButton*>(u"BtnFolderSave"_qs), Qt::LeftButton);
    // A cleared edit stores an empty text, not NULL.
    EXPECT_EQ(scalar(u"select FOLDER from COMMISSION where ID = ?"_qs, {commissionId}), QVariant(QString()));

    // The stored folder is shown when the window opens again.
    ExecSql(db(), u"update COMMISSION set FOLDER = ? where ID = ?"_qs, {folder, commissionId});
    qobject_cast<QMdiSubWindow*>(window->parentWidget())->close();
    QTest::qWait(30);
    window = open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->findChild<QLineEdit*>(u"FolderEdit"_qs)->text(), folder);
    EXPECT_EQ(window->findChild<FolderListView*>(u"ShellListView"_qs)->names().size(), 3);
}

TEST_F(CommissionWindowTest, EscapeClosesOnlyWhenNothingIsEdited)
{
    event(u"2024-02-01 00:00:00"_qs, u"idea"_qs);
    TCommissionForm* window = open();
    ASSERT_NE(window, nullptr);
    GridPanel& events = window->panel(u"Events"_qs);
    QTRY_VERIFY(events.grid()->hasFocus());
    QPointer<TCommissionForm> alive(window);
    // Typing into the annotation puts the event row in Edit.
    typeCell(events, 0, u"ANNOTATION"_qs, u"first sketch"_qs);
    ASSERT_EQ(events.dataSet()->state(), DataSetState::Edit);
    // The first Escape only cancels the edit, so the window must still exist afterwards.
    QTest::keyClick(events.grid(), Qt::Key_Escape); // cancels the edit
    QTest::qWait(30);
    ASSERT_TRUE(alive);
    EXPECT_EQ(events.dataSet()->state(), DataSetState::Browse);
    // With nothing edited, Escape closes the window and the QPointer becomes null.
    QTest::keyClick(events.grid(), Qt::Key_Escape);
    QTest::qWait(30);
    EXPECT_FALSE(alive);
}

TEST_F(CommissionWindowTest, GoingBackShowsTheArtistWindowOnThisCommission)
{
    // A second commission of the same artist means the artist window must select this one, not
    // just any commission.
    add(u"insert into COMMISSION (ID, ARTIST_ID, NAME) values (?, ?, ?)"_qs, {artistId, u"Another"_qs});
    event(u"2024-02-01 00:00:00"_qs, u"idea"_qs);
    TCommissionForm* window = open();
    ASSERT_NE(window, nullptr);
    QTest::mouseClick(window->findChild<QPushButton*>(u"GoBackBtn"_qs), Qt::LeftButton);
    QTest::qWait(30);
    // The artist window is found by the artist's id and must be open on its commissions page with
    // this commission current.
    DataWindow* back = main->FindForm(QUuid::fromString(artistId), QString());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->pageControl()->currentWidget()->objectName(), u"tsCommissions"_qs);
    const DataSet* commissions = back->panel(u"tsCommissions"_qs).dataSet();
    EXPECT_EQ(commissions->fieldValue(u"ID"_qs).toString(), commissionId);
}
