/*
 * MDI main window that hosts and opens every child window. A single-shot timer runs the start-up
 * step once the event loop is running: it handles missing prerequisites, prepares the database and
 * opens the Database window. Data windows go through startDataWindow, which connects, initialises
 * and places them. Help and memo windows each exist at most once and are reused through QPointer
 * members. Closing runs the exit backup hook once and then disconnects; a child that refuses to
 * close keeps the program open by way of SilentAbort.
 */
#include "app/MainForm.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QTextBrowser>
#include <QTimer>

#include "app/AppInfo.h"
#include "app/HelpForm.h"
#include "app/InstallerRun.h"
#include "app/MemoForm.h"
#include "app/StartUp.h"
#include "app/Watermark.h"
#include "app/WindowFactory.h"
#include "db/ConnHelper.h"
#include "plugins/host/KestrumPluginClient.h"
#include "plugins/host/StatisticsForm.h"
#include "plugins/host/StatisticsWindowUi.h"
#include "windows/DataWindow.h"
#include "windows/DatabaseForm.h"
#include "windows/Dialogs.h"
#include "windows/Guard.h"

namespace kestrum {

namespace {

// Only the constructor reads this, so setAutoStart must be called before a MainForm is created to
// have any effect.
bool g_autoStart = true;

QWidget* formOf(QMdiSubWindow* frame)
{
    return frame ? frame->widget() : nullptr;
}

QMdiSubWindow* frameOf(QWidget* form)
{
    // A form placed by addSubWindow has its frame as parent; any other widget yields nullptr.
    return form ? qobject_cast<QMdiSubWindow*>(form->parentWidget()) : nullptr;
}

} // namespace

void MainForm::setAutoStart(bool enabled)
{
    g_autoStart = enabled;
}

MainForm::MainForm(QWidget* parent)
    : QMainWindow(parent),
      m_mdiArea(new WatermarkMdiArea(this)),
      m_waitLabel(new QLabel(QStringLiteral("Please wait..."), m_mdiArea)),
      m_progressBar(new QProgressBar(m_mdiArea)),
      m_timer1(new QTimer(this))
{
    setObjectName(QStringLiteral("MainForm"));
    // FormCreate
    setWindowTitle(kApplicationTitle);
    QFont font(QStringLiteral("Segoe UI"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(12);
    setFont(font);
    m_mdiArea->setObjectName(QStringLiteral("MdiClient"));
    m_mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_mdiArea);

    m_waitLabel->setObjectName(QStringLiteral("WaitLabel"));
    QFont waitFont(font);
    waitFont.setPixelSize(30);
    m_waitLabel->setFont(waitFont);
    m_waitLabel->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    // The wait label and progress bar are children of the MDI area, so they are drawn over it, and
    // they sit above child frames once raised; the bar lies below the label at y 88.
    m_waitLabel->move(16, 16);
    m_waitLabel->adjustSize();
    m_waitLabel->hide();

    m_progressBar->setObjectName(QStringLiteral("ProgressBar1"));
    m_progressBar->setGeometry(16, 88, 521, 41);
    m_progressBar->hide();

    buildMenu();
    userDirectoryForStart();
    registerBuiltInRecordWindows();
    // The plug-ins' answers open windows in this frame.
    m_pluginUi = std::make_unique<StatisticsWindowUi>(
        *this, [this](DataWindow* window, const QString& connectionString) {
            return startDataWindow(window, connectionString);
        });
    // Registers this frame for the plug-ins; the destructor clears the registration again.
    PluginUi::setInstance(m_pluginUi.get());

    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setSingleShot(true);
    // Ten milliseconds, single shot: the step starts from the event loop after the constructor has
    // returned.
    m_timer1->setInterval(10);
    connect(m_timer1, &QTimer::timeout, this, [this] { guarded([this] { Timer1Timer(); }); });
    if (g_autoStart)
        m_timer1->start();
    setExitBackup([](MainForm& form) { form.ExitBackup(); });
}

MainForm::~MainForm()
{
    PluginUi::setInstance(nullptr);
}

QMdiSubWindow* MainForm::addChild(QWidget* form)
{
    QMdiSubWindow* frame = m_mdiArea->addSubWindow(form);
    // Closing the frame deletes it and the form inside it, which turns the QPointer members to
    // null.
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->setWindowTitle(form->windowTitle());
    // The frame caption follows every later title change of the form.
    connect(form, &QWidget::windowTitleChanged, frame, &QWidget::setWindowTitle);
    return frame;
}

DataWindow* MainForm::OpenDbObject(const QString& tableName, const QUuid& id)
{
    // The table name is bracketed: an unknown table still fails with the engine's message.
    const QVariant found = GetScalar(m_connection, QStringLiteral("select ID from %1 where ID = %2 limit 1;")
                                                       .arg(SqlBracket(tableName), SqlQuote(GuidToSql(id))));
    // A null result means there is no row with this ID, and nothing is opened.
    if (found.isNull())
        return nullptr;
    if (!recordWindowKinds().contains(tableName))
        return nullptr;
    for (DataWindow* window : dataWindows()) {
        // An already open window for the record is brought to the front instead of opening a
        // second one.
        if (window->showsRecord(tableName, GuidToSql(id))) {
            RestoreMdiChild(window);
            return window;
        }
    }
    const RecordWindowFactory* factory = recordWindowFactory(tableName);
    if (!factory) {
        // A table listed as a record kind but with no registered factory only reports this to the
        // user.
        Dialogs::instance().information(this, RecordWindowMissingText(tableName));
        return nullptr;
    }
    return startDataWindow((*factory)(*this, id));
}

DataWindow* MainForm::FindForm(const QUuid& id, const QString& additionalInfo)
{
    const QString key = GuidToSql(id);
    for (DataWindow* window : dataWindows()) {
        // A statistic is open once per mandator and query.
        if (auto* statistics = qobject_cast<TStatisticsForm*>(window)) {
            if (statistics->StatisticsId() == id && statistics->AddInfo() == additionalInfo)
                return statistics;
            continue;
        }
        for (const QString& kind : recordWindowKinds())
            if (additionalInfo.isEmpty() && window->showsRecord(kind, key))
                return window;
    }
    return nullptr;
}

QList<DataWindow*> MainForm::dataWindows() const
{
    QList<DataWindow*> windows;
    // Creation order keeps the list stable, with the oldest window first.
    for (QMdiSubWindow* frame : m_mdiArea->subWindowList(QMdiArea::CreationOrder))
        if (auto* window = qobject_cast<DataWindow*>(formOf(frame)))
            windows.append(window);
    return windows;
}

QString MainForm::connectionString() const
{
    return m_connection.connectionString();
}

void MainForm::RestoreMdiChild(QWidget* window)
{
    QMdiSubWindow* frame = frameOf(window);
    if (!frame)
        return;
    if (frame->isMinimized()) {
        QMdiSubWindow* active = m_mdiArea->activeSubWindow();
        // A minimised child comes back maximised when another active child is maximised, which
        // keeps the maximised view; otherwise it returns to its normal size.
        if (active && active != frame && active->isMaximized())
            frame->showMaximized();
        else
            frame->showNormal();
    }
    frame->show();
    m_mdiArea->setActiveSubWindow(frame);
    frame->raise();
    window->setFocus();
}

DatabaseForm* MainForm::databaseForm() const
{
    // Returns the oldest Database window; OpenDatabaseForm keeps it to one.
    for (QMdiSubWindow* frame : m_mdiArea->subWindowList(QMdiArea::CreationOrder))
        if (auto* form = qobject_cast<DatabaseForm*>(formOf(frame)))
            return form;
    return nullptr;
}

DataWindow* MainForm::OpenDatabaseForm()
{
    if (DatabaseForm* open = databaseForm()) {
        RestoreMdiChild(open);
        return open;
    }
    auto* form = new DatabaseForm(*this, m_session);
    form->setWindowTitle(QStringLiteral("Database"));
    return startDataWindow(form);
}

DataWindow* MainForm::startDataWindow(DataWindow* window)
{
    return startDataWindow(window, connectionString());
}

DataWindow* MainForm::startDataWindow(DataWindow* window, const QString& connectionString)
{
    // Watches the window, because connecting or Init may delete it.
    QPointer<DataWindow> guard(window);
    QMdiSubWindow* frame = addChild(window);
    // The frame stays hidden while the window connects and initialises, so a half-set-up window is
    // never seen.
    frame->hide();
    try {
        window->connectDatabase(connectionString);
        window->Init();
    } catch (...) {
        // On any exception the frame, and the window with it, is deleted later, and the exception
        // goes on to the caller.
        if (guard)
            frame->deleteLater();
        throw;
    }
    // A window that gives up in Init (a cancelled password prompt) releases itself.
    if (!guard || window->isReleased()) {
        if (guard)
            frame->deleteLater();
        return nullptr;
    }
    const QRect client = m_mdiArea->viewport()->rect();
    // Capped at 900 by 600: a 1200 by 500 viewport gives 900 by 500.
    frame->resize(qMin(client.width(), 900), qMin(client.height(), 600));
    frame->show();
    RestoreMdiChild(window);
    return window;
}

void MainForm::ShowHelpWindow(const QString& markdownFile)
{
    if (m_helpForm) {
        RestoreMdiChild(m_helpForm);
    } else {
        m_helpForm = new HelpForm;
        QMdiSubWindow* frame = addChild(m_helpForm);
        const QRect client = m_mdiArea->viewport()->rect();
        // Eighty percent of the viewport, ten percent in from each edge: a 1000 by 700 viewport
        // gives an 800 by 560 frame at (100, 70).
        frame->setGeometry(qRound(client.width() * 0.1), qRound(client.height() * 0.1),
                           qRound(client.width() * 0.8), qRound(client.height() * 0.8));
        frame->show();
        m_helpForm->browser()->setFocus();
    }
    // Loading comes after the window is shown, so an unknown document raises Error with the window
    // open and its title unchanged.
    m_helpForm->ShowMarkDownHelp(markdownFile);
    m_helpForm->setWindowTitle(QStringLiteral("%1 Help").arg(windowTitle()));
}

MemoForm* MainForm::ShowMemoWindow(const QString& caption, const QStringList& lines)
{
    if (m_memoForm) {
        RestoreMdiChild(m_memoForm);
    } else {
        m_memoForm = new MemoForm;
        QMdiSubWindow* frame = addChild(m_memoForm);
        const QRect client = m_mdiArea->viewport()->rect();
        frame->resize(client.width() * 8 / 10, client.height() * 8 / 10);
        // Centred: a 1000 by 700 viewport gives 800 by 560 at (100, 70).
        frame->move((client.width() - frame->width()) / 2, (client.height() - frame->height()) / 2);
        frame->show();
    }
    m_memoForm->setLines(lines);
    m_memoForm->setWindowTitle(caption);
    return m_memoForm;
}

QString MainForm::aboutText()
{
    QStringList lines = aboutHeaderLines();
    lines << QString();
    // A null VALUE, or no row at all, gives an empty ID.
    lines << QStringLiteral("Installation ID: %1")
                 .arg(GetScalar(m_connection, QStringLiteral("select VALUE from CONFIG where NAME = 'INSTALL_ID';"))
                          .toString());
    lines << QString();
    QStringList plugins;
    TKestrumPluginClient::GetVersionInfoOfPlugins(plugins);
    // The plug-in section, with its heading and blank lines, appears only when some plug-in
    // reported a version.
    if (!plugins.isEmpty())
        lines << QString() << QStringLiteral("Installed plugins:") << QString() << plugins;
    return lines.join(u'\n') + u'\n';
}

void MainForm::About1Click()
{
    Dialogs::instance().information(this, aboutText());
}

void MainForm::endWait()
{
    // Undoes the setOverrideCursor of Timer1Timer; each of its exits calls this once, so the
    // cursor stack stays balanced.
    QApplication::restoreOverrideCursor();
    m_waitLabel->hide();
    QApplication::processEvents();
}

void MainForm::Timer1Timer()
{
    m_timer1->stop();
    // An installation offer or installer run takes over the start, and the normal start stops
    // here.
    if (HandleMissingPrerequisites(*this))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_waitLabel->setText(QStringLiteral("Please wait..."));
    m_waitLabel->adjustSize();
    m_waitLabel->show();
    m_waitLabel->raise();
    QApplication::processEvents();
    try {
        PrepareDatabase(m_connection);
        OpenDatabaseForm();
    } catch (const SilentAbort&) {
        // The main window stays open without a Database window.
        endWait();
        // The SilentAbort goes on to the caller after the cursor and label are reset.
        throw;
    } catch (...) {
        endWait();
        showException(std::current_exception(), this);
        // Any other error ends the program; closing goes through closeEvent and therefore through
        // the exit backup.
        close();
        return;
    }
    endWait();
}

void MainForm::activateFromSecondInstance()
{
    // Restored to the state it had before it was minimised.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void MainForm::closeChildWindows()
{
    // A frame is still visible afterwards only when its child ignored the close.
    m_mdiArea->closeAllSubWindows();
    // A child that refused to close (a row that cannot be saved) keeps the program open.
    for (QMdiSubWindow* frame : m_mdiArea->subWindowList())
        if (frame->isVisible())
            throw SilentAbort();
}

void MainForm::runExitBackup()
{
    if (m_exitBackup) {
        m_exitBackup(*this);
        return;
    }
    // Without a backup hook ending only closes the children; nothing is written.
    closeChildWindows();
}

void MainForm::closeEvent(QCloseEvent* event)
{
    if (m_closeStarted) {
        // The backup is not tried again, but a child holding a row that cannot
        // be saved still keeps the program open: closing would lose that row.
        try {
            closeChildWindows();
        } catch (const SilentAbort&) {
            event->ignore();
            return;
        }
        event->accept();
        return;
    }
    // Set before the backup runs, so a close refused by SilentAbort is not followed by a second
    // backup on the next attempt.
    m_closeStarted = true;
    try {
        runExitBackup();
    } catch (const SilentAbort&) {
        event->ignore();
        return;
    } catch (...) {
        // The exit backup reports its own errors; nothing may stop the program from ending.
    }
    try {
        // Disconnecting comes after the backup; a SilentAbort from it also keeps the window open,
        // and other errors are ignored.
        Disconnect(m_connection);
    } catch (const SilentAbort&) {
        event->ignore();
        return;
    } catch (...) {
    }
    event->accept();
}

void MainForm::keyReleaseEvent(QKeyEvent* event)
{
    // F1 with no Shift, Control or Alt and no active child opens the README; Meta is not in the
    // mask, so it does not prevent this. With an active child the key goes to the base class.
    if (event->key() == Qt::Key_F1 && (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0
        && !m_mdiArea->activeSubWindow()) {
        event->accept();
        guarded([this] { ShowHelpWindow(QStringLiteral("README.md")); });
        return;
    }
    QMainWindow::keyReleaseEvent(event);
}

} // namespace kestrum
