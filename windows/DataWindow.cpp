#include "windows/DataWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "db/ConnHelper.h"
#include "windows/DataGrid.h"
#include "windows/Dialogs.h"
#include "windows/Guard.h"
#include "windows/WaitCursor.h"
#include "windows/WindowHost.h"
#include "windows/core/CsvExport.h"
#include "windows/core/DataSetModel.h"
#include "windows/core/RowOps.h"
#include "windows/core/SearchFilter.h"

namespace kestrum {

namespace {

const QString kDeleteQuestion = QStringLiteral("Do you really want to delete this line and all data connected to it?");
const QString kCsvFilter = QStringLiteral("CSV files (*.csv);;All files (*)");

QString uniqueName(WindowHost& host, const QString& className)
{
    QStringList taken;
    for (const DataWindow* window : host.dataWindows())
        taken.append(window->objectName());
    QString name = className;
    for (int n = 1; taken.contains(name); ++n)
        name = className + u'_' + QString::number(n);
    return name;
}

QPushButton* statusButton(QWidget* parent, const QString& name, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setFixedWidth(99);
    return button;
}

} // namespace

QString GridPage::statusText() const
{
    return statusLabel ? statusLabel->text() : QString();
}

DataWindow::DataWindow(WindowHost& host, const QString& className, const WindowStyle& style, QWidget* parent)
    : QWidget(parent), m_host(host), m_style(style)
{
    setObjectName(uniqueName(host, className));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildHead();
    layout->addWidget(m_headPanel);
    m_pageControl = new QTabWidget(this);
    m_pageControl->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(m_pageControl, 1);
    connect(m_pageControl, &QTabWidget::currentChanged, this, [this] { guarded([&] { onTabChanged(); }, this); });

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setSingleShot(true);
    m_timer1->setInterval(std::max(style.searchDelayMs, 1));
    connect(m_timer1, &QTimer::timeout, this, [this] { guarded([&] { runSearch(); }, this); });
    m_timer2 = new QTimer(this);
    m_timer2->setObjectName(QStringLiteral("Timer2"));
    m_timer2->setSingleShot(true);
    m_timer2->setInterval(1);
    connect(m_timer2, &QTimer::timeout, this, [this] {
        if (!m_pages.empty()) {
            DataGrid* first = m_pages.front()->grid;
            first->setEnabled(true);
            first->update();
            if (m_style.focusFirstGrid)
                first->setFocus();
        }
    });
    // The window sees keys before its children, like the grids' own handlers expect.
    qApp->installEventFilter(this);
}

DataWindow::~DataWindow()
{
    // Data sets and models are children of this window; the grids must not
    // follow a data set that is going away.
    for (const auto& page : m_pages)
        page->dataSet->disconnect();
}

void DataWindow::buildHead()
{
    m_headPanel = new QFrame(this);
    m_headPanel->setObjectName(QStringLiteral("HeadPanel"));
    m_headPanel->setFixedHeight(41);
    m_headPanel->setAutoFillBackground(true);
    QPalette palette = m_headPanel->palette();
    if (m_style.headColor.isValid())
        palette.setColor(QPalette::Window, m_style.headColor);
    if (m_style.headFontColor.isValid())
        palette.setColor(QPalette::WindowText, m_style.headFontColor);
    m_headPanel->setPalette(palette);
    auto* row = new QHBoxLayout(m_headPanel);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(7);

    auto* help = new QPushButton(QStringLiteral("?"), m_headPanel);
    help->setObjectName(QStringLiteral("HelpBtn"));
    help->setToolTip(QStringLiteral("Show help"));
    help->setFixedSize(25, 25);
    help->setFocusPolicy(Qt::NoFocus);
    connect(help, &QPushButton::clicked, this,
            [this] { guarded([&] { m_host.ShowHelpWindow(m_style.helpFile); }, this); });
    row->addWidget(help);
    if (!m_style.goBackHint.isEmpty()) {
        auto* back = new QPushButton(QStringLiteral("<"), m_headPanel);
        back->setObjectName(QStringLiteral("GoBackBtn"));
        back->setToolTip(m_style.goBackHint);
        back->setFixedSize(25, 25);
        back->setFocusPolicy(Qt::NoFocus);
        connect(back, &QPushButton::clicked, this, [this] { guarded([&] { goBack(); }, this); });
        row->addWidget(back);
    }
    m_titlePanel = new QLabel(m_headPanel);
    m_titlePanel->setObjectName(QStringLiteral("TitlePanel"));
    m_titlePanel->setTextFormat(Qt::PlainText); // an "&" in a name shows as it is
    QFont titleFont = m_titlePanel->font();
    titleFont.setBold(true);
    titleFont.setPixelSize(20);
    m_titlePanel->setFont(titleFont);
    row->addWidget(m_titlePanel, 1);
    if (m_style.searchDelayMs > 0) {
        m_searchEdit = new QLineEdit(m_headPanel);
        m_searchEdit->setObjectName(QStringLiteral("SearchEdit"));
        m_searchEdit->setFixedWidth(165);
        QFont searchFont = m_searchEdit->font();
        searchFont.setPixelSize(15);
        m_searchEdit->setFont(searchFont);
        connect(m_searchEdit, &QLineEdit::textChanged, this, [this] { m_timer1->start(); });
        row->addWidget(m_searchEdit);
        auto* clear = new QPushButton(QStringLiteral("X"), m_headPanel);
        clear->setObjectName(QStringLiteral("SearchBtn"));
        clear->setFixedSize(25, 25);
        clear->setFocusPolicy(Qt::NoFocus);
        connect(clear, &QPushButton::clicked, this, [this] {
            if (!m_searchEdit->text().isEmpty())
                m_searchEdit->clear();
            if (m_searchEdit->isEnabled() && m_searchEdit->isVisible())
                m_searchEdit->setFocus();
        });
        row->addWidget(clear);
    }
}

bool DataWindow::showsRecord(const QString&, const QString&) const
{
    return false;
}

void DataWindow::connectDatabase(const QString& connectionString)
{
    m_connection.close();
    m_connection.setBusyWaitNotice(&ShowWaitCursorUntilIdle); // a locked database shows the hourglass
    m_connection.open(connectionString);
}

void DataWindow::setCaption(const QString& caption)
{
    setWindowTitle(caption);
    m_titlePanel->setText(caption);
}

void DataWindow::readLocalCurrency()
{
    const QVariant value = GetScalar(m_connection, QStringLiteral("select VALUE from CONFIG where NAME = 'LOCAL_CURRENCY';"));
    m_localCurrency = value.isNull() ? QString() : value.toString();
}

GridPage& DataWindow::addGrid(GridDecl decl)
{
    auto owned = std::make_unique<GridPage>();
    GridPage& page = *owned;
    const QString name = decl.name;
    if (decl.tabName.isEmpty())
        decl.tabName = QStringLiteral("ts") + name;
    if (decl.dataSetName.isEmpty())
        decl.dataSetName = QStringLiteral("tt") + name;
    if (decl.openName.isEmpty())
        decl.openName = QStringLiteral("open") + name;
    if (decl.refreshName.isEmpty())
        decl.refreshName = QStringLiteral("refresh") + name;
    if (decl.sortStateName.isEmpty())
        decl.sortStateName = name;
    if (decl.baseTable.isEmpty()) {
        static const QRegularExpression view(QStringLiteral("\\bfrom\\s+vw_(\\w+)"),
                                             QRegularExpression::CaseInsensitiveOption);
        decl.baseTable = view.match(decl.query.select).captured(1);
    }
    page.decl = std::move(decl);
    const GridDecl& d = page.decl;

    QTabWidget* tabs = d.pageControl ? d.pageControl : m_pageControl;
    page.tab = new QWidget(d.container ? d.container : static_cast<QWidget*>(tabs));
    page.tab->setObjectName(d.tabName);
    page.dataSet = new DataSet(m_connection, d.dataSetName, this);
    page.dataSet->setOwnerName(objectName());
    page.dataSet->setBaseTable(d.baseTable);
    page.dataSet->setKeyColumn(d.keyColumn);
    for (const QString& field : d.readOnlyFields)
        page.dataSet->setFieldReadOnly(field);
    for (const auto& [field, kind, function] : d.calculatedFields)
        page.dataSet->addCalculatedField(field, kind, function);
    for (const GridColumn& column : d.columns) {
        if (column.kind != FieldKind::Auto)
            page.dataSet->setFieldKind(column.field, column.kind);
        else if (column.localAmount)
            page.dataSet->setFieldKind(column.field, FieldKind::Money);
        if (column.readOnly)
            page.dataSet->setFieldReadOnly(column.field);
    }
    page.model = new DataSetModel(page.dataSet, d.columns, this);
    connect(page.model, &DataSetModel::editFailed, this,
            [this](const QString& message) { Dialogs::instance().error(this, message); });

    page.grid = new DataGrid(page.model, page.tab);
    page.grid->setObjectName(QStringLiteral("dbg") + name);
    page.grid->keyField = d.keyField;
    page.grid->insertKeyAppends = d.insertKeyAppends;
    GridPage* p = &page;
    const bool opens = bool(d.onOpen) || !d.openTable.isEmpty();
    if (opens)
        page.grid->onOpen = [this, p] { openRow(*p); };
    page.grid->onRefresh = [this, p] { refreshGrid(*p); };
    for (int c = 0; c < d.columns.size(); ++c) {
        page.grid->setColumnHidden(c, !d.columns.at(c).visible);
        if (d.columns.at(c).width > 0)
            page.grid->setColumnWidth(c, d.columns.at(c).width);
    }
    connect(page.grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this, p](int column) { guarded([&] { sortByColumn(*p, column); }, this); });

