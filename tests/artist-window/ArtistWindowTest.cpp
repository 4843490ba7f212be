/*
 * Drives the artist window (TArtistForm) inside the running program set up by ProgramFixture. Each
 * test creates mandators, artists, commissions, events, payments and communication rows with the
 * fixture helpers, then opens the window directly or by descending from other windows. GridActions
 * helpers click, type, post and read grid cells like a user would, and scalar and GetTable check
 * what reached the database. ModalAnswerer scripts the answers to message boxes, while the
 * fixture-wide unexpected answerer closes any dialog a test did not script; TearDown then reports
 * those dialogs.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "app/MainForm.h"
#include "app/Watermark.h"
#include "app/WindowFactory.h"
#include "db/ConnHelper.h"
#include "tests/support/GridActions.h"
#include "tests/support/ProgramFixture.h"
#include "windows/ArtistForm.h"
#include "windows/CommissionForm.h"
#include "windows/DataGrid.h"
#include "windows/DatabaseForm.h"
#include "windows/LinkOpener.h"
#include "windows/MandatorForm.h"
#include "windows/core/DataSet.h"
#include "windows/core/DataSetModel.h"

using namespace kestrum;
using namespace kestrum::test;

namespace {

// Texts that the scripted ModalAnswerer is expected to capture when a currency or an event state
// is refused.
const QString kCurrencyMessage = u"Invalid currency code. Please enter a valid 3-character code, e.g. USD."_qs;
const QString kEventMessage = u"Invalid event type. Please pick one from the list."_qs;

class ArtistWindowTest : public ProgramFixture {
protected:
    // ASSERT_NO_FATAL_FAILURE stops SetUp when the program fails to start. EUR becomes the local
    // currency, so EUR payments get a local amount equal to their amount.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startProgram());
        unprotect();
        setConfig(u"LOCAL_CURRENCY"_qs, u"EUR"_qs);
    }
    void TearDown() override
    {
        // The base TearDown runs first; then any unscripted dialogs seen during the test are
        // reported.
        ProgramFixture::TearDown();
        expectNoUnscriptedDialogs(unexpected);
    }

    void quote(const QString& eventId, double amount)
    {
        // The quote is number 1, in EUR, with a local amount equal to its amount.
        add(u"insert into QUOTE (ID, EVENT_ID, NO, AMOUNT, CURRENCY, AMOUNT_LOCAL) values (?, ?, 1, ?, 'EUR', ?)"_qs,
            {eventId, amount, amount});
    }
    QString payment(const QString& artistId, const QString& date, double amount, const QString& currency)
    {
        // The payment's local amount is its amount and it is unverified; the helper returns the
        // new ID.
        return add(u"insert into PAYMENT (ID, ARTIST_ID, DATE, AMOUNT, CURRENCY, AMOUNT_LOCAL, AMOUNT_VERIFIED) "
                   "values (?, ?, ?, ?, ?, ?, 0)"_qs,
                   {artistId, date, amount, currency, amount});
    }

    TArtistForm* open(const QString& artistId) { return openRecord<TArtistForm>(u"ARTIST"_qs, artistId); }

    // Insert in the grid: a new row at the end.
    static void insertRow(GridPanel& page)
    {
        // The grid needs focus for the Insert key to reach it; the dataset must then be in Insert
        // state.
        page.grid()->setFocus();
        QTest::keyClick(page.grid(), Qt::Key_Insert);
        ASSERT_EQ(page.dataSet()->state(), DataSetState::Insert);
    }

    ModalAnswerer unexpected; // closes any dialog a test did not script
};

} // namespace

TEST_F(ArtistWindowTest, TabsGridsButtonsAndTitlesAreAsDesigned)
{
    const QString m = mandator(u"Studio & Sons"_qs);
    const QString client = artist(m, u"Tom & Sara"_qs, false);
    TArtistForm* window = open(client);
    ASSERT_NE(window, nullptr);
    // A record whose artist flag is false gets a "Client" title, and the title panel repeats the
    // window title.
    EXPECT_EQ(window->windowTitle(), u"Client Tom & Sara for Studio & Sons"_qs);
    EXPECT_EQ(window->findChild<QLabel*>(u"TitlePanel"_qs)->text(), u"Client Tom & Sara for Studio & Sons"_qs);
    EXPECT_FALSE(window->IsArtist);
    EXPECT_EQ(window->ArtistName, u"Tom & Sara"_qs);
    EXPECT_EQ(window->findChild<QPushButton*>(u"GoBackBtn"_qs)->toolTip(), u"Go back to Mandator"_qs);
    EXPECT_EQ(window->searchTimer()->interval(), 100);
    EXPECT_EQ(window->findChild<QWidget*>(u"HeadPanel"_qs)->palette().color(QPalette::Window), QColor(143, 188, 143));
    EXPECT_EQ(currentTab(window), u"tsCommissions"_qs);

    struct Grid {
        QString name, tab, caption, dataSet, grid, navigator;
        QStringList columns;
        QStringList statusButtons;
    };
    // Per tab, in tab order: object names, the grid's field order and the status panel's buttons
    // in creation order; Payment and ArtistEvent have no Open button.
    const Grid grids[] = {
        {u"Commission"_qs, u"tsCommissions"_qs, u"Commissions"_qs, u"ttCommission"_qs, u"dbgCommission"_qs,
         u"navCommission"_qs,
         {u"NAME"_qs, u"START_DATE"_qs, u"END_DATE"_qs, u"ART_STATUS"_qs, u"PAY_STATUS"_qs, u"UPLOAD_C"_qs,
          u"UPLOAD_A"_qs, u"AMOUNT_LOCAL"_qs},
         {u"csvCommission"_qs, u"openCommission"_qs, u"refreshCommission"_qs}},
        {u"Payment"_qs, u"tsPayment"_qs, u"Payments"_qs, u"ttPayment"_qs, u"dbgPayment"_qs, u"navPayment"_qs,
         {u"DATE"_qs, u"AMOUNT"_qs, u"CURRENCY"_qs, u"AMOUNT_LOCAL"_qs, u"AMOUNT_VERIFIED"_qs, u"PAYPROV"_qs,
          u"ANNOTATION"_qs},
         {u"csvPayment"_qs, u"refreshPayment"_qs}},
        {u"ArtistEvent"_qs, u"tsArtistEvent"_qs, u"Events"_qs, u"ttArtistEvent"_qs, u"dbgArtistEvent"_qs,
         u"navArtistEvent"_qs, {u"DATE"_qs, u"STATE"_qs, u"ANNOTATION"_qs}, {u"csvArtistEvent"_qs, u"refreshEvent"_qs}},
        {u"Communication"_qs, u"tsCommunication"_qs, u"Communication"_qs, u"ttCommunication"_qs,
         u"dbgCommunication"_qs, u"navCommunication"_qs, {u"CHANNEL"_qs, u"ADDRESS"_qs, u"ANNOTATION"_qs},
         {u"csvCommunication"_qs, u"openCommunication"_qs, u"refreshCommunication"_qs}},
    };
    QTabWidget* tabs = window->pageControl();
    ASSERT_EQ(tabs->count(), 4);
    // The index i is both the position in grids and the tab index.
    for (int i = 0; i < 4; ++i) {
        const Grid& g = grids[i];
        SCOPED_TRACE(g.name.toStdString());
        GridPanel& page = window->panel(g.name);
        EXPECT_EQ(tabs->widget(i)->objectName(), g.tab);
        EXPECT_EQ(tabs->tabText(i), g.caption);
        EXPECT_EQ(page.dataSet()->objectName(), g.dataSet);
        EXPECT_EQ(page.grid()->objectName(), g.grid);
        EXPECT_EQ(page.navigator()->objectName(), g.navigator);
        EXPECT_EQ(fields(page), g.columns);
        QStringList buttons;
        for (QPushButton* b : page.statusPanel()->findChildren<QPushButton*>())
            buttons << b->objectName();
        EXPECT_EQ(buttons, g.statusButtons);
    }
    // The event states are a fixed list of 25 drop-down rows; the channels come from the settings.
    const GridColumn& state = window->panel(u"ArtistEvent"_qs).model()->columns().at(1);
    EXPECT_EQ(state.pickList.first(), u"annot"_qs);
    EXPECT_EQ(state.pickList.last(), u"deceased"_qs);
    EXPECT_EQ(state.dropDownRows, 25);
    window->activatePage(u"Communication"_qs);
    const GridColumn& channels = window->panel(u"Communication"_qs).model()->columns().at(0);
    // The channel drop-down list comes from the settings and must contain this entry.
    EXPECT_TRUE(channels.pickList.contains(u"toyhou.se"_qs)) << channels.pickList.join(u';').toStdString();
    EXPECT_EQ(channels.dropDownRows, 15);

    const QString ann = artist(m, u"Ann"_qs, true);
    TArtistForm* artistWindow = open(ann);
    ASSERT_NE(artistWindow, nullptr);
    EXPECT_EQ(artistWindow->windowTitle(), u"Artist Ann for Studio & Sons"_qs);
    EXPECT_TRUE(artistWindow->IsArtist);
}

TEST_F(ArtistWindowTest, GridsStartOnTheirLastOrFirstRowInTheirDefaultOrder)
{
    const QString m = mandator(u"Orders"_qs);
    const QString ann = artist(m, u"Ann"_qs);
    // The commission without any event has no start date: it comes last.
    const QString undated = commission(ann, u"Undated"_qs);
    event(commission(ann, u"Later"_qs), u"2025-06-01 00:00:00"_qs, u"c aw sk"_qs);
    event(commission(ann, u"Earlier"_qs), u"2025-02-01 00:00:00"_qs, u"c aw sk"_qs);
    payment(ann, u"2025-03-01 00:00:00"_qs, 1, u"EUR"_qs);
    payment(ann, u"2025-01-01 00:00:00"_qs, 2, u"EUR"_qs);
    // Birthdays and deaths far in the past frame the other events; a recent
    // death is just an event among the others.
    const int year = QDate::currentDate().year();
    // For example, day(2000, "03-01") gives "2000-03-01 00:00:00".
    const auto day = [](int y, const char* monthDay) { return u"%1-%2 00:00:00"_qs.arg(y).arg(QLatin1StringView(monthDay)); };
    artistEvent(ann, day(year - 150, "03-01"), u"deceased"_qs);
    artistEvent(ann, day(year - 2, "05-01"), u"start coop"_qs);
    artistEvent(ann, day(year - 180, "07-01"), u"born"_qs);
    artistEvent(ann, day(year - 1, "01-01"), u"deceased"_qs);
    artistEvent(ann, day(year - 3, "01-01"), u"annot"_qs);
    communication(ann, u"website"_qs, u"https://ann.example"_qs);
    communication(ann, u"e-mail"_qs, u"mailto:ann@example.org"_qs);

    TArtistForm* window = open(ann);
    ASSERT_NE(window, nullptr);
    GridPanel& commissions = window->panel(u"Commission"_qs);
    EXPECT_EQ(texts(commissions, u"NAME"_qs), (QStringList{u"Earlier"_qs, u"Later"_qs, u"Undated"_qs}));
    // The commission grid opens on its last row, the undated one.
    EXPECT_EQ(currentId(commissions), undated);
    // The first click on START_DATE keeps that order, the second puts the undated one first.
    const auto clickTitle = [](GridPanel& page, const QString& field) {
        QHeaderView* header = page.grid()->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(columnOf(page, field)) + 5, 5));
        QTest::qWait(20);
    };
    clickTitle(commissions, u"START_DATE"_qs);
    EXPECT_EQ(texts(commissions, u"NAME"_qs), (QStringList{u"Earlier"_qs, u"Later"_qs, u"Undated"_qs}));
    clickTitle(commissions, u"START_DATE"_qs);
    // The second click reverses the order, and the undated commission moves to the top.
    EXPECT_EQ(texts(commissions, u"NAME"_qs), (QStringList{u"Undated"_qs, u"Later"_qs, u"Earlier"_qs}));

    window->activatePage(u"Payment"_qs);
    GridPanel& payments = window->panel(u"Payment"_qs);
    // Payments run oldest first (the January payment of 2, then March's 1), and the grid opens on
    // its last row.
    EXPECT_EQ(texts(payments, u"AMOUNT"_qs), (QStringList{u"2"_qs, u"1"_qs}));
    EXPECT_EQ(payments.dataSet()->currentRow(), 1);

    window->activatePage(u"ArtistEvent"_qs);
    GridPanel& events = window->panel(u"ArtistEvent"_qs);
    // By default "born" comes first and the deceased event 150 years back comes last, with the
    // others in date order between them, the deceased event from last year included; the grid
    // opens on row 0.
    EXPECT_EQ(texts(events, u"STATE"_qs), (QStringList{u"born"_qs, u"annot"_qs, u"start coop"_qs, u"deceased"_qs,
                                                       u"deceased"_qs}));
    // The grid shows only the date part, so the first 10 characters are compared.
    EXPECT_EQ(texts(events, u"DATE"_qs).last(), day(year - 150, "03-01").left(10));
    EXPECT_EQ(events.dataSet()->currentRow(), 0);
    // A title click orders by that column alone.
    clickTitle(events, u"DATE"_qs);
    // Ordered by DATE alone, the old deceased event moves up to second place.
    EXPECT_EQ(texts(events, u"STATE"_qs), (QStringList{u"born"_qs, u"deceased"_qs, u"annot"_qs, u"start coop"_qs,
                                                       u"deceased"_qs}));

    window->activatePage(u"Communication"_qs);
    GridPanel& channels = window->panel(u"Communication"_qs);
    // Communication rows run by channel name, and the grid opens on the first.
    EXPECT_EQ(texts(channels, u"CHANNEL"_qs), (QStringList{u"e-mail"_qs, u"website"_qs}));
    EXPECT_EQ(channels.dataSet()->currentRow(), 0);
}

TEST_F(ArtistWindowTest, DescendFromTheDatabaseWindowAndGoBackUpWithTheRowSelected)
{
    const QString m = mandator(u"Descent"_qs);
    artist(m, u"Aaron"_qs);
    const QString zoe = artist(m, u"Zoe"_qs);
    const QString carl = artist(m, u"Carl"_qs, false);
    auto* database = qobject_cast<DatabaseForm*>(main->OpenDatabaseForm());
    ASSERT_NE(database, nullptr);
    GridPanel& mandators = database->panel(u"Mandator"_qs);
    // F5 refreshes the mandator grid so that the mandator created in this test appears.
    QTest::keyClick(mandators.grid(), Qt::Key_F5); // shows the mandator added above
    doubleClickCell(mandators, rowOf(mandators, m), u"NAME"_qs);
    auto* mandatorWindow = qobject_cast<TMandatorForm*>(activeWindow());
    ASSERT_NE(mandatorWindow, nullptr);

    GridPanel& artists = mandatorWindow->panel(u"Artists"_qs);
    doubleClickCell(artists, rowOf(artists, zoe), u"NAME"_qs);
    auto* zoeWindow = qobject_cast<TArtistForm*>(activeWindow());
    ASSERT_NE(zoeWindow, nullptr);
    EXPECT_EQ(zoeWindow->ArtistId, QUuid::fromString(zoe));

    // Back up: the Mandator window, on the Artists tab, on Zoe, although the
    // user had moved to the first artist and to the Clients tab meanwhile.
    artists.dataSet()->first();
    mandatorWindow->activatePage(u"Clients"_qs);
    goBack(zoeWindow);
    EXPECT_EQ(activeWindow(), static_cast<QWidget*>(mandatorWindow));
    EXPECT_EQ(currentTab(mandatorWindow), u"tsArtists"_qs);
    EXPECT_EQ(currentId(artists), zoe);

    // A client goes back to the Clients tab; opened with Enter from the search box.
    mandatorWindow->activatePage(u"Clients"_qs);
    search(mandatorWindow, u"Carl"_qs);
    // Enter in the search box opens the first matching client.
    QTest::keyClick(mandatorWindow->searchEdit(), Qt::Key_Return);
    QTest::qWait(20);
    auto* carlWindow = qobject_cast<TArtistForm*>(activeWindow());
    ASSERT_NE(carlWindow, nullptr);
    EXPECT_EQ(carlWindow->ArtistId, QUuid::fromString(carl));
    mandatorWindow->activatePage(u"Artists"_qs);
    goBack(carlWindow);
    EXPECT_EQ(currentTab(mandatorWindow), u"tsClients"_qs);
    EXPECT_EQ(currentId(mandatorWindow->panel(u"Clients"_qs)), carl);

    // Without a Mandator window "<" opens one, on the artist.
    qobject_cast<QMdiSubWindow*>(mandatorWindow->parentWidget())->close();
    QTest::qWait(20);
    goBack(zoeWindow);
    auto* reopened = qobject_cast<TMandatorForm*>(activeWindow());
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->MandatorId, QUuid::fromString(m));
    EXPECT_EQ(currentId(reopened->panel(u"Artists"_qs)), zoe);

    // Opening the same artist again brings its window forward; there is one.
    const int windows = int(main->dataWindows().size());
    // Opening an artist that already has a window returns that window and adds none.
    EXPECT_EQ(main->OpenDbObject(u"ARTIST"_qs, QUuid::fromString(zoe)), zoeWindow);
    EXPECT_EQ(int(main->dataWindows().size()), windows);
}

TEST_F(ArtistWindowTest, WorkEnteredHereShowsInTheMandatorWindowOnReturn)
{
    const QString m = mandator(u"Live totals"_qs);
    auto* mandatorWindow = qobject_cast<TMandatorForm*>(main->OpenDbObject(u"MANDATOR"_qs, QUuid::fromString(m)));
    ASSERT_NE(mandatorWindow, nullptr);
    QTest::qWait(20);

    // A new artist and a new client, typed into the Mandator window.
    const auto newPerson = [&](const QString& grid, const QString& name) {
        mandatorWindow->activatePage(grid);
        GridPanel& page = mandatorWindow->panel(grid);
        insertRow(page);
        typeCurrent(page, u"NAME"_qs, name);
        post(page);
        EXPECT_EQ(page.dataSet()->state(), DataSetState::Browse);
        return scalar(u"select ID from ARTIST where MANDATOR_ID = ? and NAME = ?"_qs, {m, name}).toString();
    };
    const QString ann = newPerson(u"Artists"_qs, u"Ann"_qs);
    const QString carla = newPerson(u"Clients"_qs, u"Carla"_qs);
    ASSERT_FALSE(ann.isEmpty());
    ASSERT_FALSE(carla.isEmpty());
    // One running commission quoted at 100 EUR.
    const QString portrait = commission(ann, u"Portrait"_qs);
    quote(event(portrait, u"2025-01-10 00:00:00"_qs, u"quote"_qs), 100);
    event(portrait, u"2025-01-12 00:00:00"_qs, u"c aw sk"_qs);
    mandatorWindow->activatePage(u"Artists"_qs);
    GridPanel& artists = mandatorWindow->panel(u"Artists"_qs);
    QTest::keyClick(artists.grid(), Qt::Key_F5);
    ASSERT_EQ(rowOf(artists, ann), 0);
    // One running commission out of one; the 100 EUR quote with nothing paid shows as debt.
    EXPECT_EQ(text(artists, 0, u"RUNNING"_qs), u"1/1"_qs);
    EXPECT_EQ(text(artists, 0, u"PAY_STATUS"_qs), u"DEBT 100.00 EUR"_qs);

    doubleClickCell(artists, 0, u"NAME"_qs);
    auto* window = qobject_cast<TArtistForm*>(activeWindow());
    ASSERT_NE(window, nullptr);

    // A new commission: its name trimmed, its ID and artist filled in.
    GridPanel& commissions = window->panel(u"Commission"_qs);
    insertRow(commissions);
    // Only the outer spaces are trimmed; quotes, non-ASCII letters and % are stored as typed.
    typeCurrent(commissions, u"NAME"_qs, u"  Sketch \"Ærø\" 50% "_qs);
    post(commissions);
    ASSERT_EQ(commissions.dataSet()->state(), DataSetState::Browse);
    // Excluding the portrait commission leaves only the row just posted, which must have a
    // non-null ID.
    const auto sketch = GetTable(db(), u"select ID, NAME from COMMISSION where ARTIST_ID = ? and ID <> ?"_qs,
                                 {ann, portrait});
    ASSERT_EQ(sketch->rowCount(), 1);
    EXPECT_EQ(sketch->value(0, 1).toString(), u"Sketch \"Ærø\" 50%"_qs);
    EXPECT_FALSE(QUuid::fromString(sketch->value(0, 0).toString()).isNull());

    // A payment of 40 eur, dated today, with provider and note trimmed.
    window->activatePage(u"Payment"_qs);
    GridPanel& payments = window->panel(u"Payment"_qs);
    insertRow(payments);
    typeCurrent(payments, u"AMOUNT"_qs, u"40"_qs);
    typeCurrent(payments, u"CURRENCY"_qs, u"eur"_qs);
    typeCurrent(payments, u"PAYPROV"_qs, u" PayPal "_qs);
    typeCurrent(payments, u"ANNOTATION"_qs, u" first half "_qs);
    post(payments);
    ASSERT_EQ(payments.dataSet()->state(), DataSetState::Browse);
    const auto paid = GetTable(db(), u"select DATE, AMOUNT, CURRENCY, AMOUNT_LOCAL, PAYPROV, ANNOTATION "
                                     "from PAYMENT where ARTIST_ID = ?"_qs,
                               {ann});
    ASSERT_EQ(paid->rowCount(), 1);
    // A new payment is dated today at midnight. The currency is stored in upper case, and with EUR
    // as the local currency the local amount equals the amount; the provider and the note are
    // trimmed.
    EXPECT_EQ(paid->value(0, 0).toString(), QDate::currentDate().toString(u"yyyy-MM-dd"_qs) + u" 00:00:00"_qs);
    EXPECT_EQ(paid->value(0, 1).toDouble(), 40.0);
    EXPECT_EQ(paid->value(0, 2).toString(), u"EUR"_qs);
    EXPECT_EQ(paid->value(0, 3).toDouble(), 40.0);
    EXPECT_EQ(paid->value(0, 4).toString(), u"PayPal"_qs);
    EXPECT_EQ(paid->value(0, 5).toString(), u"first half"_qs);
    EXPECT_EQ(text(payments, 0, u"AMOUNT_LOCAL"_qs), u"40.00 EUR"_qs);
    // The commissions' pay status follows the payment at once.
    window->activatePage(u"Commission"_qs);
    // The portrait commission's pay status changes as soon as the payment is posted.
    EXPECT_TRUE(text(commissions, rowOf(commissions, portrait), u"PAY_STATUS"_qs).contains(u"PART. PAID"_qs))
        << text(commissions, rowOf(commissions, portrait), u"PAY_STATUS"_qs).toStdString();

    // Back in the Mandator window, without a refresh: the new commission and the payment show.
    goBack(window);
    ASSERT_EQ(activeWindow(), static_cast<QWidget*>(mandatorWindow));
    QTest::qWait(20);
    // Without a refresh, the mandator window shows two commissions and a debt of 60: the quoted
    // 100 minus the 40 paid.
    EXPECT_EQ(text(artists, rowOf(artists, ann), u"RUNNING"_qs), u"1/2"_qs);
    EXPECT_EQ(text(artists, rowOf(artists, ann), u"PAY_STATUS"_qs), u"DEBT 60.00 EUR"_qs);
    mandatorWindow->activatePage(u"Payment"_qs);
    // The mandator's payment grid names the payer with an "(Artist)" suffix.
    EXPECT_EQ(texts(mandatorWindow->panel(u"Payment"_qs), u"ARTIST_OR_CLIENT_NAME"_qs), QStringList{u"Ann (Artist)"_qs});

    // The client's window takes its own payments.
    TArtistForm* client = open(carla);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->windowTitle(), u"Client Carla for Live totals"_qs);
    client->activatePage(u"Payment"_qs);
    // The client window's payment grid shows only that client's payments, and Carla has none.
    EXPECT_EQ(client->panel(u"Payment"_qs).dataSet()->rowCount(), 0);
}

TEST_F(ArtistWindowTest, PaymentCurrencyRuleAndLocalAmount)
{
    const QString m = mandator(u"Payments"_qs);
    const QString ann = artist(m, u"Ann"_qs);
    TArtistForm* window = open(ann);
    ASSERT_NE(window, nullptr);
    window->activatePage(u"Payment"_qs);
    GridPanel& payments = window->panel(u"Payment"_qs);

    // Fewer than three letters are refused with the message (the editor takes
    // no fourth); the new row stays in insert state with what was typed, and
    // nothing is written.
    insertRow(payments);
    typeCurrent(payments, u"AMOUNT"_qs, u"25"_qs);
    // Each refused code raises the message once; the row stays in Insert state with the typed code
    // kept, so the next code can be typed over it.
    for (const QString& code : {u"EU"_qs, u"E"_qs}) {
        typeCurrent(payments, u"CURRENCY"_qs, code);
        ModalAnswerer answers;
        answers.click(QMessageBox::Ok);
        post(payments);
        EXPECT_EQ(answers.texts(), QStringList{kCurrencyMessage}) << code.toStdString();
        EXPECT_EQ(payments.dataSet()->state(), DataSetState::Insert);
        EXPECT_EQ(payments.dataSet()->fieldValue(u"CURRENCY"_qs).toString(), code);
    }
    EXPECT_EQ(scalar(u"select count(*) from PAYMENT where ARTIST_ID = ?"_qs, {ann}).toInt(), 0);

    // usd: stored upper-case; no key for the rate service, so no local amount, and the status line says so.
    typeCurrent(payments, u"CURRENCY"_qs, u"usd"_qs);
    post(payments);
    ASSERT_EQ(payments.dataSet()->state(), DataSetState::Browse);
    const QString id = currentId(payments);
    EXPECT_EQ(scalar(u"select CURRENCY from PAYMENT where ID = ?"_qs, {id}).toString(), u"USD"_qs);
    EXPECT_TRUE(scalar(u"select AMOUNT_LOCAL from PAYMENT where ID = ?"_qs, {id}).isNull());
    EXPECT_EQ(window->paymentNote(), u"Saved without a local amount: no CurrencyLayer key is set to convert USD "
                                     "(CURRENCY_LAYER_API_KEY in the settings)."_qs);
    EXPECT_TRUE(window->findChild<QLabel*>(u"sbPaymentNote"_qs)->isVisible());

    // In the local currency the local amount is the amount, and the note goes.
    typeCurrent(payments, u"CURRENCY"_qs, u"eur"_qs);
    post(payments);
    // Switching the same row to EUR sets the local amount to the 25 typed earlier and clears the
    // note.
    EXPECT_EQ(scalar(u"select CURRENCY || ' ' || AMOUNT_LOCAL from PAYMENT where ID = ?"_qs, {id}).toString(),
              u"EUR 25.0"_qs);
    EXPECT_EQ(window->paymentNote(), QString());

    // A new row without an amount is dropped when the window closes; one with an amount is saved.
    insertRow(payments);
    // The QPointer turns null once the window is deleted; the short wait lets the close finish.
    QPointer<TArtistForm> alive(window);
    qobject_cast<QMdiSubWindow*>(window->parentWidget())->close();
    QTest::qWait(50);
    EXPECT_FALSE(alive);
    // The empty new row was dropped on close, leaving only the payment saved above.
    EXPECT_EQ(scalar(u"select count(*) from PAYMENT where ARTIST_ID = ?"_qs, {ann}).toInt(), 1);
}

TEST_F(ArtistWindowTest, EventStateFromTheListStoredInItsSpelling)
{
    const QString m = mandator(u"Events"_qs);
    const QString ann = artist(m, u"Ann"_qs);
    TArtistForm* window = open(ann);
    ASSERT_NE(window, nullptr);
    window->activatePage(u"ArtistEvent"_qs);
    GridPanel& events = window->panel(u"ArtistEvent"_qs);

    // Outside the list, or empty: refused, the row stays in insert state.
    insertRow(events);
    // A new event is dated today at midnight.
    EXPECT_EQ(events.dataSet()->fieldValue(u"DATE"_qs).toString(),
              QDate::currentDate().toString(u"yyyy-MM-dd"_qs) + u" 00:00:00"_qs);
    // A state outside the list and an empty state are both refused with the same message, and
    // nothing is stored.
    for (const QString& typed : {u"birthday"_qs, u""_qs}) {
        events.dataSet()->setFieldByUser(events.dataSet()->fieldIndex(u"STATE"_qs), typed);
        typeCurrent(events, u"ANNOTATION"_qs, u"x"_qs);
        ModalAnswerer answers;
        answers.click(QMessageBox::Ok);
        post(events);
        EXPECT_EQ(answers.texts(), QStringList{kEventMessage}) << typed.toStdString();
        EXPECT_EQ(events.dataSet()->state(), DataSetState::Insert);
    }
    EXPECT_EQ(scalar(u"select count(*) from ARTIST_EVENT where ARTIST_ID = ?"_qs, {ann}).toInt(), 0);

    // A state typed in another case is stored as the list spells it; the note is trimmed.
    struct Case {
        QString typed, stored;
    };
    const Case cases[] = {{u"Born"_qs, u"born"_qs}, {u"START COOP"_qs, u"start coop"_qs}, {u"Hiatus"_qs, u"hiatus"_qs}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // The first case reuses the row left in Insert state by the refused entries; the later
        // cases insert a new row.
        if (!events.dataSet()->isEditing())
            insertRow(events);
        // Set as the grid's editor would, whatever the drop-down makes of the typing.
        events.dataSet()->setFieldByUser(events.dataSet()->fieldIndex(u"STATE"_qs), c.typed);
        events.dataSet()->setFieldByUser(events.dataSet()->fieldIndex(u"ANNOTATION"_qs), u"  note  "_qs);
        post(events);
        ASSERT_EQ(events.dataSet()->state(), DataSetState::Browse);
        const QString id = currentId(events);
        // The state is matched without regard to case and stored in the list's spelling; the note
        // is trimmed.
        EXPECT_EQ(scalar(u"select STATE from ARTIST_EVENT where ID = ?"_qs, {id}).toString(), c.stored);
        EXPECT_EQ(scalar(u"select ANNOTATION from ARTIST_EVENT where ID = ?"_qs, {id}).toString(), u"note"_qs);
    }
    // Typed into the drop-down's editor, the same.
    insertRow(events);
    typeCurrent(events, u"STATE"_qs, u"DECEASED"_qs);
    post(events);
    ASSERT_EQ(events.dataSet()->state(), DataSetState::Browse);
    EXPECT_EQ(scalar(u"select STATE from ARTIST_EVENT where ID = ?"_qs, {currentId(events)}).toString(),
              u"deceased"_qs);
}

TEST_F(ArtistWindowTest, OnlyWebAndMailAddressesAreHandedToTheSystem)
{
    const QString m = mandator(u"Links"_qs);
    const QString ann = artist(m, u"Ann"_qs);
    // Only the mailto address and the web address (with an upper-case HTTPS scheme) are expected
    // to open; the file URL, the bare handle and the program path are not.
    const QString mail = communication(ann, u"a e-mail"_qs, u"mailto:ann@example.org"_qs);
    const QString web = communication(ann, u"b website"_qs, u"HTTPS://ann.example/gallery"_qs);
    const QString file = communication(ann, u"c file"_qs, u"file:///etc/passwd"_qs);
    const QString bare = communication(ann, u"d discord"_qs, u"ann#1234"_qs);
    const QString program = communication(ann, u"e other"_qs, u"/usr/bin/xterm"_qs);
    QList<QUrl> opened;
    // Catches every URL handed to the system for as long as opener lives, so nothing is actually
    // opened.
    ScopedLinkOpener opener([&](const QUrl& url) { opened.append(url); });
    TArtistForm* window = open(ann);
    ASSERT_NE(window, nullptr);
    window->activatePage(u"Communication"_qs);
    GridPanel& channels = window->panel(u"Communication"_qs);
    QPushButton* openButton = channels.openButton();

    struct Case {
        QString id;
        bool opens;
    };
    const Case cases[] = {{mail, true}, {web, true}, {file, false}, {bare, false}, {program, false}};
    for (const Case& c : cases) {
        const int row = rowOf(channels, c.id);
        SCOPED_TRACE(text(channels, row, u"ADDRESS"_qs).toStdString());
        clickCell(channels, row, u"CHANNEL"_qs);
        EXPECT_EQ(openButton->isEnabled(), c.opens);
        opened.clear();
        doubleClickCell(channels, row, u"CHANNEL"_qs);
        QTest::mouseClick(openButton, Qt::LeftButton);
        // An openable row is opened twice, once by the double-click and once by the Open button;
        // the other rows are opened by neither.
        EXPECT_EQ(opened.size(), c.opens ? 2 : 0);
    }
    opened.clear();
    clickCell(channels, rowOf(channels, mail), u"CHANNEL"_qs);
    QTest::mouseClick(openButton, Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    // A single click selects the row without opening it; the button then opens the stored address
    // exactly as stored.
    EXPECT_EQ(opened.first().toString(), u"mailto:ann@example.org"_qs);

    // Enter in the search box opens the first hit.
    opened.clear();
    search(window, u"gallery"_qs);
    QTest::keyClick(window->searchEdit(), Qt::Key_Return);
    ASSERT_EQ(opened.size(), 1);
    // The search matches the web row only; QUrl reports the scheme in lower case.
    EXPECT_EQ(opened.first().scheme(), u"https"_qs);

    // A row being edited opens nothing; an empty grid beeps.
    search(window, QString());
    clickCell(channels, rowOf(channels, mail), u"CHANNEL"_qs);
    // This edit puts the row into editing, so the double-click below opens nothing; cancel() then
    // drops the edit.
    channels.dataSet()->setFieldByUser(channels.dataSet()->fieldIndex(u"ANNOTATION"_qs), u"work"_qs);
    opened.clear();
    doubleClickCell(channels, rowOf(channels, mail), u"ANNOTATION"_qs);
    EXPECT_TRUE(opened.isEmpty());
    channels.dataSet()->cancel();
    {
        FakeDialogs dialogs;
        search(window, u"nothing-like-this"_qs);
        ASSERT_EQ(channels.dataSet()->rowCount(), 0);
        QTest::keyClick(window->searchEdit(), Qt::Key_Return);
        // With no rows to open, Enter beeps once through FakeDialogs and opens nothing.
        EXPECT_EQ(dialogs.beeps, 1);
        EXPECT_TRUE(opened.isEmpty());
    }
}

TEST_F(ArtistWindowTest, NewChannelsAreTrimmedAndKeptWhenTheyHaveAChannelOrAddress)
{
    const QString m = mandator(u"Channels"_qs);
    const QString ann = artist(m, u"Ann"_qs);
    TArtistForm* window = open(ann);
    ASSERT_NE(window, nullptr);
    window->activatePage(u"Communication"_qs);
    GridPanel& channels = window->panel(u"Communication"_qs);
    insertRow(channels);
    typeCurrent(channels, u"CHANNEL"_qs, u" e-mail "_qs);
    typeCurrent(channels, u"ADDRESS"_qs, u" mailto:ann@example.org "_qs);
    post(channels);
    ASSERT_EQ(channels.dataSet()->state(), DataSetState::Browse);
    // Both the channel and the address are trimmed before storing, and the Open button is enabled
    // for the saved mailto row.
    EXPECT_EQ(scalar(u"select CHANNEL || '|' || ADDRESS from COMMUNICATION where ARTIST_ID = ?"_qs, {ann}).toString(),
              u"e-mail|mailto:ann@example.org"_qs);
    EXPECT_TRUE(channels.openButton()->isEnabled());

    // On closing, a new row with only a note is dropped.
    insertRow(channels);
    // A row with only a note has no channel or address, so it is dropped when the window closes.
    channels.dataSet()->setFieldByUser(channels.dataSet()->fieldIndex(u"ANNOTATION"_qs), u"only a note"_qs);
    QPointer<TArtistForm> alive(window);
    qobject_cast<QMdiSubWindow*>(window->parentWidget())->close();
    QTest::qWait(50);
    EXPECT_FALSE(alive);
    EXPECT_EQ(scalar(u"select count(*) from COMMUNICATION where ARTIST_ID = ?"_qs, {ann}).toInt(), 1);
}

namespace {

// Stands in for the Commission window: records which record it was opened for.
class CommissionStandIn : public DataWindow {
public:
    // Keeps the commission ID in the SQL form from GuidToSql, so showsRecord can compare it with
    // the ID text it is given.
    CommissionStandIn(WindowHost& host, const QUuid& id)
        : DataWindow(host, u"CommissionForm"_qs, WindowStyle{}), m_id(GuidToSql(id))
    {
        setWindowTitle(u"Commission"_qs);
    }
    void Init() override {}
    bool showsRecord(const QString& kind, const QString& id) const override
    {
        // Matching on kind and ID is what lets main->FindForm find this window for the commission.
        return kind == u"COMMISSION" && id == m_id;
    }

private:
    QString m_id;
};

} // namespace

TEST_F(ArtistWindowTest, CommissionsOpenTheirWindowOrSayItIsMissing)
{
    const QString m = mandator(u"Opening"_qs);
    const QString ann = artist(m, u"Ann"_qs);
    const QString portrait = commission(ann, u"Portrait"_qs);
    const QString sketch = commission(ann, u"Sketch"_qs);

    // The program's Commission window, on the double-clicked commission.
    TArtistForm* window = open(ann);
    ASSERT_NE(window, nullptr);
    GridPanel& commissions = window->panel(u"Commission"_qs);
    // With the program's default registration, a double-click opens a TCommissionForm for that
    // commission.
    doubleClickCell(commissions, rowOf(commissions, portrait), u"NAME"_qs);
    auto* real = qobject_cast<TCommissionForm*>(activeWindow());
    ASSERT_NE(real, nullptr);
    EXPECT_EQ(real->CommissionId, QUuid::fromString(portrait));
    qobject_cast<QMdiSubWindow*>(real->parentWidget())->close();
    QTest::qWait(20);
    // Brings the artist window back to the front so the following clicks reach its grid.
    main->RestoreMdiChild(window);

    // Without a Commission window in the build: a clear message, nothing opens.
    registerRecordWindow(u"COMMISSION"_qs, nullptr);
    const int windows = int(main->dataWindows().size());
    {
        ModalAnswerer answers;
        answers.click(QMessageBox::Ok);
        doubleClickCell(commissions, rowOf(commissions, portrait), u"NAME"_qs);
        EXPECT_EQ(answers.texts(),
                  QStringList{u"The Commission window is not part of this version yet, so this record cannot be opened."_qs});
    }
    EXPECT_EQ(int(main->dataWindows().size()), windows);

    // With one: a double-click, the Open button and Enter after a search each open their commission.
    registerRecordWindow(u"COMMISSION"_qs, [](WindowHost& host, const QUuid& id) -> DataWindow* {
        return new CommissionStandIn(host, id);
    });
    doubleClickCell(commissions, rowOf(commissions, portrait), u"NAME"_qs);
    QPointer<DataWindow> portraitWindow = main->FindForm(QUuid::fromString(portrait), QString());
    EXPECT_TRUE(portraitWindow);
    main->RestoreMdiChild(window);
    search(window, u"sket"_qs);
    QTest::keyClick(window->searchEdit(), Qt::Key_Return);
    EXPECT_NE(main->FindForm(QUuid::fromString(sketch), QString()), nullptr);

    // Deleting a commission here closes its window.
    main->RestoreMdiChild(window);
    search(window, QString());
    clickCell(commissions, rowOf(commissions, portrait), u"NAME"_qs);
    {
        ModalAnswerer answers;
        answers.click(QMessageBox::Yes);
        // Ctrl+Delete, confirmed with Yes, deletes the commission row and closes the window
        // showing it.
        QTest::keyClick(commissions.grid(), Qt::Key_Delete, Qt::ControlModifier);
        QTest::qWait(50);
    }
    EXPECT_FALSE(portraitWindow);
    EXPECT_EQ(scalar(u"select count(*) from COMMISSION where ID = ?"_qs, {portrait}).toInt(), 0);
    // Clears the registration made by this test.
    registerRecordWindow(u"COMMISSION"_qs, nullptr);
}

TEST_F(ArtistWindowTest, AnArtistDeletedElsewhereOpensNothingAndItsWindowCloses)
{
    const QString m = mandator(u"Deletes"_qs);
    const QString ann = artist(m, u"Ann"_qs);
    const QString bob = artist(m, u"Bob"_qs);
    auto* mandatorWindow = qobject_cast<TMandatorForm*>(main->OpenDbObject(u"MANDATOR"_qs, QUuid::fromString(m)));
    ASSERT_NE(mandatorWindow, nullptr);
    QTest::qWait(20);
    QPointer<TArtistForm> annWindow(open(ann));
    ASSERT_TRUE(annWindow);

    // Deleting Ann in the Mandator window releases her window.
    main->RestoreMdiChild(mandatorWindow);
    GridPanel& artists = mandatorWindow->panel(u"Artists"_qs);
    clickCell(artists, rowOf(artists, ann), u"NAME"_qs);
    {
        ModalAnswerer answers;
        answers.click(QMessageBox::Yes);
        QTest::keyClick(artists.grid(), Qt::Key_Delete, Qt::ControlModifier);
        QTest::qWait(50);
    }
    // Deleting Ann in the mandator window also closes her artist window.
    EXPECT_FALSE(annWindow);

    // Bob, deleted by another program: nothing opens and nothing is said.
    ExecSql(db(), u"delete from ARTIST where ID = ?"_qs, {bob});
    const int windows = int(main->dataWindows().size());
    {
        ModalAnswerer answers;
        doubleClickCell(artists, rowOf(artists, bob), u"NAME"_qs);
        EXPECT_TRUE(answers.seen.isEmpty()) << answers.texts().join(u'|').toStdString();
    }
    EXPECT_EQ(int(main->dataWindows().size()), windows);
}

TEST_F(ArtistWindowTest, EscapeClosesOnlyWhenNothingIsBeingEdited)
{
    const QString m = mandator(u"Closing"_qs);
    const QString ann = artist(m, u"Ann"_qs);
    TArtistForm* window = open(ann);
    ASSERT_NE(window, nullptr);
    GridPanel& commissions = window->panel(u"Commission"_qs);
    // Escape while a row is being inserted drops the row, not the window.
    insertRow(commissions);
    commissions.dataSet()->setFieldByUser(commissions.dataSet()->fieldIndex(u"NAME"_qs), u"Dropped"_qs);
    QPointer<TArtistForm> alive(window);
    // Escape during an insert cancels the new row; the window stays open and the grid is empty
    // again.
    QTest::keyClick(commissions.grid(), Qt::Key_Escape);
    QTest::qWait(50);
    ASSERT_TRUE(alive);
    EXPECT_EQ(commissions.dataSet()->state(), DataSetState::Browse);
    EXPECT_EQ(commissions.dataSet()->rowCount(), 0);

    // Closing saves a named new commission.
    insertRow(commissions);
    commissions.dataSet()->setFieldByUser(commissions.dataSet()->fieldIndex(u"NAME"_qs), u" Pending "_qs);
    // Closing the window posts the named new commission, with its name trimmed.
    qobject_cast<QMdiSubWindow*>(window->parentWidget())->close();
    QTest::qWait(50);
    EXPECT_FALSE(alive);
    EXPECT_EQ(scalar(u"select NAME from COMMISSION where ARTIST_ID = ?"_qs, {ann}).toString(), u"Pending"_qs);

    window = open(ann);
    ASSERT_NE(window, nullptr);
    alive = window;
    window->panel(u"Commission"_qs).grid()->setFocus();
    // With nothing being edited, Escape closes the window.
    QTest::keyClick(window->panel(u"Commission"_qs).grid(), Qt::Key_Escape);
    QTest::qWait(50);
    EXPECT_FALSE(alive);
}
