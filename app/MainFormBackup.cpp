#include <QApplication>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QProgressBar>
#include <QScopeGuard>

#include "app/MainForm.h"
#include "app/MenuState.h"
#include "app/Watermark.h"
#include "backup/BackupFiles.h"
#include "backup/ExitBackup.h"
#include "backup/Restore.h"
#include "backup/TextDump.h"
#include "common/Errors.h"
#include "db/Password.h"
#include "windows/DataWindow.h"
#include "windows/Dialogs.h"

// The main window's side of the backup: the exit backup, the restore and
// the text dump, with the wait label, the progress bar and the prompts. The
// steps themselves are in backup/.
namespace kestrum {

namespace {

const QString kBackupWait = QStringLiteral("Please wait... Defrag and create backup...");

// Repaints without taking user input: the menu is off, but a click must not
// start anything while the database is being worked on.
void repaintNow()
{
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

void MainForm::showWait(const QString& text)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_waitLabel->setText(text);
    m_waitLabel->adjustSize();
    m_waitLabel->show();
    m_waitLabel->raise();
    QApplication::processEvents();
}

std::optional<QString> MainForm::askPassword(const QString& prompt)
{
    bool ok = false;
    const QString entered = Dialogs::instance().inputText(this, prompt, QString(), true, &ok);
    if (!ok)
        return std::nullopt;
    return entered;
}

void MainForm::releaseChildWindows()
{
    const QList<QMdiSubWindow*> frames = m_mdiArea->subWindowList(QMdiArea::CreationOrder);
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
        if (auto* window = qobject_cast<DataWindow*>((*it)->widget()))
            window->releaseWithoutCloseQuery(); // unsaved edits are dropped
        else
            (*it)->close();
    }
    // The released windows close their connections now, not at the next idle moment.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

void MainForm::ExitBackup()
{
    // A child that cannot save its pending edits ends the exit here: no backup.
    closeChildWindows();
    // Without a passed password check there is nothing to do, and the wait
    // label keeps what the start-up left on it (the installer run's hint).
    if (!m_session.DatabaseOpenedOnce)
        return;
    showWait(kBackupWait);
    m_progressBar->setRange(0, kBackupStepCount * 100);
    m_progressBar->setValue(0);
    m_progressBar->show();
    m_progressBar->raise();
    const auto done = qScopeGuard([this] {
        m_progressBar->hide();
        endWait();
    });
    try {
        DisableMainMenu(menuBar());
        QApplication::processEvents();
        ExitBackupSettings settings;
        settings.databaseOpenedOnce = m_session.DatabaseOpenedOnce;
        settings.password = m_session.KestrumZipPassword;
        settings.progress = [this](BackupStep step, int percent) {
            m_waitLabel->setText(QStringLiteral("%1 %2").arg(kBackupWait, BackupStepText(step)));
            m_waitLabel->adjustSize();
            m_progressBar->setValue(int(step) * 100 + percent);
            repaintNow();
        };
        RunExitBackup(m_connection, settings);
    } catch (const SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        const auto* error = dynamic_cast<const Error*>(&e);
        const QString reason = error ? error->message() : QString::fromLocal8Bit(e.what());
        Dialogs::instance().error(this, QStringLiteral("Backup failed (%1). Will exit without backup.").arg(reason));
    }
}

void MainForm::RestoreBackup1Click()
{
    const QString file = Dialogs::instance().openFileName(
        this, GetBackupPath(m_connection), QStringLiteral("Backups (*.zip *.bak);;All files (*)"));
    if (file.isEmpty())
        return;
    QString password = m_session.KestrumZipPassword;
    bool waiting = false;
    bool menuOff = false;
    const auto done = qScopeGuard([&] {
        if (menuOff) {
            RestoreMainMenu(menuBar());
            QApplication::processEvents();
        }
        if (waiting)
            endWait();
    });
    RestoreBackupFile(
        m_connection, file, password, [this] { return askPassword(QStringLiteral("ZIP Password")); },
        [&] {
            showWait(QStringLiteral("Please wait... Restore database..."));
            waiting = true;
            releaseChildWindows();
            DisableMainMenu(menuBar());
            menuOff = true;
            QApplication::processEvents();
        });
    m_session.KestrumZipPassword = password;
    // The restored books pass their own password check before they show, and
    // only then may the exit backup work on them.
    m_session.DatabaseOpenedOnce = false;
    if (menuOff) {
        RestoreMainMenu(menuBar());
        menuOff = false;
    }
    if (waiting) {
        endWait();
        waiting = false;
    }
    OpenDatabaseForm();
}

void MainForm::Showtextdump1Click()
{
    if (!CheckPassword(m_connection, m_session.KestrumZipPassword,
                       [this] { return askPassword(QStringLiteral("Enter password:")); }))
        return;
    MemoForm* memo = ShowMemoWindow(QStringLiteral("Please wait... create text dump..."), {});
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    // The dump of a large book takes seconds: the waiting window shows first
    // (and the closed menu goes), instead of a screen that looks frozen.
    repaintNow();
    QStringList lines;
    BuildTextDump(m_connection, lines);
    memo->setLines(lines);
    memo->setWindowTitle(QStringLiteral("Text dump"));
    RestoreMdiChild(memo);
}

} // namespace kestrum