    page.navigator = new Navigator(page.grid, d.navButtons, page.tab);
    page.navigator->setObjectName(QStringLiteral("nav") + name);

    auto* right = new QVBoxLayout;
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    right->addWidget(page.grid, 1);
    if (d.statusPanel) {
        page.status = new QFrame(page.tab);
        page.status->setObjectName(QStringLiteral("sb") + name);
        page.status->setFixedHeight(31);
        auto* bar = new QHBoxLayout(page.status);
        bar->setContentsMargins(2, 2, 2, 2);
        if (d.csvButton) {
            page.csvButton = statusButton(page.status, QStringLiteral("csv") + name, QStringLiteral("Save as CSV"));
            connect(page.csvButton, &QPushButton::clicked, this, [this, p] { guarded([&] { exportCsv(*p); }, this); });
            bar->addWidget(page.csvButton);
        }
        if (opens) {
            page.openButton = statusButton(page.status, d.openName, QStringLiteral("Open"));
            connect(page.openButton, &QPushButton::clicked, this, [this, p] { guarded([&] { openRow(*p); }, this); });
            bar->addWidget(page.openButton);
        }
        if (d.refreshButton) {
            page.refreshButton = statusButton(page.status, d.refreshName, QStringLiteral("Refresh"));
            page.refreshButton->setIcon(style()->standardIcon(QStyle::SP_BrowserReload, nullptr, page.refreshButton));
            connect(page.refreshButton, &QPushButton::clicked, this,
                    [this, p] { guarded([&] { refreshGrid(*p); }, this); });
            bar->addWidget(page.refreshButton);
        }
        page.statusLabel = new QLabel(page.status);
        page.statusLabel->setObjectName(QStringLiteral("sb") + name + QStringLiteral("Caption"));
        page.statusLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        bar->addWidget(page.statusLabel, 1);
        right->addWidget(page.status);
    }
    auto* row = new QHBoxLayout(page.tab);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(page.navigator);
    row->addLayout(right, 1);

