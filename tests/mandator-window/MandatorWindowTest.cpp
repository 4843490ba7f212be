/*
 * GUI tests of the mandator window, run inside a program started by ProgramFixture. Each test
 * fills the test database through the fixture's helpers (mandator, artist, commission, event,
 * upload, payment), opens the window for one mandator and drives it with keys, clicks and the
 * search box. It then checks grid texts, data set states and rows in the database. SetUp starts
 * the program and sets the local currency to EUR. A catch-all ModalAnswerer covers dialogs a test
 * does not script, so every expected message box is answered by a ModalAnswerer in its own scope.
 * Tests that involve the Database window or record windows go through main, the fixture's main
 * form.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "app/MainForm.h"
#include "app/Watermark.h"
#include "app/WindowFactory.h"
#include "db/ConnHelper.h"
#include "plugins/host/PluginFiles.h"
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

namespace {

// The exact text of the message shown when a payment's currency is refused; the test below
// compares against it in full.
const QString kCurrencyMessage = u"Invalid currency code. Please enter a valid 3-character code, e.g. USD."_qs;

class MandatorWindowTest : public ProgramFixture {
protected:
    // startProgram is wrapped in ASSERT_NO_FATAL_FAILURE so that a failed start stops SetUp before
    // the later configuration calls run.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startProgram());
        unprotect();
        // The payment tests rely on EUR being the local currency: a payment in EUR gets its amount
        // as its local amount, while other currencies need conversion.
        setConfig(u"LOCAL_CURRENCY"_qs, u"EUR"_qs);
    }
    void TearDown() override
    {
        // The base teardown runs first; only then is the catch-all answerer checked for dialogs
        // that no test scripted.
        ProgramFixture::TearDown();
        expectNoUnscriptedDialogs(unexpected);
    }

    // Inserts a payment whose local amount equals its amount and whose verified flag is 0, and
    // returns what add returns, which the tests use as the payment's ID.
    QString payment(const QString& artistId, const QString& date, double amount, const QString& currency)
    {
        return add(u"insert into PAYMENT (ID, ARTIST_ID, DATE, AMOUNT, CURRENCY, AMOUNT_LOCAL, AMOUNT_VERIFIED) "
                   "values (?, ?, ?, ?, ?, ?, 0)"_qs,
                   {artistId, date, amount, currency, amount});
    }

    // Opens the record window for the given mandator id; each caller asserts the result is not
    // null before using it.
    TMandatorForm* open(const QString& mandatorId) { return openRecord<TMandatorForm>(u"MANDATOR"_qs, mandatorId); }

    // As a fixture member, it is constructed before SetUp and destroyed after TearDown, so it
    // covers every step of a test.
    ModalAnswerer unexpected; // closes any dialog a test did not script
};

} // namespace

TEST_F(MandatorWindowTest, TabsGridsAndButtonsAreLaidOutAsDesigned)
{
    const QString m = mandator(u"Layout & Co"_qs);
    artist(m, u"Ann"_qs);
    TMandatorForm* window = open(m);
    ASSERT_NE(window, nullptr);
    // The "&" in the mandator name stays literal in both the window title and the title panel.
    EXPECT_EQ(window->windowTitle(), u"Mandator Layout & Co"_qs);
    EXPECT_EQ(window->findChild<QLabel*>(u"TitlePanel"_qs)->text(), u"Mandator Layout & Co"_qs);
    EXPECT_EQ(window->MandatorName, u"Layout & Co"_qs);
    EXPECT_EQ(window->findChild<QPushButton*>(u"GoBackBtn"_qs)->toolTip(), u"Go back to Database"_qs);
    EXPECT_EQ(window->searchTimer()->interval(), 750);
    EXPECT_EQ(window->findChild<QWidget*>(u"HeadPanel"_qs)->palette().color(QPalette::Window), QColor(222, 184, 135));

    struct Grid {
        QString name, tab, caption, dataSet, grid;
        QStringList columns;
        QStringList navButtons;
        QStringList statusButtons;
    };
    // The full navigator. Commissions, Payment and Statistics drop Insert; Commissions and
    // Statistics also drop Edit; and Statistics drops Delete as well.
    const QStringList allNine = {u"First"_qs, u"Prior"_qs, u"Next"_qs, u"Last"_qs, u"Insert"_qs,
                                 u"Delete"_qs, u"Edit"_qs, u"Post"_qs, u"Cancel"_qs};
    // One entry per tab, in tab order. Column lists are in display order, so Artists and Clients
    // differ only in where FIRST_UPDATE and LAST_UPDATE stand. Payment is the only grid without an
    // open button.
    const Grid grids[] = {
        {u"Artists"_qs, u"tsArtists"_qs, u"Artists"_qs, u"ttArtists"_qs, u"dbgArtists"_qs,
         {u"NAME"_qs, u"STATUS"_qs, u"PAY_STATUS"_qs, u"RUNNING"_qs, u"LAST_UPDATE"_qs, u"FIRST_UPDATE"_qs,
          u"UPLOAD_C"_qs, u"UPLOAD_A"_qs, u"AMOUNT_TOTAL_LOCAL"_qs},
         allNine, {u"csvArtists"_qs, u"openArtist"_qs, u"refreshArtists"_qs}},
        {u"Clients"_qs, u"tsClients"_qs, u"Clients"_qs, u"ttClients"_qs, u"dbgClients"_qs,
         {u"NAME"_qs, u"STATUS"_qs, u"PAY_STATUS"_qs, u"RUNNING"_qs, u"FIRST_UPDATE"_qs, u"LAST_UPDATE"_qs,
          u"UPLOAD_C"_qs, u"UPLOAD_A"_qs, u"AMOUNT_TOTAL_LOCAL"_qs},
         allNine, {u"csvClients"_qs, u"openClients"_qs, u"refreshClients"_qs}},
        {u"Commissions"_qs, u"tsCommissions"_qs, u"Commissions"_qs, u"ttCommission"_qs, u"dbgCommissions"_qs,
         {u"PROJECT_NAME"_qs, u"START_DATE"_qs, u"END_DATE"_qs, u"ART_STATUS"_qs, u"PAY_STATUS"_qs, u"UPLOAD_A"_qs,
          u"UPLOAD_C"_qs, u"AMOUNT_LOCAL"_qs},
         {u"First"_qs, u"Prior"_qs, u"Next"_qs, u"Last"_qs, u"Delete"_qs, u"Post"_qs, u"Cancel"_qs},
         {u"csvCommissions"_qs, u"openCommission"_qs, u"refreshCommissions"_qs}},
        {u"Payment"_qs, u"tsPayment"_qs, u"Payments"_qs, u"ttPayment"_qs, u"dbgPayment"_qs,
         {u"DATE"_qs, u"ARTIST_OR_CLIENT_NAME"_qs, u"AMOUNT"_qs, u"CURRENCY"_qs, u"AMOUNT_LOCAL"_qs,
          u"AMOUNT_VERIFIED"_qs, u"PAYPROV"_qs, u"ANNOTATION"_qs},
         {u"First"_qs, u"Prior"_qs, u"Next"_qs, u"Last"_qs, u"Delete"_qs, u"Edit"_qs, u"Post"_qs, u"Cancel"_qs},
         {u"csvPayment"_qs, u"refreshPayment"_qs}},
        {u"Statistics"_qs, u"tsStatistics"_qs, u"Statistics"_qs, u"ttStatistics"_qs, u"dbgStatistics"_qs,
         {u"PLUGIN"_qs, u"NO"_qs, u"NAME"_qs},
         {u"First"_qs, u"Prior"_qs, u"Next"_qs, u"Last"_qs, u"Post"_qs, u"Cancel"_qs},
         {u"csvStatistics"_qs, u"openStatistics"_qs, u"refreshStatistics"_qs}},
    };
    QTabWidget* tabs = window->pageControl();
    ASSERT_EQ(tabs->count(), 5);
    // The loop relies on grids[] listing the pages in the same order as the tab widget.
    for (int i = 0; i < 5; ++i) {
        const Grid& g = grids[i];
        SCOPED_TRACE(g.name.toStdString());
        GridPanel& page = window->panel(g.name);
        EXPECT_EQ(tabs->widget(i)->objectName(), g.tab);
        EXPECT_EQ(tabs->tabText(i), g.caption);
        EXPECT_EQ(page.dataSet()->objectName(), g.dataSet);
        EXPECT_EQ(page.grid()->objectName(), g.grid);
        EXPECT_EQ(fields(page), g.columns);
        QStringList shown;
        // Only buttons visible within the navigator are collected, so hidden buttons are left out,
        // and the order found is compared as it stands.
        for (QToolButton* b : page.navigator()->findChildren<QToolButton*>())
            if (b->isVisibleTo(page.navigator()))
                shown << b->objectName();
        EXPECT_EQ(shown, g.navButtons);
        QStringList buttons;
        for (QPushButton* b : page.statusPanel()->findChildren<QPushButton*>())
            buttons << b->objectName();
        EXPECT_EQ(buttons, g.statusButtons);
    }
}

// The start tab is Artists when the mandator has artists, Clients when it has only clients, and
// Artists again when it has neither.
TEST_F(MandatorWindowTest, StartTabIsArtistsThenClientsThenArtists)
{
    const QString both = mandator(u"Both"_qs);
    // A third argument of false creates a client, matching the IS_ARTIST = 0 condition in the
    // queries below.
    artist(both, u"Client"_qs, false);
    artist(both, u"Artist"_qs, true);
    const QString clientsOnly = mandator(u"Clients only"_qs);
    artist(clientsOnly, u"Client"_qs, false);
    const QString nobody = mandator(u"Nobody"_qs);
    const std::pair<QString, QString> cases[] = {
        {both, u"tsArtists"_qs}, {clientsOnly, u"tsClients"_qs}, {nobody, u"tsArtists"_qs}};
    for (const auto& [id, tab] : cases) {
        TMandatorForm* window = open(id);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(currentTab(window), tab) << window->MandatorName.toStdString();
        // The start grid takes input once the window is up.
        EXPECT_TRUE(window->activePanel()->grid()->isEnabled());
    }
}

TEST_F(MandatorWindowTest, CountsAndActivityDatesOfArtists)
{
    // Busy's two running commissions show as 2/7 in RUNNING and its uploads as 3/6 in UPLOAD_A,
    // both worked out below.
    const QString m = mandator(u"Counts"_qs);
    // Seven commissions: two running, five finished; three uploaded by the
    // artist, one of them prohibited elsewhere.
    const QString busy = artist(m, u"Busy"_qs);
    QStringList commissions;
    for (int i = 0; i < 7; ++i)
        commissions << commission(busy, u"c%1"_qs.arg(i));
    for (int i = 0; i < 7; ++i)
        event(commissions[i], u"2025-03-0%1 00:00:00"_qs.arg(i + 1), i < 2 ? u"c aw sk"_qs : u"fin"_qs);
    // Commissions 2 to 4 get an artist upload flagged false, and commission 5 one flagged true.
    // UPLOAD_A then reads 3/6, whose second figure is one below the seven commissions, while
    // UPLOAD_C stays 0/7. The uploads on 1 April make that date Busy's LAST_UPDATE.
    for (int i = 2; i < 5; ++i)
        upload(event(commissions[i], u"2025-04-01 00:00:00"_qs, u"upload a"_qs), false);
    upload(event(commissions[5], u"2025-04-01 00:00:00"_qs, u"upload a"_qs), true);
    // Only an artist event: that date first and last.
    const QString quiet = artist(m, u"Quiet"_qs);
    artistEvent(quiet, u"2024-06-15 00:00:00"_qs, u"start coop"_qs);
    // The artist event came first; the first commission event is later and is shown.
    const QString mixed = artist(m, u"Mixed"_qs);
    artistEvent(mixed, u"2023-01-10 00:00:00"_qs, u"start coop"_qs);
    event(commission(mixed, u"m1"_qs), u"2023-05-20 14:30:00"_qs, u"c aw sk"_qs);
    // Nobody's activity at all: empty dates, 0/0.
    artist(m, u"Idle"_qs);

    TMandatorForm* window = open(m);
    ASSERT_NE(window, nullptr);
    GridPanel& artists = window->panel(u"Artists"_qs);
    // Rows come in name order, which is the order the expected rows below assume.
    ASSERT_EQ(texts(artists, u"NAME"_qs), (QStringList{u"Busy"_qs, u"Idle"_qs, u"Mixed"_qs, u"Quiet"_qs}));
    struct Row {
        QString running, uploadA, uploadC, first, last;
    };
    // One entry per grid row in name order; dates are shown without their time part, so 14:30 on
    // 20 May shows as 2023-05-20.
    const Row expected[] = {
        {u"2/7"_qs, u"3/6"_qs, u"0/7"_qs, u"2025-03-01"_qs, u"2025-04-01"_qs},
        {u"0/0"_qs, u"0/0"_qs, u"0/0"_qs, QString(), QString()},
        {u"1/1"_qs, u"0/1"_qs, u"0/1"_qs, u"2023-05-20"_qs, u"2023-05-20"_qs},
        {u"0/0"_qs, u"0/0"_qs, u"0/0"_qs, u"2024-06-15"_qs, u"2024-06-15"_qs},
    };
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(text(artists, row, u"RUNNING"_qs), expected[row].running);
        EXPECT_EQ(text(artists, row, u"UPLOAD_A"_qs), expected[row].uploadA);
        EXPECT_EQ(text(artists, row, u"UPLOAD_C"_qs), expected[row].uploadC);
        EXPECT_EQ(text(artists, row, u"FIRST_UPDATE"_qs), expected[row].first);
        EXPECT_EQ(text(artists, row, u"LAST_UPDATE"_qs), expected[row].last);
    }
}

TEST_F(MandatorWindowTest, ArtistsAndClientsShareOneSortOrder)
{
    const QString m = mandator(u"Sorting"_qs);
    artist(m, u"Artist"_qs);
    // Clients by name A, B, C; by running commissions C (0), A (1), B (2).
    const QString a = artist(m, u"Client A"_qs, false);
    const QString b = artist(m, u"Client B"_qs, false);
    artist(m, u"Client C"_qs, false);
    event(commission(a, u"a1"_qs), u"2025-01-01 00:00:00"_qs, u"c aw sk"_qs);
    event(commission(b, u"b1"_qs), u"2025-01-01 00:00:00"_qs, u"c aw sk"_qs);
    event(commission(b, u"b2"_qs), u"2025-01-01 00:00:00"_qs, u"c aw sk"_qs);

    TMandatorForm* window = open(m);
    ASSERT_NE(window, nullptr);
    GridPanel& artists = window->panel(u"Artists"_qs);
    GridPanel& clients = window->panel(u"Clients"_qs);
    // Clicks five pixels into the RUNNING header section. The click reads the artists anew with
    // COMMISSION_RUNNING ascending and COMMISSION_COUNT as the tie-breaker.
    const int running = columnOf(artists, u"RUNNING"_qs);
    QTest::mouseClick(artists.grid()->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(artists.grid()->horizontalHeader()->sectionViewportPosition(running) + 5, 5));
    EXPECT_TRUE(artists.dataSet()->sql().contains(u"order by COMMISSION_RUNNING asc, COMMISSION_COUNT"_qs))
        << artists.dataSet()->sql().toStdString();

    // Only the clicked grid was read anew; the clients take the order with their next reload.
    window->activatePage(u"Clients"_qs);
    // The search reloads the clients, which now follow the shared order: C with 0/0, then A with
    // 1/1, then B with 2/2.
    search(window, u"Client"_qs);
    EXPECT_EQ(texts(clients, u"NAME"_qs), (QStringList{u"Client C"_qs, u"Client A"_qs, u"Client B"_qs}));
    EXPECT_EQ(texts(clients, u"RUNNING"_qs), (QStringList{u"0/0"_qs, u"1/1"_qs, u"2/2"_qs}));

    // The query builders as the grids run them.
    EXPECT_EQ(window->BuildArtistClientQuery(false, QString()),
              u"select * from vw_ARTIST where MANDATOR_ID = '"_qs + m
                  + u"' and IS_ARTIST = 0 order by COMMISSION_RUNNING asc, COMMISSION_COUNT"_qs);
    // The statistics query searches PLUGIN, NO and NAME. It has no parent filter, so the search
    // condition opens the where clause, and its order is PLUGIN ascending, then NO and NAME.
    EXPECT_EQ(window->BuildStatisticsListQuery(u"x"_qs),
              u"select * from vw_STATISTICS where ((lower(PLUGIN) LIKE lower('%x%') ESCAPE '\\' OR lower(NO) LIKE "
              "lower('%x%') ESCAPE '\\' OR lower(NAME) LIKE lower('%x%') ESCAPE '\\' ))order by PLUGIN asc, NO, NAME"_qs);
}

TEST_F(MandatorWindowTest, NewArtistsAndClientsGetAnIdAndTheirTrimmedName)
{
    const QString m = mandator(u"New people"_qs);
    TMandatorForm* window = open(m);
    ASSERT_NE(window, nullptr);
    // One name holds a quote, LIKE wildcards, brackets, double quotes and non-Latin letters, so
    // both saving and searching are tested on all of them.
    const QString odd = u"O'Brien [50%_] \"Ærø\" 山田"_qs;
    struct Case {
        QString grid;
        QString typed;
        int isArtist;
    };
    // The typed names carry leading and trailing blanks, which must be trimmed on save; the 1 and
    // 0 are the IS_ARTIST values used to look the saved row up.
    const Case cases[] = {{u"Artists"_qs, u"  "_qs + odd + u"  "_qs, 1}, {u"Clients"_qs, u" Carla "_qs, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grid.toStdString());
        window->activatePage(c.grid);
        GridPanel& page = window->panel(c.grid);
        page.grid()->setFocus();
        // Insert on the focused grid starts a new row, and F2 then opens the cell editor that the
        // name is typed into.
        QTest::keyClick(page.grid(), Qt::Key_Insert);
        ASSERT_EQ(page.dataSet()->state(), DataSetState::Insert);
        QTest::keyClick(page.grid(), Qt::Key_F2);
        QLineEdit* editor = cellEditor(page);
        ASSERT_TRUE(editor);
        typeText(editor, c.typed);
        QTest::keyClick(editor, Qt::Key_Return);
        post(page);
        ASSERT_EQ(page.dataSet()->state(), DataSetState::Browse);
        const auto rows = GetTable(db(), u"select ID, NAME, IS_ARTIST from ARTIST where MANDATOR_ID = ? and IS_ARTIST = ?"_qs,
                                   {m, c.isArtist});
        ASSERT_EQ(rows->rowCount(), 1);
        EXPECT_EQ(rows->value(0, 1).toString(), c.typed.trimmed());
        // The stored ID parses as a UUID, so one was generated when the row was inserted.
        EXPECT_FALSE(QUuid::fromString(rows->value(0, 0).toString()).isNull());
        EXPECT_EQ(text(page, 0, u"NAME"_qs), c.typed.trimmed());
        // A newly added person has no commissions, so RUNNING reads 0/0.
        EXPECT_EQ(text(page, 0, u"RUNNING"_qs), u"0/0"_qs);
    }

    // Quotes, brackets, percent and underscore, non-Latin letters: found as typed, and only as typed.
    window->activatePage(u"Artists"_qs);
    GridPanel& artists = window->panel(u"Artists"_qs);
    // Each search is matched literally. "50%%" finds nothing because the name holds only one
    // percent sign, and "5_" finds nothing because "_" is not a wildcard and no underscore follows
    // a 5. In quoted text a doubled quote is one quote, so the tripled-quote case searches for
    // "ærø" with its quotes. Carla is a client, so the Artists grid never shows her.
    const std::pair<QString, int> searches[] = {
        {u"'brien"_qs, 1}, {u"[50%_]"_qs, 1}, {u"山田"_qs, 1}, {u"ærø"_qs, 1}, {u"\"\"\"ærø\"\"\""_qs, 1},
        {u"^O'"_qs, 1}, {u"50%%"_qs, 0}, {u"[5"_qs, 1}, {u"5_"_qs, 0}, {u"Carla"_qs, 0}};
    for (const auto& [typed, rows] : searches) {
        search(window, typed);
        EXPECT_EQ(artists.dataSet()->rowCount(), rows) << typed.toStdString();
    }
}

TEST_F(MandatorWindowTest, CommissionsAndPaymentsTakeNoNewRows)
{
    const QString m = mandator(u"No inserts"_qs);
    const QString ann = artist(m, u"Ann"_qs);
    commission(ann, u"Portrait"_qs);
    payment(ann, u"2025-02-01 00:00:00"_qs, 10, u"EUR"_qs);
    TMandatorForm* window = open(m);
    ASSERT_NE(window, nullptr);
    for (const QString& name : {u"Commissions"_qs, u"Payment"_qs, u"Statistics"_qs}) {
        SCOPED_TRACE(name.toStdString());
        window->activatePage(name);
        GridPanel& page = window->panel(name);
        const int rows = page.dataSet()->rowCount();
        page.grid()->setFocus();
        // Insert is tried both in the grid and in the search box, then Down from the search box.
        // The state must stay Browse and the row count unchanged for each of the three tabs.
        QTest::keyClick(page.grid(), Qt::Key_Insert);
        window->searchEdit()->setFocus();
        QTest::keyClick(window->searchEdit(), Qt::Key_Insert);
        QTest::keyClick(window->searchEdit(), Qt::Key_Down); // on the last row: would append
        EXPECT_EQ(page.dataSet()->state(), DataSetState::Browse);
        EXPECT_EQ(page.dataSet()->rowCount(), rows);
    }
    // Every commission field is read-only.
    GridPanel& commissions = window->panel(u"Commissions"_qs);
    window->activatePage(u"Commissions"_qs);
    // Row 0 of each column is checked for the editable flag, so no field of the commission can be
    // changed in this grid.
    for (const GridColumn& c : commissions.model()->columns())
        EXPECT_FALSE(commissions.model()->flags(commissions.model()->index(0, columnOf(commissions, c.field)))
                     & Qt::ItemIsEditable)
            << c.field.toStdString();
}

TEST_F(MandatorWindowTest, PaymentCurrencyIsUpperCasedOrRefused)
{
    const QString m = mandator(u"Payments"_qs);
    const QString ann = artist(m, u"Ann"_qs);
    const QString paid = payment(ann, u"2025-02-01 00:00:00"_qs, 10, u"EUR"_qs);
    TMandatorForm* window = open(m);
    ASSERT_NE(window, nullptr);
    window->activatePage(u"Payment"_qs);
    GridPanel& payments = window->panel(u"Payment"_qs);
    ASSERT_EQ(payments.dataSet()->rowCount(), 1);

    // EU is refused: the message, the row stays in edit with what was typed, nothing is written.
    typeCell(payments, 0, u"AMOUNT"_qs, u"25"_qs);
    typeCell(payments, 0, u"CURRENCY"_qs, u"EU"_qs);
    {
        // The answerer presses OK on the refusal message and records its text for the check below.
        ModalAnswerer answers;
        answers.click(QMessageBox::Ok);
        post(payments);
        EXPECT_EQ(answers.texts(), QStringList{kCurrencyMessage});
    }
    EXPECT_EQ(payments.dataSet()->state(), DataSetState::Edit);
    EXPECT_EQ(payments.dataSet()->fieldValue(u"CURRENCY"_qs).toString(), u"EU"_qs);
    // The stored row still holds the first amount and currency, so the refused post wrote neither
    // the 25 nor the EU.
    EXPECT_EQ(scalar(u"select AMOUNT || ' ' || CURRENCY from PAYMENT where ID = ?"_qs, {paid}).toString(),
              u"10.0 EUR"_qs);

    // eur is stored as EUR; in the local currency the local amount is the amount.
    // Provider and annotation keep their blanks in this grid.
    typeCell(payments, 0, u"CURRENCY"_qs, u"eur"_qs);
    typeCell(payments, 0, u"PAYPROV"_qs, u" PayPal "_qs);
    typeCell(payments, 0, u"ANNOTATION"_qs, u" second half "_qs);
    post(payments);
    EXPECT_EQ(payments.dataSet()->state(), DataSetState::Browse);
    const auto row = GetTable(db(), u"select AMOUNT, CURRENCY, AMOUNT_LOCAL, AMOUNT_VERIFIED, PAYPROV, ANNOTATION "
                                    "from PAYMENT where ID = ?"_qs,
                              {paid});
    EXPECT_EQ(row->value(0, 0).toDouble(), 25.0);
    EXPECT_EQ(row->value(0, 1).toString(), u"EUR"_qs);
    // Because EUR is the local currency set in SetUp, the local amount is set to the new amount of
    // 25.
    EXPECT_EQ(row->value(0, 2).toDouble(), 25.0);
    // Editing the amount leaves the verified flag at 0.
    EXPECT_EQ(row->value(0, 3).toInt(), 0);
    EXPECT_EQ(row->value(0, 4).toString(), u" PayPal "_qs);
    EXPECT_EQ(row->value(0, 5).toString(), u" second half "_qs);
    // The grid shows the local amount with two decimals and the local currency.
    EXPECT_EQ(text(payments, 0, u"AMOUNT_LOCAL"_qs), u"25.00 EUR"_qs);
    // A post that could fill in the local amount leaves no payment note.
    EXPECT_EQ(window->paymentNote(), QString());
}

TEST_F(MandatorWindowTest, ACorrectedPaymentShowsInThePayStatusOfArtistAndCommission)
{
    const QString m = mandator(u"Pay status"_qs);
    const QString ann = artist(m, u"Ann"_qs);
    const QString portrait = commission(ann, u"Portrait"_qs);
    // A quote of 100 EUR on the commission's "quote" event is what the pay status is measured
    // against.
    add(u"insert into QUOTE (ID, EVENT_ID, NO, AMOUNT, CURRENCY, AMOUNT_LOCAL) values (?, ?, 1, 100, 'EUR', 100)"_qs,
        {event(portrait, u"2025-01-10 00:00:00"_qs, u"quote"_qs)});
    payment(ann, u"2025-01-20 00:00:00"_qs, 40, u"EUR"_qs);
    TMandatorForm* window = open(m);
    ASSERT_NE(window, nullptr);
    GridPanel& artists = window->panel(u"Artists"_qs);
    // The 100 EUR quote minus the 40 EUR payment gives "DEBT 60.00 EUR".
    EXPECT_EQ(text(artists, 0, u"PAY_STATUS"_qs), u"DEBT 60.00 EUR"_qs);
    window->activatePage(u"Commissions"_qs);
    GridPanel& commissions = window->panel(u"Commissions"_qs);
    EXPECT_TRUE(text(commissions, 0, u"PAY_STATUS"_qs).contains(u"PART. PAID"_qs));

    window->activatePage(u"Payment"_qs);
    GridPanel& payments = window->panel(u"Payment"_qs);
    // Raising the payment to 100 covers the quote, and once the tabs are activated again Artists
    // shows OKAY and the commission "Paid 100.00 EUR".
    typeCell(payments, 0, u"AMOUNT"_qs, u"100"_qs);
    post(payments);
    ASSERT_EQ(payments.dataSet()->state(), DataSetState::Browse);

    window->activatePage(u"Artists"_qs);
    EXPECT_EQ(text(artists, 0, u"PAY_STATUS"_qs), u"OKAY"_qs);
    window->activatePage(u"Commissions"_qs);
    EXPECT_EQ(text(commissions, 0, u"PAY_STATUS"_qs), u"Paid 100.00 EUR"_qs);
}

TEST_F(MandatorWindowTest, SummaryLinesUnderArtistsAndClientsAddUpTheTab)
{
    const QString m = mandator(u"Summary"_qs);
    const QString ann = artist(m, u"Ann"_qs);
    const QString portrait = commission(ann, u"Portrait"_qs);
    // Ann has one commission with a 100 EUR quote and a 40 EUR payment, leaving a 60 EUR debt. Bob
    // has only a 25 USD payment, which is a credit. The client Cid owes 70 EUR and has an artist
    // upload on file.
    event(portrait, u"2025-01-05 00:00:00"_qs, u"c aw ack"_qs);
    add(u"insert into QUOTE (ID, EVENT_ID, NO, AMOUNT, CURRENCY, AMOUNT_LOCAL) values (?, ?, 1, 100, 'EUR', 100)"_qs,
        {event(portrait, u"2025-01-10 00:00:00"_qs, u"quote"_qs)});
    payment(ann, u"2025-01-20 00:00:00"_qs, 40, u"EUR"_qs);
    const QString bob = artist(m, u"Bob"_qs);
    payment(bob, u"2025-02-01 00:00:00"_qs, 25, u"USD"_qs);
    const QString cid = artist(m, u"Cid"_qs, false);
    const QString badge = commission(cid, u"Badge"_qs);
    event(badge, u"2025-03-01 00:00:00"_qs, u"c aw sk"_qs);
    add(u"insert into QUOTE (ID, EVENT_ID, NO, AMOUNT, CURRENCY, AMOUNT_LOCAL) values (?, ?, 1, 70, 'EUR', 70)"_qs,
        {event(badge, u"2025-03-01 00:00:00"_qs, u"quote"_qs)});
    upload(event(badge, u"2025-03-09 00:00:00"_qs, u"upload a"_qs), false);
    // Another mandator's debts stay out.
    add(u"insert into QUOTE (ID, EVENT_ID, NO, AMOUNT, CURRENCY, AMOUNT_LOCAL) values (?, ?, 1, 500, 'EUR', 500)"_qs,
        {event(commission(artist(mandator(u"Other"_qs), u"Oz"_qs), u"X"_qs), u"2025-01-10 00:00:00"_qs, u"quote"_qs)});

    TMandatorForm* window = open(m);
    ASSERT_NE(window, nullptr);
    auto* artistsLine = window->findChild<QLabel*>(u"lblArtistsSummary"_qs);
    ASSERT_NE(artistsLine, nullptr);
    EXPECT_TRUE(artistsLine->isVisible());
    // Artists line: Ann's 60 EUR debt, Bob's 25 USD credit, and Ann's commission as the one
    // running with both uploads due.
    EXPECT_EQ(artistsLine->text(), u"Debts: 60.00 EUR | Credits: 25.00 USD | Running commissions: 1 | Uploads due: A 1, C 1"_qs);
    // A search narrows the grid, not the line: it still adds up every artist.
    search(window, u"Bob"_qs);
    EXPECT_EQ(window->panel(u"Artists"_qs).dataSet()->rowCount(), 1);
    EXPECT_EQ(artistsLine->text(), u"Debts: 60.00 EUR | Credits: 25.00 USD | Running commissions: 1 | Uploads due: A 1, C 1"_qs);
    search(window, QString());
    EXPECT_EQ(window->panel(u"Artists"_qs).dataSet()->rowCount(), 2);
    // Under the grid, over the status line.
    GridPanel& artists = window->panel(u"Artists"_qs);
    // In the panel's coordinates, the line's top must be at or below the grid's bottom edge and
    // its bottom at or above the status panel's top.
    const QPoint lineTop = artistsLine->mapTo(&artists, QPoint(0, 0));
    EXPECT_GE(lineTop.y(), artists.grid()->mapTo(&artists, QPoint(0, artists.grid()->height())).y());
    EXPECT_LE(lineTop.y() + artistsLine->height(), artists.statusPanel()->mapTo(&artists, QPoint(0, 0)).y());

    window->activatePage(u"Clients"_qs);
    // summaryText(false) gives the Clients figures: Cid's 70 EUR debt and no credits. Its artist
    // upload is already there, so only the client upload is due.
    EXPECT_EQ(window->summaryText(false), u"Debts: 70.00 EUR | Credits: none | Running commissions: 1 | Uploads due: A 0, C 1"_qs);

    // Ann's payment corrected to the full price: her debt goes from the line.
    window->activatePage(u"Payment"_qs);
    GridPanel& payments = window->panel(u"Payment"_qs);
    // Ann's payment is the only one in EUR, since Bob's is in USD, so the currency column finds
    // her row.
    const int annsPayment = texts(payments, u"CURRENCY"_qs).indexOf(u"EUR"_qs);
    ASSERT_GE(annsPayment, 0);
    typeCell(payments, annsPayment, u"AMOUNT"_qs, u"100"_qs);
    post(payments);
    window->activatePage(u"Artists"_qs);
    // With Ann's debt paid, the debts part reads "none" while the other figures stay the same.
    EXPECT_EQ(artistsLine->text(), u"Debts: none | Credits: 25.00 USD | Running commissions: 1 | Uploads due: A 1, C 1"_qs);
}

TEST_F(MandatorWindowTest, StatusLineSaysWhenNoLocalAmountCouldBeComputed)
{
    const QString m = mandator(u"Foreign"_qs);
    const QString ann = artist(m, u"Ann"_qs);
    // The payment is inserted without a local amount and in USD, so saving it needs a currency
    // conversion.
    const QString paid = add(u"insert into PAYMENT (ID, ARTIST_ID, DATE, AMOUNT, CURRENCY) "
                             "values (?, ?, '2025-02-01 00:00:00', 10, 'USD')"_qs,
                             {ann});
    TMandatorForm* window = open(m);
    ASSERT_NE(window, nullptr);
    window->activatePage(u"Payment"_qs);
    GridPanel& payments = window->panel(u"Payment"_qs);
    // No key for the rate service: the amount cannot be converted.
    typeCell(payments, 0, u"AMOUNT"_qs, u"12"_qs);
    post(payments);
    ASSERT_EQ(payments.dataSet()->state(), DataSetState::Browse);
    // The post succeeds anyway, and the local amount stays NULL instead of being set to a guessed
    // figure.
    EXPECT_TRUE(scalar(u"select AMOUNT_LOCAL from PAYMENT where ID = ?"_qs, {paid}).isNull());
    EXPECT_EQ(window->paymentNote(), u"Saved without a local amount: no CurrencyLayer key is set to convert USD "
                                     "(CURRENCY_LAYER_API_KEY in the settings)."_qs);
    auto* note = window->findChild<QLabel*>(u"sbPaymentNote"_qs);
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->isVisible());
    // The note is shown inside the Payment grid's status panel.
    EXPECT_EQ(payments.statusPanel(), note->parentWidget());

    // Back in the local currency the figure is there again and the note goes.
    typeCell(payments, 0, u"CURRENCY"_qs, u"EUR"_qs);
    post(payments);
    EXPECT_EQ(scalar(u"select AMOUNT_LOCAL from PAYMENT where ID = ?"_qs, {paid}).toDouble(), 12.0);
    EXPECT_EQ(window->paymentNote(), QString());
}

TEST_F(MandatorWindowTest, StatisticsListIsRegisteredAnewNeverDeletedAndAnUnansweredStatisticBeeps)
{
    // No plug-in files: opening the window empties the list.
    QTemporaryDir programFolder;
    // While this object lives, plug-ins are looked for in the empty temporary folder, so no
    // statistic is registered.
    ScopedPluginFolder plugins(programFolder.path());
    const QString gone = add(u"insert into STATISTICS (ID, PLUGIN, NO, NAME) values (?, 'Gone', 1, 'Old')"_qs, {});
    const QString m = mandator(u"Stats"_qs);
    TMandatorForm* window = open(m);
    ASSERT_NE(window, nullptr);
    // The statistic inserted before the window opened is gone, because opening re-registered the
    // list from the plug-in files.
    EXPECT_EQ(scalar(u"select count(*) from STATISTICS where ID = ?"_qs, {gone}).toInt(), 0);

    const QString stat = add(u"insert into STATISTICS (ID, PLUGIN, NO, NAME) values (?, 'Checks', 1, 'Folders')"_qs, {});
    window->activatePage(u"Statistics"_qs);
    GridPanel& statistics = window->panel(u"Statistics"_qs);
    // F5 reads the grid anew so the row added after opening shows up.
    QTest::keyClick(statistics.grid(), Qt::Key_F5);
    const int row = rowOf(statistics, stat);
    ASSERT_GE(row, 0);
    clickCell(statistics, row, u"NAME"_qs);
    {
        ModalAnswerer answers;
        answers.click(QMessageBox::Ok);
        // Ctrl+Delete on a statistic is refused with a critical message, and the next check
        // confirms the row stays in the database.
        QTest::keyClick(statistics.grid(), Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(answers.texts(), QStringList{u"Delete not possible"_qs});
        EXPECT_EQ(answers.seen.value(0).icon, QMessageBox::Critical);
    }
    EXPECT_EQ(scalar(u"select count(*) from STATISTICS where ID = ?"_qs, {stat}).toInt(), 1);
    {
        // No plug-in answers for this statistic: a beep, nothing opens.
        FakeDialogs dialogs;
        // The window count is taken before the click so the test can check that no window was
        // added.
        const qsizetype windows = main->dataWindows().size();
        QTest::mouseClick(statistics.openButton(), Qt::LeftButton);
        EXPECT_EQ(dialogs.beeps, 1);
        EXPECT_TRUE(dialogs.errors.isEmpty() && dialogs.warnings.isEmpty());
        EXPECT_EQ(main->dataWindows().size(), windows);
    }
    // The row was added outside the plug-ins and is removed here by hand.
    ExecSql(db(), u"delete from STATISTICS where ID = ?"_qs, {stat});
}

TEST_F(MandatorWindowTest, DeletingAnArtistTakesItsBooksInOneStep)
{
    const QString m = mandator(u"Deletes"_qs);
    const QString ann = artist(m, u"Ann"_qs);
    const QString bob = artist(m, u"Bob"_qs);
    commission(ann, u"Portrait"_qs);
    payment(ann, u"2025-02-01 00:00:00"_qs, 10, u"EUR"_qs);
    TMandatorForm* window = open(m);
    ASSERT_NE(window, nullptr);
    GridPanel& artists = window->panel(u"Artists"_qs);
    const auto count = [&](const QString& table) {
        return scalar(u"select count(*) from %1 where ARTIST_ID = ?"_qs.arg(table), {ann}).toInt();
    };

    // A cascade that fails on the way leaves every row in place.
    ExecSql(db(), u"create trigger test_no_payment_delete before delete on PAYMENT "
                  "begin select raise(abort, 'payments are kept'); end"_qs);
    clickCell(artists, rowOf(artists, ann), u"NAME"_qs);
    {
        ModalAnswerer answers;
        // Yes confirms the delete, and OK closes the error message, whose text must carry the
        // trigger's message.
        answers.click(QMessageBox::Yes).click(QMessageBox::Ok);
        QTest::keyClick(artists.grid(), Qt::Key_Delete, Qt::ControlModifier);
        ASSERT_EQ(answers.seen.size(), 2);
        EXPECT_TRUE(answers.seen[1].text.contains(u"payments are kept"_qs)) << answers.seen[1].text.toStdString();
    }
    ExecSql(db(), u"drop trigger test_no_payment_delete"_qs);
    EXPECT_EQ(scalar(u"select count(*) from ARTIST where ID = ?"_qs, {ann}).toInt(), 1);
    EXPECT_EQ(count(u"COMMISSION"_qs), 1);
    EXPECT_EQ(count(u"PAYMENT"_qs), 1);
    // After the failed delete, the data set keeps no row marked as deleted.
    EXPECT_TRUE(artists.dataSet()->deletedRows().isEmpty());

    // No keeps everything; Yes takes the artist with its commission and payment.
    {
        ModalAnswerer answers;
        answers.click(QMessageBox::No);
        QTest::keyClick(artists.grid(), Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(answers.texts(), QStringList{u"Do you really want to delete this line and all data connected to it?"_qs});
    }
    EXPECT_EQ(scalar(u"select count(*) from ARTIST where ID = ?"_qs, {ann}).toInt(), 1);
    {
        ModalAnswerer answers;
        answers.click(QMessageBox::Yes);
        QTest::keyClick(artists.grid(), Qt::Key_Delete, Qt::ControlModifier);
    }
    EXPECT_EQ(scalar(u"select count(*) from ARTIST where ID = ?"_qs, {ann}).toInt(), 0);
    EXPECT_EQ(count(u"COMMISSION"_qs), 0);
    EXPECT_EQ(count(u"PAYMENT"_qs), 0);
    // The row stays struck out, on the next row, and cannot be edited.
    EXPECT_EQ(artists.dataSet()->fieldValue(u"ID"_qs).toString(), bob);
    const int annRow = rowOf(artists, ann);
    ASSERT_GE(annRow, 0);
    clickCell(artists, annRow, u"NAME"_qs);
    // Typing a letter on the deleted row must start no edit and open no cell editor.
    QTest::keyClick(artists.grid(), Qt::Key_G);
    EXPECT_EQ(artists.dataSet()->state(), DataSetState::Browse);
    EXPECT_EQ(cellEditor(artists), nullptr);
    EXPECT_EQ(text(artists, annRow, u"NAME"_qs), u"Ann"_qs);
}

TEST_F(MandatorWindowTest, GoBackShowsTheDatabaseWindowOnThisMandator)
{
    const QString first = mandator(u"AAA first"_qs);
    const QString second = mandator(u"ZZZ second"_qs);
    auto* database = main->OpenDatabaseForm();
    ASSERT_NE(database, nullptr);
    QTest::keyClick(database->panel(u"Mandator"_qs).grid(), Qt::Key_F5); // shows the mandators added above
    TMandatorForm* window = open(second);
    ASSERT_NE(window, nullptr);
    // The Database window is moved to another tab and another mandator, so the Go back click has
    // to change both.
    database->activatePage(u"Config"_qs);
    database->panel(u"Mandator"_qs).dataSet()->locate(u"ID"_qs, first);

    QTest::mouseClick(window->findChild<QPushButton*>(u"GoBackBtn"_qs), Qt::LeftButton);
    // The short wait lets the activation queued by the click run before the checks.
    QTest::qWait(20);
    EXPECT_EQ(main->mdiArea()->activeSubWindow()->widget(), static_cast<QWidget*>(database));
    EXPECT_EQ(database->pageControl()->currentWidget()->objectName(), u"tsMandator"_qs);
    EXPECT_EQ(database->panel(u"Mandator"_qs).dataSet()->fieldValue(u"ID"_qs).toString(), second);

    // Without a Database window, "<" opens one, again on this mandator.
    qobject_cast<QMdiSubWindow*>(database->parentWidget())->close();
    QTest::qWait(20);
    ASSERT_EQ(main->databaseForm(), nullptr);
    QTest::mouseClick(window->findChild<QPushButton*>(u"GoBackBtn"_qs), Qt::LeftButton);
    QTest::qWait(20);
    ASSERT_NE(main->databaseForm(), nullptr);
    EXPECT_EQ(main->databaseForm()->panel(u"Mandator"_qs).dataSet()->fieldValue(u"ID"_qs).toString(), second);
}

TEST_F(MandatorWindowTest, DoubleClickInTheDatabaseWindowOpensTheMandatorOnce)
{
    const QString m = mandator(u"Double-clicked"_qs);
    artist(m, u"Client"_qs, false);
    auto* database = qobject_cast<DatabaseForm*>(main->OpenDatabaseForm());
    ASSERT_NE(database, nullptr);
    GridPanel& mandators = database->panel(u"Mandator"_qs);
    QTest::keyClick(mandators.grid(), Qt::Key_F5); // shows the mandator added above
    const int row = rowOf(mandators, m);
    ASSERT_GE(row, 0);
    doubleClickCell(mandators, row, u"NAME"_qs);
    // FindForm locates the open window by the mandator's id.
    auto* window = qobject_cast<TMandatorForm*>(main->FindForm(QUuid::fromString(m), QString()));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->MandatorId, QUuid::fromString(m));
    EXPECT_EQ(main->mdiArea()->activeSubWindow()->widget(), window);
    // This mandator has only a client, so the window starts on Clients.
    EXPECT_EQ(currentTab(window), u"tsClients"_qs);

    // Again: the same window comes to the front.
    main->RestoreMdiChild(database);
    // The Open button on the same mandator row brings the existing window to the front instead of
    // opening a second one.
    QTest::mouseClick(mandators.openButton(), Qt::LeftButton);
    QTest::qWait(20);
    EXPECT_EQ(main->mdiArea()->activeSubWindow()->widget(), window);
    int mandatorWindows = 0;
    for (DataWindow* w : main->dataWindows())
        mandatorWindows += qobject_cast<TMandatorForm*>(w) ? 1 : 0;
    EXPECT_EQ(mandatorWindows, 1);
}

TEST_F(MandatorWindowTest, DeletingTheMandatorClosesItsWindow)
{
    const QString m = mandator(u"Short-lived"_qs);
    const QString other = mandator(u"Staying"_qs);
    artist(m, u"Ann"_qs);
    auto* database = qobject_cast<DatabaseForm*>(main->OpenDatabaseForm());
    ASSERT_NE(database, nullptr);
    GridPanel& mandators = database->panel(u"Mandator"_qs);
    QTest::keyClick(mandators.grid(), Qt::Key_F5); // shows the mandators added above
    // QPointer turns null once its window is deleted, which is how the test sees that only the
    // deleted mandator's window was closed.
    QPointer<TMandatorForm> doomed(open(m));
    QPointer<TMandatorForm> kept(open(other));
    ASSERT_TRUE(doomed && kept);

    main->RestoreMdiChild(database);
    clickCell(mandators, rowOf(mandators, m), u"NAME"_qs);
    {
        ModalAnswerer answers;
        answers.click(QMessageBox::Yes);
        QTest::keyClick(mandators.grid(), Qt::Key_Delete, Qt::ControlModifier);
        // The wait gives the window's deferred close time to finish inside the answerer's scope.
        QTest::qWait(50);
    }
    EXPECT_FALSE(doomed);
    EXPECT_TRUE(kept);
    // The mandator's artists are deleted along with it.
    EXPECT_EQ(scalar(u"select count(*) from ARTIST where MANDATOR_ID = ?"_qs, {m}).toInt(), 0);
}

namespace {

// Stands in for the Artist/Client window: records which record it was opened for.
class ArtistStandIn : public DataWindow {
public:
    // Keeps the id in the text form GuidToSql gives, so showsRecord can compare it directly with a
    // record id.
    ArtistStandIn(WindowHost& host, const QUuid& id)
        : DataWindow(host, u"ArtistForm"_qs, WindowStyle{}), m_id(GuidToSql(id))
    {
        setWindowTitle(u"Artist"_qs);
    }
    void Init() override {}
    // Answers only for kind ARTIST and the id given at construction; every other record is
    // refused.
    bool showsRecord(const QString& kind, const QString& id) const override { return kind == u"ARTIST" && id == m_id; }

private:
    QString m_id;
};

} // namespace

TEST_F(MandatorWindowTest, RowsOpenTheirRecordWindows)
{
    const QString m = mandator(u"Opening"_qs);
    const QString ann = artist(m, u"Ann"_qs);
    const QString client = artist(m, u"Carl"_qs, false);
    const QString portrait = commission(ann, u"Portrait"_qs);
    const QString gone = commission(ann, u"Gone"_qs);
    // ARTIST records now open an ArtistStandIn; the registration is reset to nullptr once the
    // artist and client cases are done.
    registerRecordWindow(u"ARTIST"_qs, [](WindowHost& host, const QUuid& id) -> DataWindow* {
        return new ArtistStandIn(host, id);
    });
    TMandatorForm* window = open(m);
    ASSERT_NE(window, nullptr);

    // An artist by double-click, a client by Enter in the search box and by
    // its "Open" button: each opens its own record.
    GridPanel& artists = window->panel(u"Artists"_qs);
    doubleClickCell(artists, 0, u"NAME"_qs);
    EXPECT_NE(main->FindForm(QUuid::fromString(ann), QString()), nullptr);
    main->RestoreMdiChild(window);
    window->activatePage(u"Clients"_qs);
    window->searchEdit()->setFocus();
    // Return in the search box opens the current row of the active grid, here the only client,
    // Carl.
    QTest::keyClick(window->searchEdit(), Qt::Key_Return);
    auto* clientWindow = main->FindForm(QUuid::fromString(client), QString());
    EXPECT_NE(clientWindow, nullptr);
    // The client window is closed so the Open button below has to open it again rather than find
    // it.
    qobject_cast<QMdiSubWindow*>(clientWindow->parentWidget())->close();
    QTest::qWait(20);
    QTest::mouseClick(window->panel(u"Clients"_qs).openButton(), Qt::LeftButton);
    EXPECT_NE(main->FindForm(QUuid::fromString(client), QString()), nullptr);
    registerRecordWindow(u"ARTIST"_qs, nullptr);

    // A commission opens its Commission window.
    main->RestoreMdiChild(window);
    window->activatePage(u"Commissions"_qs);
    GridPanel& commissions = window->panel(u"Commissions"_qs);
    {
        ModalAnswerer answers;
        doubleClickCell(commissions, rowOf(commissions, portrait), u"PROJECT_NAME"_qs);
        EXPECT_TRUE(answers.seen.isEmpty()) << answers.texts().join(u'|').toStdString();
    }
    DataWindow* commissionWindow = main->FindForm(QUuid::fromString(portrait), QString());
    ASSERT_NE(commissionWindow, nullptr);
    // The caption combines the commission's project name and its artist's name.
    EXPECT_EQ(commissionWindow->caption(), u"Commission Portrait by Ann"_qs);
    main->RestoreMdiChild(window);
    // A commission deleted in another window opens nothing, and nothing is said.
    ExecSql(db(), u"delete from COMMISSION where ID = ?"_qs, {gone});
    const int windows = int(main->dataWindows().size());
    {
        ModalAnswerer answers;
        doubleClickCell(commissions, rowOf(commissions, gone), u"PROJECT_NAME"_qs);
        EXPECT_TRUE(answers.seen.isEmpty()) << answers.texts().join(u'|').toStdString();
    }
    EXPECT_EQ(int(main->dataWindows().size()), windows);
}

TEST_F(MandatorWindowTest, EscapeAndClosingKeepTypedNames)
{
    const QString m = mandator(u"Closing"_qs);
    TMandatorForm* window = open(m);
    ASSERT_NE(window, nullptr);
    GridPanel& artists = window->panel(u"Artists"_qs);
    artists.grid()->setFocus();
    QTest::keyClick(artists.grid(), Qt::Key_Insert);
    QTest::keyClick(artists.grid(), Qt::Key_F2);
    QLineEdit* editor = cellEditor(artists);
    ASSERT_TRUE(editor);
    // The name typed here makes the row worth keeping, which is why Escape below must not close
    // the window.
    QTest::keyClicks(editor, u"Pending"_qs);
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_EQ(artists.dataSet()->state(), DataSetState::Insert);

    // Escape with a row in insert state does not close the window.
    QPointer<TMandatorForm> alive(window);
    QTest::keyClick(window->searchEdit(), Qt::Key_Escape);
    QTest::qWait(50);
    ASSERT_TRUE(alive);

    // Closing saves the new row, since it has a name.
    artists.dataSet()->setFieldByUser(artists.dataSet()->fieldIndex(u"NAME"_qs), u" Pending "_qs);
    ASSERT_TRUE(artists.dataSet()->isEditing());
    qobject_cast<QMdiSubWindow*>(window->parentWidget())->close();
    QTest::qWait(50);
    EXPECT_FALSE(alive);
    EXPECT_EQ(scalar(u"select NAME from ARTIST where MANDATOR_ID = ?"_qs, {m}).toString(), u"Pending"_qs);

    // Nothing pending: Escape closes.
    window = open(m);
    ASSERT_NE(window, nullptr);
    alive = window;
    window->panel(u"Artists"_qs).grid()->setFocus();
    // With no pending row, Escape on the grid closes the window, and QPointer turning null shows
    // it is gone.
    QTest::keyClick(window->panel(u"Artists"_qs).grid(), Qt::Key_Escape);
    QTest::qWait(50);
    EXPECT_FALSE(alive);
}
