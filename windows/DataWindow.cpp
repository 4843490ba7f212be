/*
 * A data window: a head strip (help, optional back button, title, optional search box) above a tab
 * control of grid panels, each declared through addGrid before loadGrids is called. loadGrids
 * marks the window started and reads the grids that are shown; later tabs read their rows when
 * first shown. Typing in the search box restarts a delay timer whose timeout reloads the active
 * panel with the text, and each panel keeps its own last search. Saved rows are announced through
 * the host's change notifier; other windows mark matching panels stale and requery them when shown
 * or when their window is activated. Closing first posts every panel's pending row; Escape closes
 * on its key release.
 */
#include "windows/DataWindow.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "books/BookConfig.h"
#include "books/DeleteCascade.h"
#include "windows/ChangeNotifier.h"
#include "windows/DataGrid.h"
#include "windows/Dialogs.h"
#include "windows/Guard.h"
#include "windows/WaitCursor.h"
#include "windows/WindowHost.h"

namespace kestrum {

namespace {

// The confirmation text deleteRowCascade shows before any row and its connected data is removed.
const QString kDeleteQuestion = QStringLiteral("Do you really want to delete this line and all data connected to it?");

// Picks the first object name no open data window holds: className, then className_1, className_2
// and so on. Example: with "Orders" and "Orders_1" taken, the result is "Orders_2".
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

// True when no modifier but the keypad flag is held, so Enter on the number pad counts as plain
// Enter.
bool plain(const QKeyEvent* event)
{
    return (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

} // namespace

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
    // Tab leads from the search box into the grid, not onto the tab bar.
    m_pageControl->tabBar()->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_pageControl, 1);
    connect(m_pageControl, &QTabWidget::currentChanged, this, [this] { guarded([&] { onTabChanged(); }, this); });
    watchPageControl(m_pageControl);

    // Timer1 debounces the search box: each text change restarts it, so runSearch runs only once
    // typing has paused for the style's delay, which is kept at least 1 ms.
    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setSingleShot(true);
    m_timer1->setInterval(std::max(style.searchDelayMs, 1));
    connect(m_timer1, &QTimer::timeout, this, [this] { guarded([&] { runSearch(); }, this); });
    // Timer2 fires once control is back in the event loop, re-enabling the start grid that
    // finishInit disabled; the grid takes the focus only when there is no search box, which
    // otherwise keeps it as focus proxy.
    m_timer2 = new QTimer(this);
    m_timer2->setObjectName(QStringLiteral("Timer2"));
    m_timer2->setSingleShot(true);
    m_timer2->setInterval(1);
    connect(m_timer2, &QTimer::timeout, this, [this] {
        if (!m_startGrid)
            return;
        m_startGrid->setEnabled(true);
        m_startGrid->update();
        if (!m_searchEdit)
            m_startGrid->setFocus();
    });
    // Announcements from every window arrive here, including this window's own, which
    // onChangedElsewhere drops.
    connect(&host.changeNotifier(), &ChangeNotifier::changed, this,
            [this](QObject* source, const QString& table) { onChangedElsewhere(source, table); });
}

DataWindow::~DataWindow()
{
    // Panels hold references to each other (master and detail): none may run
    // its hooks while the others are being taken down.
    for (GridPanel* panel : m_panels)
        panel->dataSet()->disconnect();
}

// Builds the fixed 41-pixel head strip; the style's colours replace the palette's only when they
// are valid.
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
    // The back button exists only when the style gives it a hint text.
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
    // With a delay of zero or less there is no search box and m_searchEdit stays null; finishInit
    // then makes the start grid the focus proxy.
    if (m_style.searchDelayMs > 0) {
        m_searchEdit = new QLineEdit(m_headPanel);
        m_searchEdit->setObjectName(QStringLiteral("SearchEdit"));
        m_searchEdit->setFixedWidth(165);
        QFont searchFont = m_searchEdit->font();
        searchFont.setPixelSize(15);
        m_searchEdit->setFont(searchFont);
        connect(m_searchEdit, &QLineEdit::textChanged, this, [this] { m_timer1->start(); });
        // Its keys drive the grid of the active tab; only this box is watched.
        m_searchEdit->installEventFilter(this);
        row->addWidget(m_searchEdit);
        // The window takes keys at once when it opens or is activated: typing searches.
        setFocusProxy(m_searchEdit);
        auto* clear = new QPushButton(QStringLiteral("X"), m_headPanel);
        clear->setObjectName(QStringLiteral("SearchBtn"));
        clear->setFixedSize(25, 25);
        clear->setFocusPolicy(Qt::NoFocus);
        // Clearing fires textChanged, which starts Timer1 and reloads the active grid with empty
        // text; an already empty box is left alone so no needless reload runs.
        connect(clear, &QPushButton::clicked, this, [this] {
            if (!m_searchEdit->text().isEmpty())
                m_searchEdit->clear();
            if (m_searchEdit->isEnabled() && m_searchEdit->isVisible())
                m_searchEdit->setFocus();
        });
        row->addWidget(clear);
    }
}