    page.sort = &m_sortStates[d.sortStateName];
    wireHooks(page);
    m_pages.push_back(std::move(owned));
    if (d.container) {
        if (!d.container->layout()) {
            auto* layout = new QVBoxLayout(d.container);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        d.container->layout()->addWidget(page.tab);
    } else {
        tabs->addTab(page.tab, d.caption.isEmpty() ? name : d.caption);
    }
    return page;
}

void DataWindow::wireHooks(GridPage& page)
{
    DataSet& set = *page.dataSet;
    const GridDecl& d = page.decl;
    GridPage* p = &page;
    set.beforeEdit = [p](DataSet& ds) {
        if (p->decl.guardDeletedRows)
            CheckRowNotDeleted(ds, p->decl.keyField);
        if (p->decl.beforeEdit)
            p->decl.beforeEdit(ds);
    };
    set.beforeInsert = [p](DataSet& ds) {
        if (p->decl.refuseInsert)
            throw SilentAbort();
        if (p->decl.beforeInsert)
            p->decl.beforeInsert(ds);
    };
    set.beforeDelete = [this, p](DataSet& ds) {
        if (p->decl.beforeDelete)
            p->decl.beforeDelete(ds);
        else if (!p->decl.deleteTable.isEmpty())
            deleteRowCascade(*p, p->decl.deleteTable);
        throw SilentAbort(); // the data set never deletes a row itself
    };
    set.afterScroll = [this, p](DataSet& ds) {
        updateStatus(*p);
        if (p->decl.afterScroll)
            p->decl.afterScroll(ds);
    };
    set.newRecord = d.newRecord;
    set.beforePost = d.beforePost;
    set.afterPost = d.afterPost;
    set.beforeScroll = d.beforeScroll;
    connect(&set, &DataSet::reset, this, [this, p] { updateStatus(*p); });
    connect(&set, &DataSet::rowRemoved, this, [this, p] { updateStatus(*p); });
    connect(&set, &DataSet::rowInserted, this, [this, p] { updateStatus(*p); });
}

void DataWindow::updateStatus(GridPage& page)
{
    if (page.statusLabel)
        page.statusLabel->setText(RowCountText(*page.dataSet) + QStringLiteral("   "));
}

GridPage& DataWindow::page(const QString& name)
{
    for (const auto& page : m_pages) {
        if (page->decl.name == name || page->decl.tabName == name)
            return *page;
    }
    throw Error(QStringLiteral("No grid %1 in %2").arg(name, objectName()));
}

GridPage* DataWindow::activePage() const
{
    const QWidget* tab = m_pageControl->currentWidget();
    for (const auto& page : m_pages) {
        if (page->tab == tab)
            return page.get();
    }
    return nullptr;
}

void DataWindow::activatePage(const QString& name)
{
    m_pageControl->setCurrentWidget(page(name).tab);
}

QString DataWindow::buildQuery(GridPage& page, const QString& searchText)
{
    return BuildGridQuery(page.decl.query, *page.sort, searchText,
                          GridSearchFilter(searchText, page.model->columns(), page.dataSet));
}

void DataWindow::loadGrid(GridPage& page)
{
    DataSet& set = *page.dataSet;
    for (int c = 0; c < page.model->columnCount(); ++c) {
        GridColumn& column = page.model->column(c);
        if (!column.pickListConfig.isEmpty()) {
            const QVariant value = GetScalar(m_connection, QStringLiteral("select VALUE from CONFIG where NAME = %1")
                                                               .arg(SqlQuote(column.pickListConfig)));
            column.pickList = value.isNull() ? QStringList() : SplitDelimited(value.toString(), u';', true);
            column.dropDownRows = 15;
        }
        if (column.localAmount) {
            column.displayFormat = (QStringLiteral("#,##0.00 ") + m_localCurrency).trimmed();
            column.editFormat = QStringLiteral("#,##0.00");
        }
    }
    set.close();
    set.setSql(buildQuery(page, QString()));
    set.open();
    if (page.decl.startOnLastRow)
        set.last();
    AutoSizeColumns(page.grid, 120, 500);
}

void DataWindow::loadGrids()
{
    {
        WaitCursor wait;
        for (const auto& page : m_pages)
            loadGrid(*page);
    }
    finishInit();
}

void DataWindow::finishInit()
{
    if (m_pages.empty())
        return;
    m_pages.front()->grid->setEnabled(false);
    m_timer2->start();
}

QString DataWindow::searchText() const
{
    return m_searchEdit ? m_searchEdit->text() : QString();
}

void DataWindow::reloadGrid(GridPage& page, const QString& searchText)
{
    WaitCursor wait;
    DataSet& set = *page.dataSet;
    page.grid->commitEditor();
    // A pending change is saved, not lost, when the grid is read anew.
    set.checkBrowseMode();
    const QString sql = buildQuery(page, searchText);
    set.close();
    set.setSql(sql);
    set.open();
}

void DataWindow::runSearch()
{
    m_timer1->stop();
    GridPage* page = activePage();
    if (!page)
        return;
    const QString text = searchText();
    if (text.isEmpty())
        m_searchSav.remove(page->decl.tabName);
    else
        m_searchSav.insert(page->decl.tabName, text);
    reloadGrid(*page, text);
}

void DataWindow::onTabChanged()
{
    if (!m_searchEdit)
        return;
    const GridPage* page = activePage();
    m_searchEdit->setText(page ? m_searchSav.value(page->decl.tabName) : QString());
    m_timer1->stop();
}

void DataWindow::refreshGrid(GridPage& page)
{
    WaitCursor wait;
    page.grid->commitEditor();
    RequeryKeepPosition(*page.dataSet, page.decl.keyField);
    AutoSizeColumns(page.grid, 120, 500);
}

void DataWindow::sortByColumn(GridPage& page, int column)
{
    WaitCursor wait;
    const bool ascending = ToggleSortColumn(page.grid, column);
    page.sort->order = page.model->columns().at(column).field;
    page.sort->asc = ascending;
    reloadGrid(page, searchText());
}

void DataWindow::exportCsv(GridPage& page)
{
    page.grid->commitEditor();
    const QString fileName = Dialogs::instance().saveFileName(this, page.csvFileName, kCsvFilter, QStringLiteral("csv"));
    if (fileName.isEmpty())
        return;
    page.csvFileName = fileName;
    ExportGridToCsv(*page.dataSet, page.model->columns(), fileName);
}

void DataWindow::openRow(GridPage& page)
{
    if (page.decl.onOpen) {
        page.decl.onOpen();
        return;
    }
    DataSet& set = *page.dataSet;
    if (set.isEditing())
        set.post();
    const QVariant id = set.currentRow() < 0 ? QVariant() : set.fieldValue(page.decl.keyField);
    if (id.isNull()) {
        Dialogs::instance().beep();
        return;
    }
    m_host.OpenDbObject(page.decl.openTable, QUuid::fromString(id.toString()));
}

void DataWindow::deleteRowCascade(GridPage& page, const QString& tableName, const QString& tableKeyColumn)
{
    DeleteCallbacks callbacks;
    callbacks.confirm = [this] { return Dialogs::instance().question(this, kDeleteQuestion, true) == Answer::Yes; };
    callbacks.closeWindows = [this](const QList<AffectedWindows>& affected) {
        const QList<DataWindow*> windows = m_host.dataWindows();
        for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
            DataWindow* window = *it;
            bool shows = false;
            for (const AffectedWindows& group : affected) {
                for (const QString& id : group.ids)
                    shows = shows || window->showsRecord(group.kind, id);
            }
            if (shows)
                window->releaseWithoutCloseQuery();
        }
    };
    page.grid->commitEditor();
    DeleteRowCascade(*page.dataSet, page.decl.keyField, tableName,
                     tableKeyColumn.isEmpty() ? page.decl.keyColumn : tableKeyColumn, callbacks);
}

