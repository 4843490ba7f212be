/*
 * A window for one artist or client that shows four grid pages: commissions, payments, events and
 * communication. Each page is filtered by ARTIST_ID through artistWhere. The constructor only
 * declares the grids. Init reads the artist row, sets the caption, reads the local currency,
 * activates the commission page and loads the grids, so the declarations must exist before Init
 * runs. The communication page enables its open button only for openable links. goBack opens the
 * artist's mandator window and selects the artist there.
 */
#include "windows/ArtistForm.h"

#include <QLabel>
#include <QPushButton>

#include "books/BookConfig.h"
#include "books/GridOrders.h"
#include "books/RecordKind.h"
#include "books/RowRules.h"
#include "books/WindowTexts.h"
#include "common/Errors.h"
#include "db/ConnHelper.h"
#include "db/Variants.h"
#include "windows/Dialogs.h"
#include "windows/LinkOpener.h"
#include "windows/MandatorForm.h"
#include "windows/WindowHost.h"

namespace kestrum {

namespace {

// These names link the declarations, the panel(...) lookups and refreshAfterPost, so they must
// match exactly.
const QString kCommission = QStringLiteral("Commission");
const QString kPayment = QStringLiteral("Payment");
const QString kArtistEvent = QStringLiteral("ArtistEvent");
const QString kCommunication = QStringLiteral("Communication");

WindowStyle artistStyle()
{
    WindowStyle style;
    style.headColor = QColor(0x8F, 0xBC, 0x8F); // dark sea green; the title keeps the window text colour
    style.searchDelayMs = 100;
    style.goBackHint = QStringLiteral("Go back to Mandator");
    style.helpFile = QStringLiteral("HELP_ArtistClientWindow.md");
    return style;
}

} // namespace

// The declaration order here sets the order in which the grids are added.
TArtistForm::TArtistForm(WindowHost& host, QWidget* parent)
    : DataWindow(host, QStringLiteral("ArtistForm"), artistStyle(), parent)
{
    declareCommissions();
    declarePayments();
    declareArtistEvents();
    declareCommunication();
}

// ArtistId in the form GuidToSql gives. Filters, new-row ids and lookups all use it as a query
// value.
QString TArtistForm::artistKey() const
{
    return GuidToSql(ArtistId);
}

QString TArtistForm::artistWhere() const
{
    return ParentWhere(QStringLiteral("ARTIST_ID"), artistKey());
}

// Delegates to WindowShowsRecord with the Artist window kind and this artist's key.
bool TArtistForm::showsRecord(const QString& kind, const QString& id) const
{
    return WindowShowsRecord(WindowKind::Artist, artistKey(), kind, id);
}

void TArtistForm::declareCommissions()
{
    GridDecl grid;
    grid.name = kCommission;
    grid.caption = QStringLiteral("Commissions");
    grid.tabName = QStringLiteral("tsCommissions");
    grid.query.select = QStringLiteral("select * from vw_COMMISSION ");
    // The lambda captures this and calls artistWhere each time the query is built, so the filter
    // follows the current ArtistId rather than its value at construction.
    grid.query.parentWhere = [this] { return artistWhere(); };
    UseGridOrder(grid.query, ArtistCommissionOrder());
    // AMOUNT_LOCAL is marked as a local amount; the local currency is read in Init.
    GridColumn amount = DeclColumn(u"AMOUNT_LOCAL");
    amount.localAmount = true;
    // Only the name is the commission's own; the rest is worked out by the view.
    grid.columns = {DeclColumn(u"NAME", 283),
                    ReadOnlyColumn(DeclColumn(u"START_DATE", 0, FieldKind::Date)),
                    ReadOnlyColumn(DeclColumn(u"END_DATE", 0, FieldKind::Date)),
                    ReadOnlyColumn(DeclColumn(u"ART_STATUS")),
                    ReadOnlyColumn(DeclColumn(u"PAY_STATUS", 200)),
                    ReadOnlyColumn(DeclColumn(u"UPLOAD_C")),
                    ReadOnlyColumn(DeclColumn(u"UPLOAD_A")),
                    ReadOnlyColumn(amount)};
    // Deleting and opening both go to the commission table, even though rows are read from the
    // view.
    grid.startOnLastRow = true;
    grid.deleteTable = TableName(RecordKind::Commission);
    grid.openTable = TableName(RecordKind::Commission);
    grid.mainField = QStringLiteral("NAME");
    // New rows get their ids and ARTIST_ID set, so they belong to this artist.
    grid.newRecord = [this](DataSet& row) {
        SetNewRowIds(row, connection(), QStringLiteral("ARTIST_ID"), artistKey());
    };
    // NAME is trimmed before posting.
    grid.beforePost = [](DataSet& row) { TrimFields(row, {QStringLiteral("NAME")}); };
    addGrid(std::move(grid));
}

void TArtistForm::declarePayments()
{
    GridDecl grid;
    grid.name = kPayment;
    grid.caption = QStringLiteral("Payments");
    grid.query.select = QStringLiteral("select * from vw_PAYMENT ");
    grid.query.parentWhere = [this] { return artistWhere(); };
    UseGridOrder(grid.query, ArtistPaymentOrder());
    GridColumn amountLocal = DeclColumn(u"AMOUNT_LOCAL");
    amountLocal.localAmount = true;
    GridColumn provider = DeclColumn(u"PAYPROV");
    provider.pickListConfig = PickList::PayProvider;
    grid.columns = {DeclColumn(u"DATE", 0, FieldKind::Date),
                    DeclColumn(u"AMOUNT"),
                    DeclColumn(u"CURRENCY"),
                    amountLocal,
                    DeclColumn(u"AMOUNT_VERIFIED", 0, FieldKind::Boolean),
                    provider,
                    DeclColumn(u"ANNOTATION", 200)};
    grid.startOnLastRow = true;
    grid.deleteTable = TableName(RecordKind::Payment);
    grid.mainField = QStringLiteral("AMOUNT");
    grid.newRecord = [this](DataSet& row) {
        SetNewRowIds(row, connection(), QStringLiteral("ARTIST_ID"), artistKey());
        // The date is preset from NewRowDate.
        row.setValue(QStringLiteral("DATE"), NewRowDate());
    };
    // The commissions' pay status depends on payments, so that grid reloads after each payment
    // post.
    grid.refreshAfterPost = {kCommission}; // the commissions' pay status
    // This grid is added through m_paymentNote rather than addGrid, with trimming of provider and
    // annotation and no beforePost of its own.
    m_paymentNote.addGrid(*this, std::move(grid), PaymentTrim::ProviderAndAnnotation);
}

void TArtistForm::declareArtistEvents()
{
    GridDecl grid;
    grid.name = kArtistEvent;
    grid.caption = QStringLiteral("Events");
    grid.refreshName = QStringLiteral("refreshEvent");
    grid.query.select = QStringLiteral("select * from vw_ARTIST_EVENT ");
    grid.query.parentWhere = [this] { return artistWhere(); };
    UseGridOrder(grid.query, ArtistEventOrder());
    GridColumn state = DeclColumn(u"STATE", 94);
    // States come from ArtistEventStates, and up to 25 rows show in the drop-down.
    state.pickList = ArtistEventStates();
    state.dropDownRows = 25;
    grid.columns = {DeclColumn(u"DATE", 0, FieldKind::Date), state, DeclColumn(u"ANNOTATION", 488)};
    grid.deleteTable = TableName(RecordKind::ArtistEvent);
    grid.mainField = QStringLiteral("STATE");
    grid.newRecord = [this](DataSet& row) {
        SetNewRowIds(row, connection(), QStringLiteral("ARTIST_ID"), artistKey());
        row.setValue(QStringLiteral("DATE"), NewRowDate());
    };
    // ApplyArtistEventSaveRule adjusts each row before it is posted.
    grid.beforePost = [](DataSet& row) { ApplyArtistEventSaveRule(row); };
    addGrid(std::move(grid));
}

void TArtistForm::declareCommunication()
{
    GridDecl grid;
    grid.name = kCommunication;
    grid.caption = kCommunication;
    grid.query.select = QStringLiteral("select * from vw_COMMUNICATION ");
    grid.query.parentWhere = [this] { return artistWhere(); };
    UseGridOrder(grid.query, CommunicationOrder());
    GridColumn channel = DeclColumn(u"CHANNEL");
    channel.pickListConfig = PickList::Communication;
    grid.columns = {channel, DeclColumn(u"ADDRESS", 241), DeclColumn(u"ANNOTATION", 326)};
    grid.deleteTable = TableName(RecordKind::Communication);
    // A new row with both CHANNEL and ADDRESS empty is not kept; an annotation alone does not
    // count.
    grid.insertWorthKeeping = [](const DataSet& row) {
        return !row.fieldValue(QStringLiteral("CHANNEL")).toString().isEmpty()
               || !row.fieldValue(QStringLiteral("ADDRESS")).toString().isEmpty();
    };
    grid.newRecord = [this](DataSet& row) {
        SetNewRowIds(row, connection(), QStringLiteral("ARTIST_ID"), artistKey());
    };
    grid.beforePost = [](DataSet& row) {
        TrimFields(row, {QStringLiteral("CHANNEL"), QStringLiteral("ADDRESS"), QStringLiteral("ANNOTATION")});
    };
    // Scrolling and posting both re-check whether the current address can be opened, keeping the
    // open button in step with the row.
    grid.afterScroll = [this](DataSet&) { updateCommunicationOpen(); };
    grid.afterPost = [this](DataSet&) { updateCommunicationOpen(); };
    grid.onOpen = [this] { openCommunication(); };
    addGrid(std::move(grid));
}

void TArtistForm::Init()
{
    // The left join keeps the artist row when it has no mandator; MANDATOR_NAME is then null.
    const auto artist = GetTable(connection(),
                                 QStringLiteral("select art.NAME, art.IS_ARTIST, man.NAME as MANDATOR_NAME from ARTIST art "
                                                "left join MANDATOR man on man.ID = art.MANDATOR_ID where art.ID = ?"),
                                 {artistKey()});
    if (artist->rowCount() == 0)
        throw SilentAbort(); // deleted since the opener looked: nothing opens
    ArtistName = VariantToStr(artist->value(0, QStringLiteral("NAME")));
    // Any non-zero IS_ARTIST marks an artist. This choice sets the caption and the tab goBack
    // selects.
    IsArtist = VariantAsInteger(artist->value(0, QStringLiteral("IS_ARTIST"))) != 0;
    setCaption(ArtistWindowTitle(IsArtist, ArtistName, VariantToStr(artist->value(0, QStringLiteral("MANDATOR_NAME")))));
    readLocalCurrency();
    // The commission page is activated before the grids load.
    activatePage(kCommission);
    loadGrids();
}

// This and the three Build*Query methods below each delegate to their panel's buildQuery with the
// search text.
QString TArtistForm::BuildCommissionQuery(const QString& searchText)
{
    return panel(kCommission).buildQuery(searchText);
}

QString TArtistForm::BuildPaymentQuery(const QString& searchText)
{
    return panel(kPayment).buildQuery(searchText);
}

QString TArtistForm::BuildArtistEventQuery(const QString& searchText)
{
    return panel(kArtistEvent).buildQuery(searchText);
}

QString TArtistForm::BuildCommunicationQuery(const QString& searchText)
{
    return panel(kCommunication).buildQuery(searchText);
}

void TArtistForm::updateCommunicationOpen()
{
    GridPanel& page = panel(kCommunication);
    // A page without an open button has nothing to update.
    if (!page.openButton())
        return;
    const DataSet& rows = *page.dataSet();
    // The button is enabled only when there is a current row and its address passes
    // IsOpenableLink.
    page.openButton()->setEnabled(rows.currentRow() >= 0
                                  && IsOpenableLink(rows.fieldValue(QStringLiteral("ADDRESS")).toString()));
}

void TArtistForm::openCommunication()
{
    const DataSet& rows = *panel(kCommunication).dataSet();
    // A row being edited is ignored, and an empty grid beeps.
    if (rows.isEditing())
        return;
    if (rows.rowCount() == 0) {
        Dialogs::instance().beep();
        return;
    }
    // Only web and mail addresses go to the system: a file or program address
    // would be opened or started by the desktop handler.
    const QString address = rows.fieldValue(QStringLiteral("ADDRESS")).toString();
    if (!IsOpenableLink(address))
        return;
    const QUrl url = OpenableLinkUrl(address);
    // An empty URL means the text passed IsOpenableLink but OpenableLinkUrl made nothing of it.
    if (url.isEmpty()) {
        Dialogs::instance().beep(); // starts like a link but is none
        return;
    }
    OpenLink(url);
}

void TArtistForm::goBack()
{
    const QVariant mandator =
        GetScalar(connection(), QStringLiteral("select MANDATOR_ID from ARTIST where ID = ?"), {artistKey()});
    // A null MANDATOR_ID means no artist row matched this key.
    if (mandator.isNull())
        return; // the artist was deleted elsewhere
    auto* window = qobject_cast<TMandatorForm*>(
        host().OpenDbObject(WindowKindName(WindowKind::Mandator), QUuid::fromString(mandator.toString())));
    // Nothing happens when no window opened or it is not a TMandatorForm.
    if (!window)
        return;
    // The tab follows IsArtist, and the artist's row is then located there by ID.
    const QString tab = IsArtist ? QStringLiteral("Artists") : QStringLiteral("Clients");
    window->activatePage(tab);
    window->panel(tab).dataSet()->locate(QStringLiteral("ID"), artistKey());
}

} // namespace kestrum
