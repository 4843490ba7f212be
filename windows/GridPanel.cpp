/*
 * Turns a GridDecl into a working grid: a DataSet on the window's connection, a DataSetModel over
 * it, a DataGrid view, a Navigator and an optional status bar with CSV, Open and Refresh buttons.
 * wireHooks places panel rules in the data set's hooks around the declaration's own callbacks,
 * keeping masters and details apart: pending detail rows are posted before the master edits or
 * scrolls, and details follow the master's current row. load reads with the saved search, reload
 * with a given search and refresh requeries keeping the row; m_loaded, m_stale and m_masterKey
 * tell followMaster whether a new read is needed. The sort state is shared by reference and
 * updated on header clicks.
 */
#include "windows/GridPanel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QUuid>
#include <QVBoxLayout>

#include "books/BookConfig.h"
#include "windows/DataGrid.h"
#include "windows/DataWindow.h"
#include "windows/Dialogs.h"
#include "windows/Guard.h"
#include "windows/WaitCursor.h"
#include "windows/WindowHost.h"
#include "windows/core/CsvExport.h"
#include "windows/core/DataSetModel.h"
#include "windows/core/RowOps.h"

namespace kestrum {

namespace {

// Filter in Qt's "description (pattern);;..." form for the save dialog.
const QString kCsvFilter = QStringLiteral("CSV files (*.csv);;All files (*)");

// The fixed width of 99 keeps all status buttons the same size.
QPushButton* statusButton(QWidget* parent, const QString& name, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setFixedWidth(99);
    return button;
}

} // namespace

// sort is kept by reference, so the SortState must outlive the panel; build must run before
// wireHooks, which installs hooks on the data set build creates.
GridPanel::GridPanel(DataWindow& window, GridDecl decl, SortState& sort, QWidget* parent)
    : QWidget(parent), m_window(window), m_decl(std::move(decl)), m_sort(sort)
{
    build();
    wireHooks();
}

GridPanel::~GridPanel()
{
    // The views go first: they must not follow a data set that is going away.
    delete m_navigator;
    delete m_grid;
    // The data set is a child of the panel and outlives this body; disconnecting stops its signals
    // from reaching the panel's lambdas while the rest is torn down.
    m_dataSet->disconnect();
}

void GridPanel::build()
{
    const GridDecl& d = m_decl;
    const QString& name = d.name;
    setObjectName(d.tabName);
    m_dataSet = new DataSet(m_window.connection(), d.dataSetName, this);
    m_dataSet->setOwnerName(m_window.objectName());
    m_dataSet->setBaseTable(d.baseTable);
    m_dataSet->setKeyColumn(d.keyColumn);
    for (const QString& field : d.readOnlyFields)
        m_dataSet->setFieldReadOnly(field);
    // Calculated fields are added before the column kinds and the model are set up.
    for (const auto& [field, kind, function] : d.calculatedFields)
        m_dataSet->addCalculatedField(field, kind, function);
    for (const GridColumn& column : d.columns) {
        // An explicit column kind wins; a localAmount column left on Auto becomes Money.
        if (column.kind != FieldKind::Auto)
            m_dataSet->setFieldKind(column.field, column.kind);
        else if (column.localAmount)
            m_dataSet->setFieldKind(column.field, FieldKind::Money);
        if (column.readOnly)
            m_dataSet->setFieldReadOnly(column.field);
    }
    m_model = new DataSetModel(m_dataSet, d.columns, this);
    m_model->setCellRule(d.cellEditable);
    connect(m_model, &DataSetModel::editFailed, this,
            [this](const QString& message) { Dialogs::instance().error(this, message); });

    m_grid = new DataGrid(m_model, this);
    m_grid->setObjectName(QStringLiteral("dbg") + name);
    m_grid->keyField = d.keyField;
    m_grid->insertKeyAppends = d.insertKeyAppends;
    // The Open action, by key, double-click and button, exists only when the declaration has an
    // onOpen callback or an openTable.
    const bool opens = bool(d.onOpen) || !d.openTable.isEmpty();
    if (opens)
        m_grid->onOpen = [this] { openRow(); };
    m_grid->onRefresh = [this] { refresh(); };
    // Model columns follow declaration order, so column index c matches d.columns[c].
    for (int c = 0; c < d.columns.size(); ++c) {
        m_grid->setColumnHidden(c, !d.columns.at(c).visible);
        if (d.columns.at(c).width > 0)
            m_grid->setColumnWidth(c, d.columns.at(c).width);
    }
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { guarded([&] { sortByColumn(column); }, this); });

