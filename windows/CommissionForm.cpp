/*
 * The window of one commission. The constructor builds two pages (events above quote and upload
 * sub-tabs in a splitter, and a files page) and then declares three grids; Quotes and Uploads take
 * Events as their master and appear only for events whose STATE fits them. Init reads the
 * commission row, sets the caption, loads the grids, puts the cursor on the first "quote" event
 * and shows the stored folder. After each save or delete of a quote or upload, the current event's
 * ANNOTATION is rewritten through writeAnnotation, which raises m_writingAnnotation so the Events
 * beforePost applies the system-annotation rule. The folder buttons store the path in
 * COMMISSION.FOLDER and call announceChange for the commission table.
 */
#include "windows/CommissionForm.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

#include "books/BookConfig.h"
#include "books/CommissionRules.h"
#include "books/EventAnnotations.h"
#include "books/GridOrders.h"
#include "books/LocalAmountNote.h"
#include "books/RecordKind.h"
#include "books/RowRules.h"
#include "books/WindowTexts.h"
#include "common/Errors.h"
#include "db/ConnHelper.h"
#include "windows/DataGrid.h"
#include "windows/Desktop.h"
#include "windows/Dialogs.h"
#include "windows/FolderListView.h"
#include "windows/Guard.h"
#include "windows/LinkOpener.h"
#include "windows/WaitCursor.h"
#include "windows/WindowHost.h"

namespace kestrum {

namespace {

// Grid names, looked up again through panel(); they must match the names given in the declare
// functions.
const QString kEvents = QStringLiteral("Events");
const QString kQuotes = QStringLiteral("Quotes");
const QString kUploads = QStringLiteral("Uploads");
const QString kId = QStringLiteral("ID");
const QString kState = QStringLiteral("STATE");

WindowStyle commissionStyle()
{
    WindowStyle style;
    style.headColor = QColor(0x5F, 0x9E, 0xA0); // cadet blue
    style.headFontColor = Qt::white;
    style.searchDelayMs = 0; // no search box
    style.goBackHint = QStringLiteral("Go back to Artist/Client");
    style.helpFile = QStringLiteral("HELP_CommissionWindow.md");
    return style;
}

// An event's DATE as the grid holds it ("YYYY-MM-DD HH:MM:SS").
QDateTime eventDateTime(const QVariant& value)
{
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime();
    const QString text = value.toString().trimmed();
    QDateTime when = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!when.isValid())
        when = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd")).startOfDay();
    return when;
}

// NULL reads as an empty string, so a NULL field and an empty one test the same with isEmpty().
QString text(const QVariant& value)
{
    return value.isNull() ? QString() : value.toString();
}

QPushButton* folderButton(QWidget* parent, const QString& name, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setFixedWidth(75);
    return button;
}

} // namespace

// The pages come first because the declare functions use m_eventsPanel and m_subTabs as grid
// containers. Events is declared before the two grids that name it as master.
TCommissionForm::TCommissionForm(WindowHost& host, QWidget* parent)
    : DataWindow(host, QStringLiteral("CommissionForm"), commissionStyle(), parent)
{
    buildEventsPage();
    buildFilesPage();
    declareEvents();
    declareQuotes();
    declareUploads();
    pageControl()->setCurrentWidget(m_eventsPage);
}

QString TCommissionForm::commissionKey() const
{
    return GuidToSql(CommissionId);
}

bool TCommissionForm::showsRecord(const QString& kind, const QString& id) const
{
    return WindowShowsRecord(WindowKind::Commission, commissionKey(), kind, id);
}

QString TCommissionForm::currentEventId() const
{
    // With no current event this is empty. The quote and upload queries then ask for EVENT_ID = ''
    // and show nothing.
    const DataSet* events = panel(kEvents).dataSet();
    return events->currentRow() < 0 ? QString() : text(events->fieldValue(kId));
}

