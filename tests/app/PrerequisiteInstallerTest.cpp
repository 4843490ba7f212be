/*
 * Tests RunPrerequisiteInstaller through InstallerFixture. The fixture records each run call
 * (verb, file, parameters, wait flag, and whether the package was present and what its digest was
 * at that moment), counts downloads, serves or tampers package contents, and exposes probes for
 * the sector size and the desktop handler. RecordingView turns every view and download-progress
 * callback into a line in events, so a test can compare the whole sequence a run showed. A run
 * ends as Restarted or RebootRequested, or it throws Error. Separate tests check the package
 * table, the mirror override and the digest check.
 */
#include <gtest/gtest.h>

#include "app/PrerequisiteInstaller.h"
#include "common/Errors.h"
#include "platform/Download.h"
#include "platform/UserFolders.h"
#include "tests/app/InstallerFixture.h"
#include "tests/support/TempHome.h"

using namespace kestrum;

namespace {

// Records what the installer run shows, in order.
class RecordingView : public InstallerView, public DownloadProgress {
public:
    // One entry per callback, in call order; tests clear it between runs in the same test.
    QStringList events;
    void beginWait() override { events << QStringLiteral("begin"); }
    void setWaitText(const QString& text) override { events << text; }
    // Returning itself makes the download progress calls land in the same events list, between
    // "progress shown" and "progress hidden".
    DownloadProgress* showProgress() override
    {
        events << QStringLiteral("progress shown");
        return this;
    }
    void hideProgress() override { events << QStringLiteral("progress hidden"); }
    void endWait() override { events << QStringLiteral("end"); }
    void warning(const QString& text) override { events << QStringLiteral("warning: ") + text; }
    void close() override { events << QStringLiteral("close"); }
    void setMaximum(int kib) override { events << QStringLiteral("maximum %1").arg(kib); }
    // Positions are not recorded, so the expected lists do not depend on how many chunks a
    // download took.
    void setPosition(int) override {}
};

class PrerequisiteInstaller : public ::testing::Test, public test::InstallerFixture {
protected:
    // Every run calls useSetup() first and takes its component list from MissingComponents() at
    // that moment, so changes made through setup() or probes() between runs apply to the next run.
    InstallerOutcome run()
    {
        useSetup();
        return RunPrerequisiteInstaller(view, MissingComponents());
    }
    // Downloads are expected in the program's temp folder under their package file name.
    QString temp(const QString& fileName) const { return GetTempDirectory() + u'/' + fileName; }

    test::TempHome home;
    RecordingView view;
};

} // namespace

TEST_F(PrerequisiteInstaller, PackagesBesideTheProgramAreInstalledAsTheyAre)
{
    const struct {
        int bitness;
        QString first;
    } cases[] = {{64, QStringLiteral("first_1.0_amd64.deb")}, {32, QStringLiteral("first_1.0_i386.deb")}};
    // The fixture lives for the whole test, so each case clears the recorded calls and events
    // before it runs.
    for (const auto& c : cases) {
        calls.clear();
        view.events.clear();
        setup().bitness = c.bitness;
        putIntoRedist(c.first);
        putIntoRedist(QStringLiteral("second_2.0_all.deb"));

        // Both packages sit in the redist folder, so each is installed from there: apt-get install
        // -y with that path, run as root and waited for.
        EXPECT_EQ(run(), InstallerOutcome::Restarted);
        EXPECT_EQ(runasPackages(), (QStringList{redistFile(c.first), redistFile(QStringLiteral("second_2.0_all.deb"))}));
        for (const test::RunCall& call : calls) {
            // Only "runas" calls are package installs; any other recorded call is skipped here.
            if (call.verb != u"runas")
                continue;
            EXPECT_EQ(call.file, QStringLiteral("apt-get"));
            EXPECT_EQ(call.parameters.mid(0, 2), (QStringList{u"install"_qs, u"-y"_qs}));
            EXPECT_TRUE(call.wait);
        }
        EXPECT_TRUE(restarted());
        // Nothing downloaded, the progress bar never shown, nothing deleted.
        EXPECT_EQ(downloads(), 0u);
        EXPECT_EQ(view.events, (QStringList{u"begin"_qs, u"Installing First..."_qs, u"Installing Second..."_qs, u"end"_qs,
                                            u"close"_qs}));
        // A package taken from beside the program is left in place after installing.
        EXPECT_TRUE(QFileInfo::exists(redistFile(c.first)));
    }
}