    m_navigator = new Navigator(m_grid, d.navButtons, this);
    m_navigator->setObjectName(QStringLiteral("nav") + name);

    // The right-hand column holds the grid, then footers, then the status bar; m_gridColumn is
    // kept so that addPane and addFooter can change it later.
    auto* right = new QVBoxLayout;
    m_gridColumn = right;
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    right->addWidget(m_grid, 1);
    if (d.statusPanel) {
        m_status = new QFrame(this);
        m_status->setObjectName(QStringLiteral("sb") + name);
        m_status->setFixedHeight(31);
        auto* bar = new QHBoxLayout(m_status);
        bar->setContentsMargins(2, 2, 2, 2);
        if (d.csvButton) {
            m_csvButton = statusButton(m_status, QStringLiteral("csv") + name, QStringLiteral("Save as CSV"));
            connect(m_csvButton, &QPushButton::clicked, this, [this] { guarded([&] { exportCsv(); }, this); });
            bar->addWidget(m_csvButton);
        }
        if (opens) {
            m_openButton = statusButton(m_status, d.openName, QStringLiteral("Open"));
            connect(m_openButton, &QPushButton::clicked, this, [this] { guarded([&] { openRow(); }, this); });
            bar->addWidget(m_openButton);
        }
        if (d.refreshButton) {
            m_refreshButton = statusButton(m_status, d.refreshName, QStringLiteral("Refresh"));
            m_refreshButton->setIcon(style()->standardIcon(QStyle::SP_BrowserReload, nullptr, m_refreshButton));
            connect(m_refreshButton, &QPushButton::clicked, this, [this] { guarded([&] { refresh(); }, this); });
            bar->addWidget(m_refreshButton);
        }
        m_statusLabel = new QLabel(m_status);
        m_statusLabel->setObjectName(QStringLiteral("sb") + name + QStringLiteral("Caption"));
        m_statusLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        bar->addWidget(m_statusLabel, 1);
        right->addWidget(m_status);
    }
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_navigator);
    row->addLayout(right, 1);
}

// The first pane swaps the grid for a vertical splitter that holds the grid on top; later panes
// stack below the earlier ones.
void GridPanel::addPane(QWidget* pane)
{
    if (!m_splitter) {
        m_splitter = new QSplitter(Qt::Vertical, this);
        m_splitter->setObjectName(QStringLiteral("spl") + m_decl.name);
        m_splitter->setChildrenCollapsible(false);
        m_gridColumn->replaceWidget(m_grid, m_splitter);
        m_splitter->addWidget(m_grid);
    }
    m_splitter->addWidget(pane);
}

void GridPanel::addFooter(QWidget* footer)
{
    footer->setParent(this);
    // A footer goes just above the status bar, or last when there is none: with the grid and a
    // status bar the count is 2, the status bar is at 1 and the footer goes to 1.
    const int status = m_status ? m_gridColumn->indexOf(m_status) : -1;
    m_gridColumn->insertWidget(status < 0 ? m_gridColumn->count() : status, footer);
}