void TCommissionForm::buildEventsPage()
{
    m_eventsPage = new QWidget(pageControl());
    m_eventsPage->setObjectName(QStringLiteral("tsEvents"));
    auto* layout = new QVBoxLayout(m_eventsPage);
    layout->setContentsMargins(0, 0, 0, 0);
    m_splitter = new QSplitter(Qt::Vertical, m_eventsPage);
    m_splitter->setObjectName(QStringLiteral("Splitter1"));
    m_splitter->setHandleWidth(3);
    m_splitter->setChildrenCollapsible(false);
    m_eventsPanel = new QWidget(m_splitter);
    m_eventsPanel->setObjectName(QStringLiteral("PanelEvents"));
    m_subTabs = new QTabWidget(m_splitter);
    m_subTabs->setObjectName(QStringLiteral("PageControl2"));
    m_subTabs->tabBar()->setFocusPolicy(Qt::NoFocus);
    // A quote saved without a local amount is said here: the window has no status line.
    m_quoteNote = new QLabel(m_subTabs);
    m_quoteNote->setObjectName(QStringLiteral("lblQuoteNote"));
    m_quoteNote->setStyleSheet(QStringLiteral("QLabel { color: #a03000; padding-right: 6px; }"));
    m_subTabs->setCornerWidget(m_quoteNote, Qt::TopRightCorner);
    m_splitter->addWidget(m_eventsPanel);
    m_splitter->addWidget(m_subTabs);
    // The events panel keeps its height when the window grows; the sub-tabs take all the extra
    // room, starting from 209 and 340 pixels.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({209, 340});
    layout->addWidget(m_splitter);
    pageControl()->addTab(m_eventsPage, QStringLiteral("Events/Quotes/Uploads"));
}

void TCommissionForm::buildFilesPage()
{
    m_filesPage = new QWidget(pageControl());
    m_filesPage->setObjectName(QStringLiteral("tsFiles"));
    auto* layout = new QVBoxLayout(m_filesPage);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* top = new QWidget(m_filesPage);
    top->setObjectName(QStringLiteral("PanelFolder"));
    top->setFixedHeight(41);
    auto* row = new QHBoxLayout(top);
    row->setContentsMargins(8, 8, 8, 8);
    m_folderEdit = new QLineEdit(top);
    m_folderEdit->setObjectName(QStringLiteral("FolderEdit"));
    row->addWidget(m_folderEdit, 1);
    QPushButton* select = folderButton(top, QStringLiteral("BtnFolderSelect"), QStringLiteral("Select"));
    QPushButton* save = folderButton(top, QStringLiteral("BtnFolderSave"), QStringLiteral("Save"));
    QPushButton* open = folderButton(top, QStringLiteral("BtnFolderOpen"), QStringLiteral("Open"));
    row->addWidget(select);
    row->addWidget(save);
    row->addWidget(open);
    // Each button runs its action through guarded with this window. Open also stores the typed
    // folder first, because openFolder begins with saveFolder.
    connect(select, &QPushButton::clicked, this, [this] { guarded([&] { selectFolder(); }, this); });
    connect(save, &QPushButton::clicked, this, [this] { guarded([&] { saveFolder(); }, this); });
    connect(open, &QPushButton::clicked, this, [this] { guarded([&] { openFolder(); }, this); });
    layout->addWidget(top);
    m_folderList = new FolderListView(m_filesPage);
    layout->addWidget(m_folderList, 1);
    layout->addStretch(0);
    // A reload shows the stored folder, not whatever is typed in the edit box.
    connect(m_folderList, &FolderListView::reloadRequested, this,
            [this] { guarded([&] { ShowFolder(SavedFolder); }, this); });
    connect(m_folderList, &FolderListView::openRequested, this,
            [this](const QString& path) { guarded([&] { openFolderItem(path); }, this); });
    pageControl()->addTab(m_filesPage, QStringLiteral("Files"));
}

