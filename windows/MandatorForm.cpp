/*
 * Builds the mandator's data window: the constructor declares five grids (artists, clients,
 * commissions, payments, statistics) and hands each GridDecl to the window, while Init reads the
 * mandator, sets the caption, registers plug-in statistics, picks the start tab and only then
 * loads the grids. Every grid but statistics is limited to the mandator through a parentWhere
 * lambda that reads the key each time a query is built. Artists and clients come from one view
 * split by IS_ARTIST, share one sort state, and each has a summary line in its footer. Saves in
 * one grid make other grids reread through refreshAfterPost, naming them by the constants below.
 */
#include "windows/MandatorForm.h"

#include <algorithm>

#include <QLabel>

#include "books/ArtistSummary.h"
#include "books/BookConfig.h"
#include "books/DisplayTexts.h"
#include "books/GridOrders.h"
#include "books/MandatorStart.h"
#include "books/RecordKind.h"
#include "books/RowRules.h"
#include "books/WindowTexts.h"
#include "common/Errors.h"
#include "db/ConnHelper.h"
#include "db/Variants.h"
#include "plugins/host/KestrumPluginClient.h"
#include "plugins/share/PluginConstants.h"
#include "windows/DataGrid.h"
#include "windows/Dialogs.h"
#include "windows/WaitCursor.h"
#include "windows/WindowHost.h"
#include "windows/core/DataSet.h"