TEST_F(PrerequisiteInstaller, AMissingPackageIsDownloadedCheckedInstalledAndDeleted)
{
    putIntoRedist(QStringLiteral("first_1.0_amd64.deb"));
    EXPECT_EQ(run(), InstallerOutcome::Restarted);

    // Only the first package is in the redist folder, so the second is fetched into the temp
    // folder and installed from there.
    const QString downloaded = temp(QStringLiteral("second_2.0_all.deb"));
    EXPECT_EQ(runasPackages(), (QStringList{redistFile(QStringLiteral("first_1.0_amd64.deb")), downloaded}));
    // Three calls in all; calls[1] is the install of the downloaded package.
    ASSERT_EQ(calls.size(), 3);
    // When the package tool ran, the download was there and was the right file.
    EXPECT_TRUE(calls[1].packagePresent);
    // packagePresent and packageDigest were captured when the package tool ran, so the file
    // existed and had the served content then, although it is deleted afterwards.
    EXPECT_EQ(QString::fromLatin1(calls[1].packageDigest), digestOf(contentOf(QStringLiteral("second_2.0_all.deb"))));
    EXPECT_FALSE(QFileInfo::exists(downloaded));
    EXPECT_TRUE(restarted());
    EXPECT_EQ(downloads(), 1u);
    // A download adds its own wait text and a progress bar shown and hidden around it, before the
    // install text of the same package.
    EXPECT_EQ(view.events, (QStringList{u"begin"_qs, u"Installing First..."_qs, u"Downloading Second..."_qs,
                                        u"progress shown"_qs, u"maximum 0"_qs, u"progress hidden"_qs,
                                        u"Installing Second..."_qs, u"end"_qs, u"close"_qs}));
}

TEST_F(PrerequisiteInstaller, ADownloadThatDoesNotMatchItsDigestIsDeletedAndNotInstalled)
{
    putIntoRedist(QStringLiteral("first_1.0_amd64.deb"));
    // The fixture serves this content in place of the real package, so the SHA-256 check after the
    // download fails.
    tampered["second_2.0_all.deb"] = "something else entirely\n";
    try {
        run();
        FAIL() << "a tampered package was accepted";
    } catch (const Error& error) {
        EXPECT_EQ(error.message(), QStringLiteral("The downloaded file second_2.0_all.deb does not have the expected "
                                                  "SHA-256 digest. It was deleted and nothing was installed from it."));
    }
    // The mismatched file is removed and never reaches the package tool; only the first package
    // was installed before the error.
    EXPECT_FALSE(QFileInfo::exists(temp(QStringLiteral("second_2.0_all.deb"))));
    EXPECT_EQ(runasPackages(), QStringList{redistFile(QStringLiteral("first_1.0_amd64.deb"))});
    EXPECT_FALSE(restarted());
    // The wait ends, the window stays.
    EXPECT_EQ(view.events.last(), QStringLiteral("end"));
    // On an error the wait is ended, but the view is not closed and no restart happens.
    EXPECT_FALSE(view.events.contains(QStringLiteral("close")));
}

TEST_F(PrerequisiteInstaller, AFailedDownloadOrPackageToolStopsTheRun)
{
    // The file is missing on the server.
    setup().packages[1].amd64.fileName = QStringLiteral("missing.deb");
    // packages[1] is renamed before removeFirst, so the only package left is the second one, with
    // a name that the server does not have.
    setup().packages[1].i386.fileName = QStringLiteral("missing.deb");
    setup().packages.removeFirst();
    EXPECT_THROW(run(), Error);
    // The failed download throws before any package tool call, and the progress bar is hidden
    // before the wait ends.
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(view.events.mid(view.events.size() - 2), (QStringList{u"progress hidden"_qs, u"end"_qs}));

    // pkexec cannot be started: a clear message, and the download is removed.
    calls.clear();
    view.events.clear();
    // A fresh package list with just the second package, which has to be downloaded.
    setup().packages = {package("Second", "second_2.0_all.deb", "second_2.0_all.deb", false)};
    // The fixture's run call reports -ENOENT, so the package tool cannot be started.
    runResult = -ENOENT;
    try {
        run();
        FAIL();
    } catch (const Error& error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("The installation could not be started (pkexec apt-get install -y ")))
            << error.message().toStdString();
    }
    // The single failed start is recorded, the downloaded file is still removed, and the program
    // is not restarted.
    EXPECT_EQ(calls.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(temp(QStringLiteral("second_2.0_all.deb"))));
    EXPECT_FALSE(restarted());
}

