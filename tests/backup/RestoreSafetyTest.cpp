#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDirIterator>
#include <QFileInfo>

#include "backup/BackupFiles.h"
#include "backup/ExitBackup.h"
#include "backup/Restore.h"
#include "common/Errors.h"
#include "db/Installer.h"
#include "db/zip/EncryptedZipFile.h"
#include "platform/UserFolders.h"
#include "tests/backup/BackupTestSupport.h"

namespace kestrum::test {
namespace {

QString plainBackup(Connection& connection)
{
    ExitBackupSettings settings;
    settings.databaseOpenedOnce = true;
    return RunExitBackup(connection, settings).archive;
}

// Every file below folder, by its path relative to it.
QStringList filesBelow(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    files.sort();
    return files;
}

// Archives from other tools may keep the backup under folders, or under a
// name that climbs out of any folder or starts at the root. Only the plain
// name counts, and nothing is ever written where the name points.
TEST(RestoreEntryNames, FoldersInTheNameAreDroppedAndNothingIsWrittenWhereTheyPoint)
{
    SampleBook book;
    const QString archive = plainBackup(book.connection());
    const QStringList backedUp = book.dump();
    book.mandator(QStringLiteral("Added later"));
    TEncryptedZipFile ours;
    ours.open(archive, ZipFile::OpenMode::Read);
    const QString bak = book.file(QStringLiteral("source.bak"));
    {
        QFile out(bak);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(ours.read(ours.indexOf(QStringLiteral("kestrum2_backup_00001.bak"))));
    }
    ours.close();

    // The extraction folder lies two levels down, so that "../../" would land in the home folder.
    const QString folder = book.file(QStringLiteral("extract/here"));
    const QString name = QStringLiteral("kestrum2_backup_00004.bak");
    const QStringList entryNames = {
        QStringLiteral("backups/2024/") + name,
        QStringLiteral("../../") + name,
        QStringLiteral("..\\..\\") + name,
        book.file(QStringLiteral("outside/")) + name, // an absolute path
    };
    // Python's zipfile stores the names as given; a decoy that climbs out comes first.
    const char* script = "import sys, zipfile\n"
                         "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                         "    z.writestr(zipfile.ZipInfo('../../escape.txt'), 'not this')\n"
                         "    z.writestr(zipfile.ZipInfo(sys.argv[3]), open(sys.argv[2], 'rb').read())\n";
    int made = 0;
    for (const QString& entryName : entryNames) {
        SCOPED_TRACE(entryName.toStdString());
        const QString zip = book.file(QStringLiteral("named%1.zip").arg(++made));
        const ToolRun python = runTool(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(script), zip, bak, entryName});
        ASSERT_EQ(python.exitCode, 0) << python.err.toStdString();
        const QStringList before = filesBelow(book.path());

        QString runPassword;
        RestoreBackupFile(book.connection(), zip, runPassword, {});
        EXPECT_EQ(book.dump(), backedUp);
        EXPECT_EQ(filesBelow(book.path()), before);

        const QString extracted = ExtractBackupDatabase(zip, folder, runPassword, {});
        EXPECT_EQ(extracted, folder + u'/' + name);
        QStringList expected = before;
        expected.append(QStringLiteral("extract/here/") + name);
        expected.sort();
        EXPECT_EQ(filesBelow(book.path()), expected);
        QFile::remove(extracted);
        book.mandator(QStringLiteral("Added again %1").arg(made));
    }
}

// A child process restores on its own connection and is killed with SIGKILL
// where the test says. The live books must be sound and as they were (or,
// once the copy has committed, the restored ones), the next start must work,
// and nothing left behind may stand in the way of the next restore.
TEST(RestoreKilled, AtAnyStepLeavesSoundBooksAndTheNextRestoreWorks)
{
    SampleBook book;
    // Large enough for several progress reports while the entry inflates
    // and while the pages go over.
    ExecSql(book.connection(), QStringLiteral("create table PADDING (X TEXT)"));
    ExecSql(book.connection(), QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 3000) "
                                              "insert into PADDING select hex(randomblob(2000)) from n"));
    const QString archive = plainBackup(book.connection());
    ASSERT_FALSE(archive.isEmpty());
    const QStringList backedUp = book.dump();
    const QString connectionString = book.connectionString();

    struct Case {
        RestoreStep step;
        int percent; // -1: at the first report inside the step
        const char* what;
    };
    const Case cases[] = {
        {RestoreStep::Extract, 0, "extract"},   {RestoreStep::Extract, -1, "extract (inside)"},
        {RestoreStep::Upgrade, 0, "upgrade"},   {RestoreStep::Check, 0, "check"},
        {RestoreStep::History, 0, "history"},   {RestoreStep::Copy, 0, "copy"},
        {RestoreStep::Copy, -1, "copy (inside)"}, {RestoreStep::Copy, 100, "copy committed"},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        book.mandator(QStringLiteral("Changed %1").arg(++round));
        const QStringList before = book.dump();
        ASSERT_NE(before, backedUp);
        book.connection().close();

        expectKilledInChild(connectionString, [&](Connection& own) {
            QString runPassword;
            const RestoreProgress progress = [&](RestoreStep step, int percent) {
                if (step == c.step && (c.percent < 0 ? percent > 0 && percent < 100 : percent == c.percent))
                    ::kill(::getpid(), SIGKILL);
            };
            RestoreBackupFile(own, archive, runPassword, {}, {}, progress);
        });

        book.connection().open(connectionString);
        EXPECT_EQ(book.scalar(QStringLiteral("pragma integrity_check")).toString(), QStringLiteral("ok"));
        const bool committed = c.step == RestoreStep::Copy && c.percent == 100;
        EXPECT_EQ(book.dump(), committed ? backedUp : before);
        InstallSchema(book.connection()); // the next start

        QString runPassword;
        RestoreBackupFile(book.connection(), archive, runPassword, {});
        EXPECT_EQ(book.dump(), backedUp);
        EXPECT_FALSE(QFileInfo::exists(RecoveryDatabaseFile(book.connection())));
        EXPECT_TRUE(filesIn(GetTempDirectory()).isEmpty());
    }
}

} // namespace
} // namespace kestrum::test