void TCommissionForm::declareEvents()
{
    GridDecl grid;
    grid.name = kEvents;
    grid.container = m_eventsPanel;
    grid.query.select = QStringLiteral("select * from vw_COMMISSION_EVENT ");
    // A lambda, so the filter is built at each query from the CommissionId set after construction,
    // not from its empty value at declare time.
    grid.query.parentWhere = [this] { return ParentWhere(QStringLiteral("COMMISSION_ID"), commissionKey()); };
    UseGridOrder(grid.query, CommissionEventOrder());
    GridColumn state = DeclColumn(u"STATE", 94);
    state.pickList = CommissionEventStates();
    state.dropDownRows = 25;
    grid.columns = {DeclColumn(u"DATE", 0, FieldKind::Date), state, DeclColumn(u"ANNOTATION", 352)};
    grid.statusPanel = false;
    grid.deleteTable = TableName(RecordKind::Event);
    grid.mainField = kState;
    // A new event gets its ids and this commission's key, plus the DATE that NewRowDate()
    // supplies.
    grid.newRecord = [this](DataSet& row) {
        SetNewRowIds(row, connection(), QStringLiteral("COMMISSION_ID"), commissionKey());
        row.setValue(QStringLiteral("DATE"), NewRowDate());
    };
    grid.beforePost = [this](DataSet& row) {
        // A post started by writeAnnotation always uses the system-annotation rule, even when the
        // row is being inserted. Otherwise the rule follows the row state: Insert for a new row,
        // Edit for all others.
        const EventSave mode = m_writingAnnotation                          ? EventSave::SystemAnnotation
                               : row.state() == DataSetState::Insert ? EventSave::Insert
                                                                      : EventSave::Edit;
        ApplyCommissionEventSaveRule(connection(), row, mode);
    };
    addGrid(std::move(grid));
}

void TCommissionForm::declareQuotes()
{
    GridDecl grid;
    grid.name = kQuotes;
    grid.caption = QStringLiteral("Quote");
    grid.pageControl = m_subTabs;
    grid.master = kEvents;
    // The Quote tab is shown only while the current event's STATE passes IsQuoteState; NULL counts
    // as an empty state.
    grid.shownFor = [](const DataSet& events) { return IsQuoteState(text(events.fieldValue(kState))); };
    grid.query.select = QStringLiteral("select * from vw_QUOTE ");
    grid.query.parentWhere = [this] { return QStringLiteral("where EVENT_ID = '") + currentEventId() + QStringLiteral("' "); };
    UseGridOrder(grid.query, QuoteOrder());
    GridColumn local = DeclColumn(u"AMOUNT_LOCAL");
    local.localAmount = true;
    local.blankWhenNull = true; // a quote saved without a local amount does not read "0.00"
    grid.columns = {DeclColumn(u"NO"),    DeclColumn(u"AMOUNT"), DeclColumn(u"CURRENCY"),
                    local,            DeclColumn(u"IS_FREE", 0, FieldKind::Boolean), DeclColumn(u"DESCRIPTION", 261)};
    grid.statusPanel = false;
    grid.deleteTable = TableName(RecordKind::Quote);
    grid.mainField = QStringLiteral("AMOUNT");
    // NO comes from NextQuoteNo for the current event, so numbering runs per event. A new quote
    // starts as not free.
    grid.newRecord = [this](DataSet& row) {
        const QString event = currentEventId();
        SetNewRowIds(row, connection(), QStringLiteral("EVENT_ID"), event);
        row.setValue(QStringLiteral("NO"), NextQuoteNo(connection(), event));
        row.setValue(QStringLiteral("IS_FREE"), 0);
    };
    // The save rule gets the event's DATE for the local amount. The note text is only kept here
    // and shown in afterPost, so a post that fails leaves the label as it was.
    grid.beforePost = [this](DataSet& row) {
        const DataSet* events = panel(kEvents).dataSet();
        const LocalAmountResult result =
            ApplyQuoteSaveRule(connection(), row, eventDateTime(events->fieldValue(QStringLiteral("DATE"))));
        m_pendingQuoteNote = LocalAmountNote(result, text(row.value(QStringLiteral("CURRENCY"))), localCurrency());
    };
    // The label is set first, then the annotation is rewritten. That rewrite posts the current
    // Events row.
    grid.afterPost = [this](DataSet&) {
        m_quoteNote->setText(m_pendingQuoteNote);
        RegnerateQuoteAnnotation();
    };
    grid.afterDelete = [this](DataSet&, bool) { RegnerateQuoteAnnotation(); };
    addGrid(std::move(grid));
}