// Answers false for every kind and id, so closeWindowsShowing leaves a window with this answer
// open.
bool DataWindow::showsRecord(const QString&, const QString&) const
{
    return false;
}

void DataWindow::connectDatabase(const QString& connectionString)
{
    // Any earlier connection is closed first, so calling this again switches databases.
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
    m_localCurrency = ReadLocalCurrency(m_connection);
}

// Fills unset names from the grid name: "Orders" gives tab "tsOrders", data set "ttOrders",
// "openOrders", "refreshOrders" and sort state "Orders". A missing base table is taken from a
// "from vw_X" in the select, so "select * from vw_Orders o" gives "Orders"; with no match it stays
// empty.
GridPanel& DataWindow::addGrid(GridDecl decl)
{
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
    // A master must be added before its details: panel() throws for an unknown name. Everything
    // needed from decl is read here, before it is moved into the panel.
    GridPanel* master = decl.master.isEmpty() ? nullptr : &panel(decl.master);
    QTabWidget* tabs = decl.pageControl ? decl.pageControl : m_pageControl;
    QWidget* container = decl.container;
    const QString caption = decl.caption.isEmpty() ? name : decl.caption;
    // Panels declaring the same sort state name share one SortState entry.
    SortState& sort = m_sortStates[decl.sortStateName];
    auto* panel = new GridPanel(*this, std::move(decl), sort, container ? container : static_cast<QWidget*>(tabs));
    m_panels.push_back(panel);
    if (master)
        master->m_details.append(panel);
    connect(panel, &GridPanel::rowsChanged, this, [this](GridPanel* source, const QString& table) {
        guarded([&] { onRowsChanged(source, table); }, this);
    });
    // A panel placed in a container is not a tab; the container gets a margin-free vertical layout
    // when it has none.
    if (container) {
        if (!container->layout()) {
            auto* layout = new QVBoxLayout(container);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        container->layout()->addWidget(panel);
    } else {
        tabs->addTab(panel, caption);
        watchPageControl(tabs);
    }
    return *panel;
}

// Each tab control is connected once, so loadShownGrids does not run twice for one tab change.
void DataWindow::watchPageControl(QTabWidget* tabs)
{
    if (m_watchedTabs.contains(tabs))
        return;
    m_watchedTabs.append(tabs);
    // A grid reads its rows when its tab is first shown.
    connect(tabs, &QTabWidget::currentChanged, this, [this] { loadShownGrids(); });
}

// Matches by grid name or tab name, first in declaration order; throws Error when nothing matches.
GridPanel& DataWindow::panel(const QString& name) const
{
    for (GridPanel* panel : m_panels) {
        if (panel->decl().name == name || panel->decl().tabName == name)
            return *panel;
    }
    throw Error(QStringLiteral("No grid %1 in %2").arg(name, objectName()));
}

// Looks only at the window's own tab control: the current tab if it is a panel, else the first
// shown panel nested inside it, else null.
GridPanel* DataWindow::activePanel() const
{
    const QWidget* tab = m_pageControl->currentWidget();
    if (!tab)
        return nullptr;
    for (GridPanel* panel : m_panels) {
        if (panel == tab)
            return panel;
    }
    // A tab that nests grids: the first one shown.
    for (GridPanel* panel : m_panels) {
        if (tab->isAncestorOf(panel) && panel->isShown())
            return panel;
    }
    return nullptr;
}

void DataWindow::activatePage(const QString& name)
{
    m_pageControl->setCurrentWidget(&panel(name));
}

void DataWindow::loadGrids()
{
    // Set before loading because loadShownGrids does nothing until the window is started; the wait
    // cursor ends before finishInit.
    m_started = true;
    {
        WaitCursor wait;
        loadShownGrids();
    }
    finishInit();
}

// Reads shown panels that were never loaded and requeries shown stale ones, keeping their current
// row; hidden panels wait for their tab.
void DataWindow::loadShownGrids()
{
    if (!m_started || m_released)
        return;
    // Declaration order: a master is read before the details that follow it.
    for (GridPanel* panel : m_panels) {
        if (!panel->isShown())
            continue;
        if (!panel->isLoaded())
            guarded([&] { panel->load(); }, this);
        else if (panel->isStale())
            guarded([&] { panel->requeryKeepingRow(); }, this);
    }
}

// The start grid is the active panel's or, failing that, the first declared one; it stays disabled
// until Timer2 fires.
void DataWindow::finishInit()
{
    GridPanel* start = activePanel();
    if (!start && !m_panels.empty())
        start = m_panels.front();
    if (!start)
        return;
    m_startGrid = start->grid();
    m_startGrid->setEnabled(false);
    if (!m_searchEdit)
        setFocusProxy(m_startGrid);
    m_timer2->start();
}

QString DataWindow::searchText() const
{
    return m_searchEdit ? m_searchEdit->text() : QString();
}

// Empty when no panel has that tab name.
QString DataWindow::savedSearch(const QString& tabName) const
{
    for (GridPanel* panel : m_panels) {
        if (panel->decl().tabName == tabName)
            return panel->savedSearch();
    }
    return {};
}

// Timer1 is stopped because Enter can call this while the delay is still running. The text is
// stored on the panel so switching back to its tab restores it.
void DataWindow::runSearch()
{
    m_timer1->stop();
    GridPanel* panel = activePanel();
    if (!panel)
        return;
    const QString text = searchText();
    panel->setSavedSearch(text);
    panel->reload(text);
}

// setText fires textChanged, which starts Timer1; stopping it afterwards keeps the restored text
// from reloading the new tab.
void DataWindow::onTabChanged()
{
    if (!m_searchEdit)
        return;
    const GridPanel* panel = activePanel();
    m_searchEdit->setText(panel ? panel->savedSearch() : QString());
    m_timer1->stop();
}

// Other windows learn of the change; each loaded panel named in refreshAfterPost is requeried if
// shown, and marked stale if hidden or if the requery returns false. An unknown name throws from
// panel().
void DataWindow::onRowsChanged(GridPanel* source, const QString& table)
{
    announceChange(table);
    for (const QString& name : source->decl().refreshAfterPost) {
        GridPanel& other = panel(name);
        if (!other.isLoaded())
            continue;
        if (!(other.isShown() && other.requeryKeepingRow()))
            other.markStale();
    }
}

void DataWindow::announceChange(const QString& table)
{
    m_host.changeNotifier().notifyChanged(this, table);
}

// Marks stale every panel without a showsChangesOf filter, and those whose filter accepts the
// table; the requery itself waits until the panel is shown or the window is activated.
void DataWindow::onChangedElsewhere(QObject* source, const QString& table)
{
    if (source == this || m_released)
        return;
    for (GridPanel* panel : m_panels) {
        const auto& shows = panel->decl().showsChangesOf;
        if (!shows || shows(table))
            panel->markStale();
    }
}

// Requeries only loaded, stale and shown panels, and none at all while any panel's data set is in
// edit state.
void DataWindow::onActivated()
{
    if (!m_started || m_released)
        return;
    // Rows changed in another window show as soon as the user is back here,
    // but never under a row being edited.
    if (!anyEditing()) {
        for (GridPanel* panel : m_panels) {
            if (panel->isLoaded() && panel->isStale() && panel->isShown())
                guarded([&] { panel->requeryKeepingRow(); }, this);
        }
    }
}

bool DataWindow::event(QEvent* event)
{
    // On each reparenting the old frame's connection is dropped and a new MDI frame is watched;
    // onActivated runs only when the active state turns from off to on.
    if (event->type() == QEvent::ParentChange) {
        if (m_frame)
            m_frame->disconnect(this);
        m_frame = qobject_cast<QMdiSubWindow*>(parentWidget());
        if (auto* frame = qobject_cast<QMdiSubWindow*>(m_frame)) {
            connect(frame, &QMdiSubWindow::windowStateChanged, this,
                    [this](Qt::WindowStates before, Qt::WindowStates now) {
                        if (!(before & Qt::WindowActive) && (now & Qt::WindowActive))
                            onActivated();
                    });
        }
    }
    return QWidget::event(event);
}

// The open cell editor is committed first so its text is in the row before the delete. The key
// column passed in overrides the panel's own; on success the grid repaints and the table change is
// announced.
bool DataWindow::deleteRowCascade(GridPanel& panel, const QString& tableName, const QString& tableKeyColumn)
{
    DeleteCallbacks callbacks;
    callbacks.confirm = [this] { return Dialogs::instance().question(this, kDeleteQuestion, true) == Answer::Yes; };
    const std::optional<RecordKind> kind = RecordKindOfTable(tableName);
    callbacks.dependents = [this, kind](const QString& id) {
        return kind ? WindowsClosedByDelete(m_connection, *kind, id) : QList<WindowToClose>();
    };
    callbacks.closeWindows = [this](const QList<WindowToClose>& affected) { closeWindowsShowing(affected); };
    panel.grid()->commitEditor();
    const bool deleted = DeleteRowCascade(*panel.dataSet(), panel.decl().keyField, tableName,
                                          tableKeyColumn.isEmpty() ? panel.decl().keyColumn : tableKeyColumn,
                                          callbacks);
    if (deleted) {
        panel.grid()->viewport()->update();
        announceChange(tableName);
    }
    return deleted;
}

// Walks the windows in reverse order; a window is released on its first matching record, at most
// once.
void DataWindow::closeWindowsShowing(const QList<WindowToClose>& affected)
{
    // Released without their close query: their unsaved edits go with the rows.
    const QList<DataWindow*> windows = m_host.dataWindows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        DataWindow* window = *it;
        for (const WindowToClose& shown : affected) {
            if (window->showsRecord(WindowKindName(shown.window), shown.id)) {
                window->releaseWithoutCloseQuery();
                break;
            }
        }
    }
}