void GridPanel::wireHooks()
{
    DataSet& set = *m_dataSet;
    set.beforeEdit = [this](DataSet& ds) {
        // A master row and the rows below it are never edited at once: the
        // side being left is saved first.
        for (auto it = m_details.rbegin(); it != m_details.rend(); ++it)
            (*it)->postPending();
        postMasterPending();
        if (m_decl.guardDeletedRows)
            CheckRowNotDeleted(ds, m_decl.keyField);
        if (m_decl.beforeEdit)
            m_decl.beforeEdit(ds);
    };
    set.beforeInsert = [this](DataSet& ds) {
        // SilentAbort stops the insert with no message.
        if (m_decl.refuseInsert)
            throw SilentAbort();
        postMasterPending();
        if (m_decl.beforeInsert)
            m_decl.beforeInsert(ds);
    };
    set.beforeDelete = [this](DataSet& ds) { deleteRow(ds); };
    set.beforeScroll = [this](DataSet& ds) {
        // A detail's pending rows belong to the master's current row.
        for (GridPanel* detail : m_details)
            detail->postPending();
        if (m_decl.beforeScroll)
            m_decl.beforeScroll(ds);
    };
    set.afterScroll = [this](DataSet& ds) {
        updateStatus();
        if (m_decl.afterScroll)
            m_decl.afterScroll(ds);
    };
    // newRecord and beforePost are passed on unchanged, with no panel rule around them.
    set.newRecord = m_decl.newRecord;
    set.beforePost = m_decl.beforePost;
    set.afterPost = [this](DataSet& ds) {
        if (m_decl.afterPost)
            m_decl.afterPost(ds);
        // A saved row may now be one that a detail's tab belongs to.
        for (GridPanel* detail : m_details)
            guarded([&] { detail->followMaster(); }, detail);
        // Each post announces the base table, so other grids and windows can read it again.
        emit rowsChanged(this, m_decl.baseTable);
    };
    connect(&set, &DataSet::reset, this, [this] { updateStatus(); });
    connect(&set, &DataSet::rowRemoved, this, [this] { updateStatus(); });
    connect(&set, &DataSet::rowInserted, this, [this] { updateStatus(); });
    // Every change of current row lets each detail decide whether to read again or wait until
    // shown.
    connect(&set, &DataSet::currentRowChanged, this, [this] {
        for (GridPanel* detail : m_details)
            guarded([&] { detail->followMaster(); }, detail);
    });
}

QString GridPanel::statusText() const
{
    return m_statusLabel ? m_statusLabel->text() : QString();
}

// Needs the status bar, so only for a declaration with statusPanel; the new label goes left of the
// row count.
QLabel* GridPanel::addStatusLabel(const QString& objectName)
{
    auto* label = new QLabel(m_status);
    label->setObjectName(objectName);
    auto* bar = static_cast<QHBoxLayout*>(m_status->layout());
    bar->insertWidget(bar->indexOf(m_statusLabel), label);
    return label;
}

void GridPanel::updateStatus()
{
    // The three trailing spaces keep the count off the right edge.
    if (m_statusLabel)
        m_statusLabel->setText(RowCountText(*m_dataSet) + QStringLiteral("   "));
}

bool GridPanel::isShown() const
{
    // Judged relative to the window, so a panel on an inactive tab counts as hidden even while the
    // window itself is not on screen.
    return isVisibleTo(&m_window);
}

QString GridPanel::buildQuery(const QString& searchText) const
{
    // The declared query, the shared sort state and a search filter over the model's columns make
    // one SQL text.
    return BuildGridQuery(m_decl.query, m_sort, searchText,
                          GridSearchFilter(searchText, m_model->columns(), m_dataSet));
}

void GridPanel::afterOpening()
{
    if (m_decl.columnsFromQuery) {
        QStringList fields;
        for (int f = 0; f < m_dataSet->fieldCount(); ++f)
            fields.append(m_dataSet->field(f).name);
        QStringList shown;
        for (const GridColumn& column : m_model->columns())
            shown.append(column.field);
        // A new set of columns resets the view's widths and hidden columns, so
        // only a changed field list builds them anew.
        if (fields != shown) {
            // The sorted column is remembered by field name, since column indexes change with the
            // new field list.
            const int sorted = m_grid->sortedColumn();
            const QString sortedField = sorted >= 0 && sorted < shown.size() ? shown.at(sorted) : QString();
            QList<GridColumn> columns;
            for (const QString& field : std::as_const(fields))
                columns.append(GridColumn(field));
            m_model->setColumns(columns);
            // The sort mark follows its field to where it is now.
            const int moved = sortedField.isEmpty() ? -1 : int(fields.indexOf(sortedField));
            // The sign of sortTag is kept and its size becomes the new index plus one: a
            // descending mark of -3 on a field now at index 0 becomes -1; a field that has gone
            // clears the mark to 0.
            m_grid->sortTag = moved < 0 ? 0 : (m_grid->sortTag < 0 ? -(moved + 1) : moved + 1);
            m_grid->setSortedColumn(moved);
        }
    }
    if (m_decl.afterOpen)
        m_decl.afterOpen(*this);
}

