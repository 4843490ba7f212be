#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QMainWindow>
#include <QPointer>
#include <QUuid>

#include "app/HelpForm.h"
#include "app/MemoForm.h"
#include "db/Connection.h"
#include "windows/ChangeNotifier.h"
#include "windows/RunSession.h"
#include "windows/WindowHost.h"

class QAction;
class QLabel;
class QMdiSubWindow;
class QMenu;
class QProgressBar;
class QTimer;

namespace kestrum {

class DatabaseForm;
class StatisticsWindowUi;
class WatermarkMdiArea;

// The MDI frame of the program and its navigation service: every other window
// is a child of it and is opened through it.
class MainForm : public QMainWindow, public WindowHost {
    Q_OBJECT
public:
    explicit MainForm(QWidget* parent = nullptr);
    ~MainForm() override;

    // WindowHost
    DataWindow* OpenDbObject(const QString& tableName, const QUuid& id) override;
    DataWindow* FindForm(const QUuid& id, const QString& additionalInfo) override;
    void RestoreMdiChild(QWidget* window) override;
    DataWindow* OpenDatabaseForm() override;
    void ShowHelpWindow(const QString& fileName) override;
    QList<DataWindow*> dataWindows() const override;
    QString connectionString() const override;
    ChangeNotifier& changeNotifier() override { return m_changes; }

    // The single text window, created on demand, filled and brought to the front.
    MemoForm* ShowMemoWindow(const QString& caption, const QStringList& lines);

    // The clear password of this run (memory only) and whether a Database
    // window passed the password check.
    RunSession& session() { return m_session; }
    QString KestrumZipPassword() const { return m_session.KestrumZipPassword; }
    bool DatabaseOpenedOnce() const { return m_session.DatabaseOpenedOnce; }

    Connection& connection() { return m_connection; }
    QLabel* waitLabel() const { return m_waitLabel; }
    QProgressBar* progressBar() const { return m_progressBar; }
    WatermarkMdiArea* mdiArea() const { return m_mdiArea; }
    HelpForm* helpForm() const { return m_helpForm; }
    MemoForm* memoForm() const { return m_memoForm; }
    DatabaseForm* databaseForm() const;
    QString aboutText();

    // Puts a form into a new MDI child frame that frees itself when closed.
    QMdiSubWindow* addChild(QWidget* form);
    // Connects a new data window, places it, runs its Init and shows it;
    // nullptr when Init gave up and released the window again. Without a
    // connection string the window connects with the main window's.
    DataWindow* startDataWindow(DataWindow* window);
    DataWindow* startDataWindow(DataWindow* window, const QString& connectionString);

    // Exit backup seam: the constructor installs ExitBackup; tests replace it.
    // Without one, ending closes the children only.
    using ExitBackupHook = std::function<void(MainForm&)>;
    void setExitBackup(ExitBackupHook hook) { m_exitBackup = std::move(hook); }

    // The backup made when the program ends (app/MainFormBackup.cpp): closes the
    // children (a child that cannot save passes its abort on), then runs the
    // maintenance and backup steps with the wait label and progress bar, and
    // reports its own errors.
    void ExitBackup();
    // File > Restore Backup...: a .bak or backup archive replaces the books.
    void RestoreBackup1Click();
    // File > Show text dump: the dump in the text window, after the password check.
    void Showtextdump1Click();

    // Start-up step: prepares the database and opens the Database window.
    // Runs once, from a timer shortly after the window is created.
    void Timer1Timer();
    // When false the start-up timer is not started; tests run the step themselves.
    static void setAutoStart(bool enabled);

public slots:
    // Another start of the program asked this one to come to the front.
    void activateFromSecondInstance();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void buildMenu();
    void fillWindowMenu();
    void tileChildren(Qt::Orientation stacking);
    void About1Click();
    void runExitBackup();
    void closeChildWindows();
    void endWait();
    void showWait(const QString& text);
    void releaseChildWindows();
    std::optional<QString> askPassword(const QString& prompt);

    WatermarkMdiArea* m_mdiArea;
    QLabel* m_waitLabel;
    QProgressBar* m_progressBar;
    QTimer* m_timer1;
    QMenu* m_windowMenu = nullptr;
    QList<QAction*> m_windowListActions;
    Connection m_connection; // ADOConnection1
    RunSession m_session;
    ChangeNotifier m_changes;
    QPointer<HelpForm> m_helpForm;
    QPointer<MemoForm> m_memoForm;
    ExitBackupHook m_exitBackup;
    std::unique_ptr<StatisticsWindowUi> m_pluginUi;
    bool m_closeStarted = false; // FCloseStarted
};

} // namespace kestrum