// Only the first call acts; m_released then makes closeEvent accept without a query and stops
// loading and change handling. The MDI frame, if any, is hidden and deleted later rather than the
// widget alone.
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
    for (const GridPanel* panel : m_panels) {
        if (panel->dataSet()->isEditing())
            return true;
    }
    return false;
}

// Posts the pending row of every panel; the window closes only when the result is true.
bool DataWindow::closeQuery()
{
    return guarded([&] {
        for (GridPanel* panel : m_panels)
            panel->postPending();
    }, this);
}

void DataWindow::closeEvent(QCloseEvent* event)
{
    if (m_released || closeQuery())
        event->accept();
    else
        event->ignore();
}

// Escape with no row in edit state only arms m_escapeClose; the close waits for the release. A
// fresh press of any other key disarms it, so an Escape released after other typing does not
// close.
void DataWindow::keyPressEvent(QKeyEvent* event)
{
    // Keys the focused widget left alone arrive here.
    if (event->key() == Qt::Key_Escape && plain(event)) {
        if (anyEditing()) {
            event->ignore(); // the grid in edit state cancels it
            return;
        }
        m_escapeClose = true;
        event->accept();
        return;
    }
    if (m_escapeClose && !event->isAutoRepeat())
        m_escapeClose = false;
    QWidget::keyPressEvent(event);
}