void DataWindow::releaseWithoutCloseQuery()
{
    if (m_released)
        return;
    m_released = true;
    QWidget* frame = qobject_cast<QMdiSubWindow*>(parentWidget()) ? parentWidget() : this;
    frame->hide();
    frame->deleteLater();
}

bool DataWindow::anyEditing() const
{
    for (const auto& page : m_pages) {
        if (page->dataSet->isEditing())
            return true;
    }
    return false;
}

bool DataWindow::closeQuery()
{
    return guarded([&] {
        for (const auto& page : m_pages) {
            DataSet& set = *page->dataSet;
            page->grid->commitEditor();
            if (set.state() == DataSetState::Edit) {
                set.post();
            } else if (set.state() == DataSetState::Insert) {
                const GridDecl& d = page->decl;
                const bool keep = d.insertWorthKeeping ? d.insertWorthKeeping(set)
                                  : d.mainField.isEmpty()
                                      ? set.isModified()
                                      : !set.fieldValue(d.mainField).toString().trimmed().isEmpty();
                if (keep)
                    set.post();
                else
                    set.cancel();
            }
        }
    }, this);
}

void DataWindow::closeEvent(QCloseEvent* event)
{
    if (m_released || closeQuery())
        event->accept();
    else
        event->ignore();
}