namespace kestrum {

namespace {

// Grid names are used as GridDecl names, for panel() lookups and in refreshAfterPost lists, so all
// three uses must spell them the same.
const QString kArtists = QStringLiteral("Artists");
const QString kClients = QStringLiteral("Clients");
const QString kCommissions = QStringLiteral("Commissions");
const QString kPayment = QStringLiteral("Payment");
const QString kStatistics = QStringLiteral("Statistics");

WindowStyle mandatorStyle()
{
    WindowStyle style;
    style.headColor = QColor(0xDE, 0xB8, 0x87); // burlywood; the title keeps the window text colour
    style.searchDelayMs = 750;
    style.goBackHint = QStringLiteral("Go back to Database");
    style.helpFile = QStringLiteral("HELP_MandatorWindow.md");
    return style;
}

// A date of the artists' grid is shown as a day, without the time.
QVariant dayOf(const QVariant& date)
{
    // A null stays null so empty cells stay empty; otherwise only the first ten characters of the
    // text form are kept, which is the day part when the text starts with an ISO date.
    return date.isNull() ? QVariant() : QVariant(date.toString().left(10));
}

} // namespace

// Only declarations happen here; no rows are read until Init calls loadGrids.
TMandatorForm::TMandatorForm(WindowHost& host, QWidget* parent)
    : DataWindow(host, QStringLiteral("MandatorForm"), mandatorStyle(), parent)
{
    // true declares the Artists grid and false the Clients grid; both read vw_ARTIST.
    declareArtistsOrClients(true);
    declareArtistsOrClients(false);
    declareCommissions();
    declarePayments();
    declareStatistics();
}

QString TMandatorForm::mandatorKey() const
{
    return GuidToSql(MandatorId);
}

QString TMandatorForm::mandatorWhere() const
{
    return ParentWhere(QStringLiteral("MANDATOR_ID"), mandatorKey());
}

bool TMandatorForm::showsRecord(const QString& kind, const QString& id) const
{
    return WindowShowsRecord(WindowKind::Mandator, mandatorKey(), kind, id);
}

void TMandatorForm::declareArtistsOrClients(bool isArtist)
{
    // Unset names take their defaults from name, so for the artists grid the data set is
    // "ttArtists" and the tab "tsArtists".
    GridDecl grid;
    grid.name = isArtist ? kArtists : kClients;
    grid.caption = grid.name;
    grid.openName = isArtist ? QStringLiteral("openArtist") : QStringLiteral("openClients");
    grid.query.select = QStringLiteral("select * from vw_ARTIST ");
    // Captures this rather than the key, so the condition is built from mandatorKey() each time
    // the query is built.
    grid.query.parentWhere = [this] { return mandatorWhere(); };
    // Starts with "and" because it is appended to the conditions already in the query; it keeps
    // artists and clients apart within the same view.
    grid.query.afterSearch = isArtist ? QStringLiteral("and IS_ARTIST = 1 ") : QStringLiteral("and IS_ARTIST = 0 ");
    UseGridOrder(grid.query, MandatorArtistClientOrder());
    // Artists and clients sort alike: a title click on either sets the order
    // the other takes at its next reload.
    grid.sortStateName = QStringLiteral("ArtistClient");

    GridColumn total = DeclColumn(u"AMOUNT_TOTAL_LOCAL");
    total.localAmount = true;
    // The two column lists differ only in the STATUS and PAY_STATUS widths and in the order of
    // FIRST_UPDATE and LAST_UPDATE.
    if (isArtist)
        grid.columns = {DeclColumn(u"NAME"),         DeclColumn(u"STATUS"),      DeclColumn(u"PAY_STATUS", 250),
                        DeclColumn(u"RUNNING"),      DeclColumn(u"LAST_UPDATE"), DeclColumn(u"FIRST_UPDATE"),
                        DeclColumn(u"UPLOAD_C"),     DeclColumn(u"UPLOAD_A"),    total};
    else
        grid.columns = {DeclColumn(u"NAME"),         DeclColumn(u"STATUS", 130),  DeclColumn(u"PAY_STATUS", 109),
                        DeclColumn(u"RUNNING"),      DeclColumn(u"FIRST_UPDATE"), DeclColumn(u"LAST_UPDATE"),
                        DeclColumn(u"UPLOAD_C"),     DeclColumn(u"UPLOAD_A"),     total};
    // Each calculated field is computed per row by ArtistCalculatedValue, which reads other fields
    // of the same row through the lookup lambda; date fields are cut to their day by dayOf.
    for (const QString& field : ArtistCalculatedFields()) {
        const bool date = IsArtistDateField(field);
        grid.calculatedFields.emplace_back(field, date ? FieldKind::Date : FieldKind::Text,
                                           [field, date](const DataSet& rows, int row) {
                                               const QVariant value = ArtistCalculatedValue(
                                                   field, [&](const QString& name) { return rows.value(row, name); });
                                               return date ? dayOf(value) : value;
                                           });
    }

    // Artists and clients are both rows of the artist table, so both grids delete and open records
    // there.
    grid.deleteTable = TableName(RecordKind::Artist);
    grid.openTable = TableName(RecordKind::Artist);
    grid.mainField = QStringLiteral("NAME");
    // IS_ARTIST must be set on the new row, or once saved it would fall outside this grid's own
    // afterSearch filter and show in the other grid.
    grid.newRecord = [this, isArtist](DataSet& row) {
        SetNewRowIds(row, connection(), QStringLiteral("MANDATOR_ID"), mandatorKey());
        row.setValue(QStringLiteral("IS_ARTIST"), isArtist ? 1 : 0);
    };
    grid.beforePost = [](DataSet& row) { TrimFields(row, {QStringLiteral("NAME")}); };
    // Commissions and payments show the person's name; a delete takes theirs away.
    grid.refreshAfterPost = {kCommissions, kPayment};
    // The summary line is read anew with the grid's rows and after every change of them.
    grid.afterOpen = [this, isArtist](GridPanel& panel) { showSummary(isArtist, &panel); };
    // No panel is passed after a save or delete, so showSummary always reads the figures from the
    // database there.
    grid.afterPost = [this, isArtist](DataSet&) { showSummary(isArtist); };
    grid.afterDelete = [this, isArtist](DataSet&, bool) { showSummary(isArtist); };
    GridPanel& people = addGrid(std::move(grid));

    // The label is parented to the panel, which owns it; it is stored only after addGrid returns,
    // which is why showSummary checks it for null.
    auto* summary = new QLabel(&people);
    summary->setObjectName(isArtist ? QStringLiteral("lblArtistsSummary") : QStringLiteral("lblClientsSummary"));
    summary->setContentsMargins(4, 2, 4, 2);
    summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    people.addFooter(summary);
    (isArtist ? m_artistsSummary : m_clientsSummary) = summary;
}

void TMandatorForm::showSummary(bool isArtist, const GridPanel* opened)
{
    QLabel* label = isArtist ? m_artistsSummary : m_clientsSummary;
    if (!label)
        return;
    // Unless a search narrows it, the grid just read holds every person of
    // the tab with the figures the line adds up: reading the view a second
    // time would double the cost of opening the tab.
    if (opened && opened->dataSet()->sql() == opened->buildQuery(QString())) {
        const DataSet& rows = *opened->dataSet();
        const int payStatus = rows.fieldIndex(QStringLiteral("PAY_STATUS"));
        const int running = rows.fieldIndex(QStringLiteral("COMMISSION_RUNNING"));
        const int count = rows.fieldIndex(QStringLiteral("COMMISSION_COUNT"));
        const int uploadsA = rows.fieldIndex(QStringLiteral("UPLOADS_A"));
        const int prohibitA = rows.fieldIndex(QStringLiteral("PROHIBIT_A"));
        const int uploadsC = rows.fieldIndex(QStringLiteral("UPLOADS_C"));
        const int prohibitC = rows.fieldIndex(QStringLiteral("PROHIBIT_C"));
        // fieldIndex gives a negative index for a missing field, so a single min over all seven is
        // non-negative only when every field is present; otherwise the summary is read from the
        // database.
        if (std::min({payStatus, running, count, uploadsA, prohibitA, uploadsC, prohibitC}) >= 0) {
            ArtistSummary summary;
            const auto number = [&](int row, int field) { return VariantAsInteger(rows.value(row, field)); };
            for (int row = 0; row < rows.rowCount(); ++row) {
                // The last two arguments are the commission count minus prohibited minus uploads
                // for A and for C; with a count of 5, PROHIBIT_A 1 and UPLOADS_A 2 the A figure is
                // 2.
                const qint64 commissions = number(row, count);
                AddToArtistSummary(summary, VariantToStr(rows.value(row, payStatus)), number(row, running),
                                   commissions - number(row, prohibitA) - number(row, uploadsA),
                                   commissions - number(row, prohibitC) - number(row, uploadsC));
            }
            label->setText(ArtistSummaryText(summary));
            return;
        }
    }
    label->setText(ArtistSummaryText(ReadArtistSummary(connection(), mandatorKey(), isArtist)));
}

QString TMandatorForm::summaryText(bool isArtist) const
{
    const QLabel* label = isArtist ? m_artistsSummary : m_clientsSummary;
    // Gives an empty string while the label does not exist yet.
    return label ? label->text() : QString();
}

void TMandatorForm::declareCommissions()
{
    GridDecl grid;
    grid.name = kCommissions;
    grid.caption = kCommissions;
    grid.dataSetName = QStringLiteral("ttCommission");
    grid.openName = QStringLiteral("openCommission");
    grid.query.select = QStringLiteral("select * from vw_COMMISSION ");
    grid.query.parentWhere = [this] { return mandatorWhere(); };
    UseGridOrder(grid.query, MandatorCommissionOrder());
    GridColumn amount = DeclColumn(u"AMOUNT_LOCAL");
    amount.localAmount = true;
    grid.columns = {DeclColumn(u"PROJECT_NAME", 345), DeclColumn(u"START_DATE", 90, FieldKind::Date),
                    DeclColumn(u"END_DATE", 80, FieldKind::Date), DeclColumn(u"ART_STATUS"),
                    DeclColumn(u"PAY_STATUS", 120), DeclColumn(u"UPLOAD_A"), DeclColumn(u"UPLOAD_C"), amount};
    // Every column of the commissions grid is made read-only; changes to a commission go through
    // its record window instead.
    for (GridColumn& c : grid.columns)
        c = ReadOnlyColumn(c);
    // No insert or edit buttons, which matches refuseInsert and the read-only columns.
    grid.navButtons = NavFirst | NavPrior | NavNext | NavLast | NavDelete | NavPost | NavCancel;
    grid.startOnLastRow = true;
    // With refuseInsert an insert ends in a silent abort, and insertKeyAppends is off so the
    // Insert key does not append a row either.
    grid.refuseInsert = true;
    grid.insertKeyAppends = false;
    grid.deleteTable = TableName(RecordKind::Commission);
    grid.openTable = TableName(RecordKind::Commission);
    grid.refreshAfterPost = {kArtists, kClients}; // counts and pay status of the person
    addGrid(std::move(grid));
}

void TMandatorForm::declarePayments()
{
    GridDecl grid;
    grid.name = kPayment;
    grid.caption = QStringLiteral("Payments");
    grid.query.select = QStringLiteral("select * from vw_PAYMENT ");
    grid.query.parentWhere = [this] { return mandatorWhere(); };
    UseGridOrder(grid.query, MandatorPaymentOrder());
    GridColumn amountLocal = DeclColumn(u"AMOUNT_LOCAL");
    amountLocal.localAmount = true;
    GridColumn provider = DeclColumn(u"PAYPROV");
    provider.pickListConfig = PickList::PayProvider;
    grid.columns = {DeclColumn(u"DATE", 0, FieldKind::Date),
                    ReadOnlyColumn(DeclColumn(u"ARTIST_OR_CLIENT_NAME", 186)),
                    DeclColumn(u"AMOUNT"),
                    DeclColumn(u"CURRENCY"),
                    amountLocal,
                    DeclColumn(u"AMOUNT_VERIFIED", 0, FieldKind::Boolean),
                    provider,
                    DeclColumn(u"ANNOTATION", 200)};
    // Unlike commissions, the payments grid offers Edit, since most of its columns stay editable.
    grid.navButtons = NavFirst | NavPrior | NavNext | NavLast | NavDelete | NavEdit | NavPost | NavCancel;
    grid.startOnLastRow = true;
    grid.refuseInsert = true; // payments are entered where the payer is known: the Artist/Client window
    grid.insertKeyAppends = false;
    grid.deleteTable = TableName(RecordKind::Payment);
    // A payment changes the pay status of persons and commissions, so those three grids reread
    // after each save.
    grid.refreshAfterPost = {kArtists, kClients, kCommissions}; // pay status of persons and commissions
    // The Artist/Client window trims PAYPROV and ANNOTATION; this grid keeps them as typed.
    m_paymentNote.addGrid(*this, std::move(grid), PaymentTrim::None);
}

void TMandatorForm::declareStatistics()
{
    GridDecl grid;
    grid.name = kStatistics;
    grid.caption = kStatistics;
    // Statistics are global: the list is not restricted to the mandator.
    grid.query.select = QStringLiteral("select * from vw_STATISTICS ");
    // No parentWhere is set, so the list shows every statistic regardless of mandator.
    UseGridOrder(grid.query, StatisticsListOrder());
    grid.columns = {ReadOnlyColumn(DeclColumn(u"PLUGIN", 154)), ReadOnlyColumn(DeclColumn(u"NO")), ReadOnlyColumn(DeclColumn(u"NAME"))};
    grid.navButtons = NavFirst | NavPrior | NavNext | NavLast | NavPost | NavCancel;
    grid.refuseInsert = true;
    // Replaces the cascading delete: throwing an Error refuses every delete and shows its message.
    grid.onDelete = [](DataSet&) { throw Error(QStringLiteral("Delete not possible")); };
    // Opening a row runs the plug-in click below instead of opening a record window.
    grid.onOpen = [this] { openStatistic(); };
    addGrid(std::move(grid));
}

void TMandatorForm::Init()
{
    // The key is passed as a parameter of the query rather than pasted into the SQL text.
    const auto mandator = GetTable(connection(), QStringLiteral("select * from MANDATOR where ID = ?"), {mandatorKey()});
    // showException shows nothing for a SilentAbort, so the window simply does not open.
    if (mandator->rowCount() == 0)
        throw SilentAbort(); // deleted since the opener looked: nothing opens
    MandatorName = mandator->value(0, QStringLiteral("NAME")).toString();
    setCaption(MandatorWindowTitle(MandatorName));
    readLocalCurrency();
    // Every plug-in registers its statistics anew before the list is read.
    TKestrumPluginClient::InitAllPlugins(connection());
    // The start tab is made current before loadGrids, because a panel reads its rows only once it
    // is shown.
    activatePage(StartTabOfMandator(connection(), mandatorKey()) == MandatorStartTab::Clients ? kClients : kArtists);
    loadGrids();
}

QString TMandatorForm::BuildArtistClientQuery(bool isArtist, const QString& searchText)
{
    // The Build*Query methods delegate to the panels, so callers get exactly the SQL the grids run
    // for that search text.
    return panel(isArtist ? kArtists : kClients).buildQuery(searchText);
}

QString TMandatorForm::BuildCommissionsQuery(const QString& searchText)
{
    return panel(kCommissions).buildQuery(searchText);
}

QString TMandatorForm::BuildPaymentQuery(const QString& searchText)
{
    return panel(kPayment).buildQuery(searchText);
}

QString TMandatorForm::BuildStatisticsListQuery(const QString& searchText)
{
    return panel(kStatistics).buildQuery(searchText);
}

void TMandatorForm::openStatistic()
{
    DataSet& statistics = *panel(kStatistics).dataSet();
    // A pending edit is posted first, so the ID sent to the plug-in belongs to a saved row.
    if (statistics.isEditing())
        statistics.post();
    // A negative currentRow means there is no row, for example in an empty list; that case and a
    // null ID both end in a beep.
    const QVariant id = statistics.currentRow() < 0 ? QVariant() : statistics.fieldValue(QStringLiteral("ID"));
    if (id.isNull()) {
        Dialogs::instance().beep();
        return;
    }
    // The wait cursor lasts until the function returns, covering both the plug-in call and the
    // handling of its response.
    WaitCursor wait;
    const TKestrumPluginClickResponse response = TKestrumPluginClient::ClickEvent(
        connection(), MandatorId, QUuid::fromString(id.toString()), OpenStatisticItemGuid);
    HandleClickResponse(connection(), MandatorId, response);
}

void TMandatorForm::goBack()
{
    DataWindow* database = host().OpenDatabaseForm();
    if (!database)
        return; // the password prompt was cancelled
    // Shows the mandators page of the database window and moves its grid to this mandator's row.
    const QString mandators = QStringLiteral("Mandator");
    database->activatePage(mandators);
    database->panel(mandators).dataSet()->locate(QStringLiteral("ID"), mandatorKey());
}

} // namespace kestrum