// The close is queued so it runs after this key event has finished, and closes the MDI frame when
// there is one. Plain F1 clicks the help button.
void DataWindow::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && plain(event) && m_escapeClose) {
        m_escapeClose = false;
        event->accept();
        QWidget* frame = qobject_cast<QMdiSubWindow*>(parentWidget()) ? parentWidget() : this;
        QMetaObject::invokeMethod(frame, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    if (event->key() == Qt::Key_F1 && plain(event)) {
        event->accept();
        if (auto* help = findChild<QPushButton*>(QStringLiteral("HelpBtn")))
            help->click();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

// Enter during the search delay runs the search at once, then still goes on to the grid. Plain
// Left and Right cycle the tabs with wrap-around: with 3 tabs at index 0, Left adds 2 and lands on
// 2. They are consumed even with no tabs, so they never move the text cursor.
bool DataWindow::onSearchKey(QKeyEvent* event)
{
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && plain(event) && m_timer1->isActive()) {
        m_timer1->stop();
        guarded([&] { runSearch(); }, this);
    }
    if ((key == Qt::Key_Left || key == Qt::Key_Right) && plain(event)) {
        const int count = m_pageControl->count();
        if (count > 0) {
            const int step = key == Qt::Key_Left ? count - 1 : 1;
            m_pageControl->setCurrentIndex((m_pageControl->currentIndex() + step) % count);
        }
        return true;
    }
    GridPanel* panel = activePanel();
    return panel && panel->grid()->forwardKey(key, event->modifiers());
}

// Only key presses in the search box are taken; its other events and all other watched objects go
// to the base filter.
bool DataWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_searchEdit && event->type() == QEvent::KeyPress)
        return onSearchKey(static_cast<QKeyEvent*>(event));
    return QWidget::eventFilter(watched, event);
}

} // namespace kestrum