void GridPanel::load()
{
    WaitCursor wait;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        GridColumn& column = m_model->column(c);
        // Pick lists are read from the database on every load, so changes to them show up without
        // a restart.
        if (column.pickListConfig) {
            column.pickList = ReadPickList(m_window.connection(), *column.pickListConfig);
            column.dropDownRows = kPickListDropDownRows;
        }
        if (column.localAmount) {
            column.displayFormat = LocalAmountDisplayFormat(m_window.localCurrency());
            column.editFormat = LocalAmountEditFormat();
        }
    }
    // The open editor's text goes into the row first, and checkBrowseMode then settles the pending
    // row before the data set closes.
    m_grid->commitEditor();
    m_dataSet->checkBrowseMode();
    const QString sql = buildQuery(m_savedSearch);
    // Tried once per showing: a failing query leaves the grid empty until a refresh.
    m_loaded = true;
    m_stale = false;
    // Records the master key this read was made for; followMaster compares against it to skip
    // needless reads.
    m_masterKey = QString();
    if (!m_decl.master.isEmpty()) {
        const DataSet* master = m_window.panel(m_decl.master).dataSet();
        if (master->currentRow() >= 0)
            m_masterKey = master->value(master->currentRow(), m_window.panel(m_decl.master).decl().keyField).toString();
    }
    m_dataSet->close();
    m_dataSet->setSql(sql);
    m_dataSet->open();
    afterOpening();
    if (m_decl.startOnLastRow)
        m_dataSet->last();
    // Only load and refresh auto-size the columns; reload does not, so a sort click keeps the
    // user's widths.
    AutoSizeColumns(m_grid, 120, 500);
}

// Used for sorting: the search text is used for this read only and m_savedSearch is left as it is.
void GridPanel::reload(const QString& searchText)
{
    WaitCursor wait;
    m_grid->commitEditor();
    // A pending change is saved, not lost, when the grid is read anew.
    m_dataSet->checkBrowseMode();
    const QString sql = buildQuery(searchText);
    m_dataSet->close();
    m_dataSet->setSql(sql);
    m_loaded = true;
    m_stale = false;
    m_dataSet->open();
    afterOpening();
}

void GridPanel::refresh()
{
    WaitCursor wait;
    m_grid->commitEditor();
    if (m_decl.beforeRefresh)
        m_decl.beforeRefresh();
    // A data set that was never opened is loaded in full; an open one is requeried and keeps its
    // current row by keyField.
    if (!m_dataSet->isOpen()) {
        load();
        return;
    }
    m_stale = false;
    RequeryKeepPosition(*m_dataSet, m_decl.keyField);
    afterOpening();
    AutoSizeColumns(m_grid, 120, 500);
}

bool GridPanel::requeryKeepingRow()
{
    // Refuses, returning false, while the data set is closed or any grid of the window is editing,
    // so a pending edit elsewhere is never disturbed.
    if (!m_dataSet->isOpen() || m_window.anyEditing())
        return false;
    m_stale = false;
    RequeryKeepPosition(*m_dataSet, m_decl.keyField);
    afterOpening();
    return true;
}

void GridPanel::followMaster()
{
    const GridPanel& master = m_window.panel(m_decl.master);
    const DataSet* rows = master.dataSet();
    showForMasterRow(*rows);
    const QString key = rows->currentRow() < 0 ? QString()
                                               : rows->value(rows->currentRow(), master.decl().keyField).toString();
    // Nothing to do when this master row was already read and no other window made it stale.
    if (m_loaded && key == m_masterKey && !m_stale)
        return;
    if (isShown() && m_window.isStarted())
        load();
    else
        m_loaded = false; // read for the new master row once shown
}