void TCommissionForm::declareUploads()
{
    GridDecl grid;
    grid.name = kUploads;
    grid.caption = QStringLiteral("Upload");
    grid.pageControl = m_subTabs;
    grid.master = kEvents;
    grid.shownFor = [](const DataSet& events) { return IsUploadState(text(events.fieldValue(kState))); };
    grid.query.select = QStringLiteral("select * from vw_UPLOAD ");
    grid.query.parentWhere = [this] { return QStringLiteral("where EVENT_ID = '") + currentEventId() + QStringLiteral("' "); };
    UseGridOrder(grid.query, UploadOrder());
    GridColumn page = DeclColumn(u"PAGE", 131);
    page.pickListConfig = PickList::ArtPages;
    grid.columns = {DeclColumn(u"NO"), page, DeclColumn(u"URL", 242), DeclColumn(u"PROHIBIT", 0, FieldKind::Boolean),
                    DeclColumn(u"ANNOTATION", 200)};
    grid.statusPanel = false;
    grid.deleteTable = TableName(RecordKind::Upload);
    // Returns false only when both PAGE and URL are empty or NULL.
    grid.insertWorthKeeping = [](const DataSet& row) {
        return !text(row.fieldValue(QStringLiteral("PAGE"))).isEmpty()
               || !text(row.fieldValue(QStringLiteral("URL"))).isEmpty();
    };
    grid.newRecord = [this](DataSet& row) {
        const QString event = currentEventId();
        SetNewRowIds(row, connection(), QStringLiteral("EVENT_ID"), event);
        row.setValue(QStringLiteral("NO"), NextUploadNo(connection(), event));
        row.setValue(QStringLiteral("PROHIBIT"), 0);
    };
    grid.beforePost = [](DataSet& row) { ApplyUploadSaveRule(row); };
    grid.afterPost = [this](DataSet&) { RegnerateUploadAnnotation(); };
    grid.afterDelete = [this](DataSet&, bool) { RegnerateUploadAnnotation(); };
    GridPanel& uploads = addGrid(std::move(grid));
    // The viewport's double-clicks reach eventFilter below, which opens web links.
    uploads.grid()->viewport()->installEventFilter(this);
}

void TCommissionForm::Init()
{
    const auto commission =
        GetTable(connection(), QStringLiteral("select * from vw_COMMISSION where ID = ?"), {commissionKey()});
    if (commission->rowCount() == 0)
        throw SilentAbort(); // deleted since the opener looked: nothing opens
    CommissionName = text(commission->value(0, QStringLiteral("NAME")));
    // IS_ARTIST equal to 1 selects the artist wording of the title; any other value selects the
    // client wording.
    setCaption(CommissionWindowTitle(commission->value(0, QStringLiteral("IS_ARTIST")).toInt() == 1, CommissionName,
                                     text(commission->value(0, QStringLiteral("ARTIST_NAME")))));
    // Read before the grids load, because the quote beforePost builds its note from
    // localCurrency().
    readLocalCurrency();
    {
        // The wait cursor lasts until the end of the block, folder listing included.
        WaitCursor wait;
        loadGrids();
        // The first quote event is where the work of a commission is usually continued.
        panel(kEvents).dataSet()->locate(kState, QStringLiteral("quote"));
        try {
            SavedFolder = text(GetScalar(connection(), QStringLiteral("select FOLDER from COMMISSION where ID = ?"),
                                         {commissionKey()}));
            m_folderEdit->setText(SavedFolder);
            ShowFolder(SavedFolder);
        } catch (const Error&) {
            // A folder that cannot be shown leaves the list hidden; the window opens anyway.
        }
    }
}

// Each delegates to its grid's buildQuery; the text is passed through unchanged.
QString TCommissionForm::BuildCommissionEventQuery(const QString& searchText)
{
    return panel(kEvents).buildQuery(searchText);
}

QString TCommissionForm::BuildQuoteQuery(const QString& searchText)
{
    return panel(kQuotes).buildQuery(searchText);
}

QString TCommissionForm::BuildUploadQuery(const QString& searchText)
{
    return panel(kUploads).buildQuery(searchText);
}

QString TCommissionForm::quoteNote() const
{
    return m_quoteNote->text();
}

void TCommissionForm::writeAnnotation(const QString& annotation)
{
    DataSet& events = *panel(kEvents).dataSet();
    // With no current event there is nothing to annotate, and the call is ignored.
    if (events.currentRow() < 0)
        return;
    // Restores false when the function returns or throws, so only the post below sees the flag
    // raised.
    const QScopedValueRollback writing(m_writingAnnotation, true);
    // A row already in edit stays in that edit, so any unsaved user changes on it are posted
    // together with the annotation.
    if (!events.isEditing())
        events.edit();
    events.setValue(QStringLiteral("ANNOTATION"), annotation);
    events.post();
}