bool DataWindow::onWindowKey(QKeyEvent* event)
{
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (event->type() == QEvent::KeyPress) {
        if (event->key() == Qt::Key_Escape && plain) {
            if (anyEditing())
                return false; // the grid cancels the edit
            m_escapeClose = true;
            return true;
        }
        if (m_escapeClose && !event->isAutoRepeat())
            m_escapeClose = false;
        return false;
    }
    // Key release.
    if (event->key() == Qt::Key_Escape && plain && m_escapeClose) {
        m_escapeClose = false;
        QWidget* frame = qobject_cast<QMdiSubWindow*>(parentWidget()) ? parentWidget() : this;
        QMetaObject::invokeMethod(frame, &QWidget::close, Qt::QueuedConnection);
        return true;
    }
    if (event->key() == Qt::Key_F1 && plain) {
        if (auto* help = findChild<QPushButton*>(QStringLiteral("HelpBtn")))
            help->click();
        return true;
    }
    return false;
}

void DataWindow::onSearchKey(QKeyEvent* event)
{
    const int key = event->key();
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && plain && m_timer1->isActive()) {
        m_timer1->stop();
        guarded([&] { runSearch(); }, this);
    }
    if ((key == Qt::Key_Left || key == Qt::Key_Right) && plain) {
        const int count = m_pageControl->count();
        if (count > 0) {
            const int step = key == Qt::Key_Left ? count - 1 : 1;
            m_pageControl->setCurrentIndex((m_pageControl->currentIndex() + step) % count);
        }
        event->accept();
        return;
    }
    GridPage* page = activePage();
    if (page && page->grid->forwardKey(key, event->modifiers())) {
        event->accept();
        return;
    }
    event->ignore();
}

bool DataWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || (widget != this && !isAncestorOf(widget)))
        return false;
    // A key event travels up the parent chain; the window looks at it once.
    auto* key = static_cast<QKeyEvent*>(event);
    if (key == m_lastKey.event && key->timestamp() == m_lastKey.timestamp && event->type() == m_lastKey.type)
        return false;
    m_lastKey = {key, key->timestamp(), event->type()};
    if (onWindowKey(key))
        return true;
    if (event->type() == QEvent::KeyPress && widget == m_searchEdit) {
        onSearchKey(key);
        return key->isAccepted();
    }
    return false;
}

} // namespace kestrum