void GridPanel::showForMasterRow(const DataSet& master)
{
    QTabWidget* tabs = m_decl.pageControl;
    // Only panels declared with shownFor and a page control hide and show their tab by master row.
    if (!m_decl.shownFor || !tabs)
        return;
    const int index = tabs->indexOf(this);
    if (index < 0)
        return;
    // A closed master or one with no current row hides the tab, and shownFor is never called for
    // it.
    const bool belongs = master.isOpen() && master.currentRow() >= 0 && m_decl.shownFor(master);
    tabs->setTabVisible(index, belongs);
    if (belongs) {
        setVisible(true);
        // A tab that belongs to the row is also made current.
        tabs->setCurrentIndex(index);
        return;
    }
    // With no tab left the tab control would still show the last page.
    bool anyVisible = false;
    for (int i = 0; i < tabs->count(); ++i)
        anyVisible = anyVisible || tabs->isTabVisible(i);
    if (!anyVisible)
        setVisible(false);
}

void GridPanel::postMasterPending()
{
    // A panel without a master has nothing to post above it.
    if (m_decl.master.isEmpty())
        return;
    GridPanel& master = m_window.panel(m_decl.master);
    if (master.dataSet()->isEditing())
        master.postPending();
}

void GridPanel::sortByColumn(int column)
{
    WaitCursor wait;
    // ToggleSortColumn returns the new direction; the shared state gets field and direction so
    // later reads keep the order.
    const bool ascending = ToggleSortColumn(m_grid, column);
    m_sort.order = m_model->columns().at(column).field;
    m_sort.asc = ascending;
    reload(m_window.searchText());
}

void GridPanel::exportCsv()
{
    // The cell being typed is committed so the file holds the text on screen.
    m_grid->commitEditor();
    const QString fileName = Dialogs::instance().saveFileName(this, m_csvFileName, kCsvFilter, QStringLiteral("csv"));
    if (fileName.isEmpty())
        return;
    // The chosen name is suggested the next time.
    m_csvFileName = fileName;
    ExportGridToCsv(*m_dataSet, m_model->columns(), fileName);
}

void GridPanel::openRow()
{
    if (m_decl.onOpen) {
        m_decl.onOpen();
        return;
    }
    DataSet& set = *m_dataSet;
    // A pending row is saved first so that a new row has its key before anything opens.
    if (set.isEditing())
        set.post();
    const QVariant id = set.currentRow() < 0 ? QVariant() : set.fieldValue(m_decl.keyField);
    if (id.isNull()) {
        Dialogs::instance().beep();
        return;
    }
    m_window.host().OpenDbObject(m_decl.openTable, QUuid::fromString(id.toString()));
}

// Runs as the data set's beforeDelete hook; an onDelete callback replaces the cascade entirely.
void GridPanel::deleteRow(DataSet& set)
{
    if (m_decl.onDelete) {
        m_decl.onDelete(set);
        return;
    }
    if (m_decl.deleteTable.isEmpty())
        return; // this grid deletes nothing
    // afterDelete learns whether the row actually went, since the confirmation may be refused.
    const bool deleted = m_window.deleteRowCascade(*this, m_decl.deleteTable);
    if (m_decl.afterDelete)
        m_decl.afterDelete(set, deleted);
}

bool GridPanel::worthKeeping() const
{
    // The declaration's own test wins; next, with no mainField, any change is enough; otherwise
    // the trimmed mainField must not be empty.
    if (m_decl.insertWorthKeeping)
        return m_decl.insertWorthKeeping(*m_dataSet);
    if (m_decl.mainField.isEmpty())
        return m_dataSet->isModified();
    return !m_dataSet->fieldValue(m_decl.mainField).toString().trimmed().isEmpty();
}

void GridPanel::postPending()
{
    m_grid->commitEditor();
    if (m_dataSet->state() == DataSetState::Edit)
        m_dataSet->post();
    else if (m_dataSet->state() == DataSetState::Insert) {
        // A new row not worth keeping is cancelled, so an empty row left by Insert disappears
        // instead of being saved.
        if (worthKeeping())
            m_dataSet->post();
        else
            m_dataSet->cancel();
    }
}

} // namespace kestrum
