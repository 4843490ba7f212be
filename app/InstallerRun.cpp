#include "app/InstallerRun.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>

#include "app/MainForm.h"
#include "app/MenuState.h"
#include "app/PrerequisiteInstaller.h"
#include "app/StartUp.h"
#include "platform/Download.h"
#include "platform/PlatformProbes.h"
#include "windows/Dialogs.h"
#include "windows/Guard.h"

namespace kestrum {

namespace {

// The installer run's view: the main window's wait label, progress bar and menu.
class MainFormInstallerView final : public InstallerView, public DownloadProgress {
public:
    explicit MainFormInstallerView(MainForm& form) : m_form(form) {}

    void beginWait() override
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_form.waitLabel()->show();
        m_form.waitLabel()->raise();
        QApplication::processEvents();
        DisableMainMenu(m_form.menuBar());
        QApplication::processEvents();
    }
    void setWaitText(const QString& text) override
    {
        m_form.waitLabel()->setText(text);
        m_form.waitLabel()->adjustSize();
        QApplication::processEvents();
    }
    DownloadProgress* showProgress() override
    {
        QProgressBar* bar = m_form.progressBar();
        bar->setMinimum(0);
        bar->setValue(0);
        bar->show();
        bar->raise();
        return this;
    }
    void hideProgress() override { m_form.progressBar()->hide(); }
    void endWait() override
    {
        QApplication::restoreOverrideCursor();
        m_form.waitLabel()->hide();
        QApplication::processEvents();
    }
    void warning(const QString& text) override { Dialogs::instance().warning(&m_form, text); }
    void close() override { m_form.close(); }

    // DownloadProgress: no events are processed during a download, so the bar
    // is repainted at once.
    void setMaximum(int kib) override { m_form.progressBar()->setMaximum(kib); }
    void setPosition(int kib) override
    {
        m_form.progressBar()->setValue(kib);
        m_form.progressBar()->repaint();
    }

private:
    MainForm& m_form;
};

const QString kInstallQuestion =
    QStringLiteral("KESTRUM2 requires some system components to be installed. Install them now?");

void offerInstallation(MainForm& form)
{
    if (Dialogs::instance().question(&form, kInstallQuestion, true) == Answer::Yes) {
        form.waitLabel()->setText(QStringLiteral("Please accept the permission dialog (blinking in the task bar?)"));
        form.waitLabel()->adjustSize();
        form.waitLabel()->show();
        form.waitLabel()->raise();
        // Not elevated: the installer run is the user's own program, only the
        // package tool asks for the administrator later. The result is not looked at.
        const InstallerSetup& setup = CurrentInstallerSetup();
        setup.run(QStringLiteral("open"), setup.programFile, {QString::fromUtf16(kInstallerRunSwitch)},
                  QFileInfo(setup.programFile).absolutePath(), false);
    }
    // Nothing was opened, so closing makes no backup.
    form.close();
}

void runInstaller(MainForm& form, const QList<Component>& missing)
{
    MainFormInstallerView view(form);
    try {
        RunPrerequisiteInstaller(view, missing);
    } catch (const SilentAbort&) {
        throw;
    } catch (...) {
        // The window stays open with its menu off until the user closes it.
        showException(std::current_exception(), &form);
    }
}

} // namespace

bool HandleMissingPrerequisites(MainForm& form)
{
    // Without a usable database engine the normal start reports it; no package of ours helps.
    if (!LocalDbInstalled() || !OleDbProviderInstalled())
        return false;
    const QList<Component> missing = MissingComponents();
    if (missing.isEmpty())
        return false;
    if (IsInstallerRun())
        runInstaller(form, missing);
    else
        offerInstallation(form);
    return true;
}

} // namespace kestrum