TEST_F(PrerequisiteInstaller, TheSectorSizeIsCheckedBeforeThePackageThatNeedsIt)
{
    putIntoRedist(QStringLiteral("first_1.0_amd64.deb"));
    putIntoRedist(QStringLiteral("second_2.0_all.deb"));

    // 4096 bytes: nothing written, everything installed.
    probes().sectorText = QStringLiteral("PhysicalBytesPerSector : 4096\n");
    EXPECT_EQ(run(), InstallerOutcome::Restarted);
    EXPECT_EQ(probes().forcedSectorSizeWrites, 0);
    EXPECT_EQ(runasPackages().size(), 2);

    // 8192 bytes: the setting is written once, the restart of the machine is
    // asked for, nothing is installed and the program is not started again.
    calls.clear();
    view.events.clear();
    probes().sectorText = QStringLiteral("PhysicalBytesPerSector : 8192\n");
    // At 8192 the run writes the forced sector size once, warns, requests termination and returns
    // RebootRequested before any package is installed.
    EXPECT_EQ(run(), InstallerOutcome::RebootRequested);
    EXPECT_EQ(probes().forcedSectorSizeWrites, 1);
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(TerminationRequested());
    EXPECT_EQ(view.events, (QStringList{u"begin"_qs,
                                        u"warning: Physical Sector Size changed. Please reboot the computer."_qs,
                                        u"end"_qs}));

    // The next run finds the setting made and installs without a message.
    ResetTerminationRequest();
    calls.clear();
    view.events.clear();
    EXPECT_EQ(run(), InstallerOutcome::Restarted);
    // The write count stays 1, so the next run finds the setting already made and goes on to
    // install without a warning.
    EXPECT_EQ(probes().forcedSectorSizeWrites, 1);
    EXPECT_EQ(runasPackages().size(), 2);
    EXPECT_TRUE(restarted());
    EXPECT_FALSE(view.events.join(u'\n').contains(QStringLiteral("warning")));
}

TEST_F(PrerequisiteInstaller, OnlyMissingComponentsAreInstalled)
{
    useSetup();
    // Only the desktop handler is probed as missing; once probes().desktopHandler is true, nothing
    // is missing.
    EXPECT_EQ(MissingComponents(), QList<Component>{Component::DesktopHandler});
    probes().desktopHandler = true;
    EXPECT_TRUE(MissingComponents().isEmpty());
    // An empty component list still ends in Restarted, and no package is installed.
    EXPECT_EQ(RunPrerequisiteInstaller(view, {}), InstallerOutcome::Restarted);
    EXPECT_TRUE(runasPackages().isEmpty());
}

TEST(PrerequisitePackages, TheTableNamesRealFilesWithTheirDigests)
{
    const QList<PrerequisitePackage> table = PrerequisitePackages();
    // The table has one entry, the desktop handler, which asks for the sector size check before
    // installing.
    ASSERT_EQ(table.size(), 1);
    const PrerequisitePackage& handler = table.first();
    EXPECT_EQ(handler.component, Component::DesktopHandler);
    EXPECT_TRUE(handler.checkSectorSizeFirst);
    // For both bitnesses fileFor gives an arch-independent xdg-utils package whose digest is 64
    // lower-case hex characters.
    for (int bitness : {64, 32}) {
        const PackageFile& file = handler.fileFor(bitness);
        EXPECT_TRUE(file.fileName.startsWith(QStringLiteral("xdg-utils_")));
        EXPECT_TRUE(file.fileName.endsWith(QStringLiteral("_all.deb")));
        EXPECT_EQ(file.sha256.size(), 64);
        EXPECT_EQ(file.sha256, file.sha256.toLower());
    }
    // The download folder can be replaced by a mirror.
    {
        // With KESTRUM2_REDIST_URL unset in this scope, the package's own https folder is used.
        test::ScopedEnv none("KESTRUM2_REDIST_URL");
        EXPECT_EQ(RedistDownloadFolder(handler), handler.downloadFolder);
        EXPECT_TRUE(handler.downloadFolder.startsWith(QStringLiteral("https://")));
    }
    {
        test::ScopedEnv mirror("KESTRUM2_REDIST_URL", "http://mirror.example.invalid/redist");
        // The mirror URL is used in its place, with a trailing slash added.
        EXPECT_EQ(RedistDownloadFolder(handler), QStringLiteral("http://mirror.example.invalid/redist/"));
    }
    EXPECT_EQ(PackageToolArguments(QStringLiteral("/tmp/x.deb")),
              (QStringList{u"install"_qs, u"-y"_qs, u"/tmp/x.deb"_qs}));
}

TEST(PrerequisitePackages, AnEmptyDigestMatchesNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.deb"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("abc");
    file.close();
    // The test expects this digest for the three bytes written above; the upper-case form matches
    // too, so the comparison ignores case.
    EXPECT_TRUE(FileMatchesSha256(path, QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad")));
    EXPECT_TRUE(FileMatchesSha256(path, QStringLiteral("BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD")));
    // An empty digest, a digest of 64 zeros and a missing file all give false.
    EXPECT_FALSE(FileMatchesSha256(path, QString()));
    EXPECT_FALSE(FileMatchesSha256(path, QString(64, u'0')));
    EXPECT_FALSE(FileMatchesSha256(dir.filePath(QStringLiteral("none.deb")),
                                   QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad")));
}