void TCommissionForm::RegnerateQuoteAnnotation()
{
    // The annotation text is built from the database rows of the current event, so it reflects the
    // post or delete just done.
    writeAnnotation(QuoteAnnotation(connection(), currentEventId()));
}

void TCommissionForm::RegnerateUploadAnnotation()
{
    writeAnnotation(UploadAnnotation(connection(), currentEventId()));
}

void TCommissionForm::openUpload()
{
    const DataSet& uploads = *panel(kUploads).dataSet();
    // Nothing opens while the upload row is being edited or when there is no current row. An empty
    // URL from WebLinkUrl means the text is not a link.
    if (uploads.isEditing() || uploads.currentRow() < 0)
        return;
    const QUrl url = WebLinkUrl(text(uploads.fieldValue(QStringLiteral("URL"))));
    if (!url.isEmpty())
        OpenLink(url);
}

bool TCommissionForm::eventFilter(QObject* watched, QEvent* event)
{
    GridPanel& uploads = panel(kUploads);
    if (watched == uploads.grid()->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        // A double-click on a saved upload with a web address opens it
        // instead of editing the cell.
        DataSet& rows = *uploads.dataSet();
        const QModelIndex index = uploads.grid()->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        if (index.isValid() && !rows.isEditing()) {
            bool opened = false;
            guarded([&] {
                // The move to the clicked row can be refused, so the link is opened only if the
                // current row really is the clicked one.
                rows.setCurrentRow(index.row());
                if (rows.currentRow() == index.row() && IsWebLink(text(rows.fieldValue(QStringLiteral("URL"))))) {
                    openUpload();
                    opened = true;
                }
            }, this);
            // The double-click is consumed only when a link was opened. Otherwise it goes on to
            // DataWindow::eventFilter and the normal cell editing.
            if (opened)
                return true;
        }
    }
    return DataWindow::eventFilter(watched, event);
}

void TCommissionForm::ShowFolder(const QString& path)
{
    m_folderList->showFolder(path);
}

void TCommissionForm::selectFolder()
{
    // The dialog starts at the typed folder. On cancel, an empty result, the edit box keeps its
    // text.
    const QString chosen = Dialogs::instance().directory(this, m_folderEdit->text().trimmed());
    if (!chosen.isEmpty())
        m_folderEdit->setText(chosen);
}

void TCommissionForm::saveFolder()
{
    const QString folder = m_folderEdit->text().trimmed();
    ShowFolder(folder); // a folder that cannot be read stops here, before anything is stored
    ExecSql(connection(), QStringLiteral("update COMMISSION set FOLDER = ? where ID = ?"), {folder, commissionKey()});
    // SavedFolder changes only after the update succeeded, so reload and Open keep using the old
    // path on failure.
    SavedFolder = folder;
    announceChange(TableName(RecordKind::Commission));
}

void TCommissionForm::openFolder()
{
    saveFolder();
    // A path that is not an existing directory, an empty one included, only beeps, but the path
    // has already been stored by saveFolder.
    if (!QFileInfo(SavedFolder).isDir()) {
        Dialogs::instance().beep();
        return;
    }
    DesktopService::instance().openPath(SavedFolder);
}

void TCommissionForm::openFolderItem(const QString& path)
{
    if (!path.isEmpty())
        DesktopService::instance().openPath(path);
}

void TCommissionForm::goBack()
{
    const QVariant artist =
        GetScalar(connection(), QStringLiteral("select ARTIST_ID from COMMISSION where ID = ?"), {commissionKey()});
    // A commission without ARTIST_ID leaves the window as it is.
    if (artist.isNull())
        return;
    DataWindow* window = host().OpenDbObject(TableName(RecordKind::Artist), QUuid::fromString(artist.toString()));
    if (!window)
        return;
    // The artist window names both its page and its commissions grid "tsCommissions". The row of
    // this commission is located there by ID.
    const QString commissions = QStringLiteral("tsCommissions");
    window->activatePage(commissions);
    window->panel(commissions).dataSet()->locate(kId, commissionKey());
}

} // namespace kestrum
