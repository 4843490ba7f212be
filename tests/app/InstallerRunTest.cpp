/*
 * Drives the main window's start-up timer with the installer fixture's setup in force and checks
 * the prerequisite path. On a normal start with the handler missing, the program asks one
 * question, and on Yes it starts itself again with /installredist and closes. In an installer run
 * (SetInstallerRun(true)), it takes packages from Redist or downloads them, runs each with runas,
 * and restarts the program normally. Each test changes the fixture and then calls useSetup()
 * before Timer1Timer, so the changes are in force when the start-up logic runs.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QTest>

#include "app/MainForm.h"
#include "app/StartUp.h"
#include "platform/UserFolders.h"
#include "tests/app/InstallerFixture.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/FakeDialogs.h"
#include "tests/support/ProgramFixture.h"

using namespace kestrum;

namespace {

// The main window as the start-up step leaves it, with the desktop handler missing.
class InstallerRun : public test::ProgramFixture, public test::InstallerFixture {
protected:
    // Only shows the window; the start-up logic runs when a test calls Timer1Timer.
    void SetUp() override { openMain(); }
    void TearDown() override
    {
        // Turned off before the program fixture ends, so an installer run does not carry into the
        // next test.
        SetInstallerRun(false);
        ProgramFixture::TearDown();
    }
    void openMain() { showProgram({1000, 700}); }
    // True as soon as one top-level menu entry is enabled.
    bool menuEnabled() const
    {
        for (QAction* top : main->menuBar()->actions())
            if (top->isEnabled())
                return true;
        return false;
    }

    FakeDialogs dialogs;
};

} // namespace

TEST_F(InstallerRun, TheStartOffersTheInstallationAndStartsTheInstallerRun)
{
    const struct {
        Answer answer;
        bool started;
    } cases[] = {{Answer::Yes, true}, {Answer::No, false}, {Answer::Cancel, false}};
    for (const auto& c : cases) {
        // Reopened when the previous pass left no window, so every answer starts from a fresh one.
        if (!main)
            openMain();
        calls.clear();
        dialogs.questions.clear();
        // One queued answer per pass, in the order Yes, No, Cancel.
        dialogs.answers = {c.answer};
        useSetup();
        main->Timer1Timer();

        EXPECT_EQ(dialogs.questions,
                  QStringList{u"KESTRUM2 requires some system components to be installed. Install them now?"_qs});
        if (c.started) {
            ASSERT_EQ(calls.size(), 1);
            EXPECT_EQ(calls[0].verb, QStringLiteral("open"));
            EXPECT_EQ(calls[0].file, setup().programFile);
            EXPECT_EQ(calls[0].parameters, QStringList{u"/installredist"_qs});
            EXPECT_EQ(calls[0].directory, programFolder());
            EXPECT_FALSE(calls[0].wait);
            EXPECT_EQ(main->waitLabel()->text(), QStringLiteral("Please accept the permission dialog (blinking in the task bar?)"));
        } else {
            EXPECT_TRUE(calls.isEmpty());
        }
        // The window closes on every answer, without a Database window.
        EXPECT_FALSE(main->isVisible());
        EXPECT_EQ(main->databaseForm(), nullptr);
        closeProgram();
    }
}

TEST_F(InstallerRun, TheInstallerRunDownloadsInstallsAndStartsTheProgramAgain)
{
    SetInstallerRun(true);
    setup().packages.removeFirst(); // one package, to be downloaded
    QString labelDuringInstall;
    bool labelShown = false;
    bool menuOn = true;
    bool progressShown = true;
    bool hourglass = false;
    // A copy of the recording runner for the wrapper to call; calling setup().run from inside the
    // wrapper would call the wrapper itself again.
    const ProgramRunner record = setup().run;
    setup().run = [&](const QString& verb, const QString& file, const QStringList& parameters, const QString& directory,
                      bool wait) {
        // The window state is sampled at the moment the package is run, the one point where the
        // test can see it during installation.
        if (verb == u"runas") {
            labelDuringInstall = main->waitLabel()->text();
            labelShown = main->waitLabel()->isVisible();
            menuOn = menuEnabled();
            progressShown = main->progressBar()->isVisible();
            hourglass = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        }
        return record(verb, file, parameters, directory, wait);
    };
    useSetup();
    main->Timer1Timer();

    EXPECT_TRUE(dialogs.questions.isEmpty());
    EXPECT_EQ(labelDuringInstall, QStringLiteral("Installing Second..."));
    EXPECT_TRUE(labelShown);
    EXPECT_FALSE(menuOn);
    EXPECT_FALSE(progressShown);
    EXPECT_TRUE(hourglass);
    EXPECT_EQ(downloads(), 1u);
    // The download lands in the temp directory under its package file name, and the next check
    // shows it is removed after the run.
    EXPECT_EQ(runasPackages(), QStringList{GetTempDirectory() + QStringLiteral("/second_2.0_all.deb")});
    EXPECT_TRUE(calls[0].packagePresent);
    EXPECT_FALSE(QFileInfo::exists(GetTempDirectory() + QStringLiteral("/second_2.0_all.deb")));
    // The bar received the download's size (below 1 KiB here) and was hidden again.
    EXPECT_EQ(main->progressBar()->maximum(), 0);
    EXPECT_FALSE(main->progressBar()->isVisible());

    EXPECT_TRUE(restarted());
    EXPECT_FALSE(main->isVisible());
    EXPECT_FALSE(main->waitLabel()->isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

TEST_F(InstallerRun, AnErrorIsShownAndTheWindowStaysWithItsMenuOff)
{
    SetInstallerRun(true);
    // Second's download no longer matches its digest, while First is found in Redist under its
    // amd64 name, so only Second fails.
    tampered["second_2.0_all.deb"] = "not the package\n";
    putIntoRedist(QStringLiteral("first_1.0_amd64.deb"));
    useSetup();
    main->Timer1Timer();

    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].startsWith(QStringLiteral("The downloaded file second_2.0_all.deb does not have")));
    EXPECT_TRUE(main->isVisible());
    EXPECT_FALSE(menuEnabled());
    EXPECT_FALSE(main->waitLabel()->isVisible());
    EXPECT_FALSE(main->progressBar()->isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(restarted());
    EXPECT_EQ(main->databaseForm(), nullptr);
}

TEST_F(InstallerRun, NothingMissingStartsNormally)
{
    // With the handler present, nothing is offered or run.
    probes().desktopHandler = true;
    useSetup();
    main->Timer1Timer();
    EXPECT_TRUE(dialogs.questions.isEmpty());
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_NE(main->databaseForm(), nullptr);
    EXPECT_TRUE(menuEnabled());
}
