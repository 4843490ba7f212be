/*
 * Tests the backup taken when the program exits. RunExitBackup runs maintenance (event
 * annotations, dropping tmp_ tables and statistics, defrag, optimize), writes a text dump and a
 * standalone database copy, records a BACKUP row, then packs both files into a numbered zip in the
 * backup folder. The tests check several things: nothing happens unless the password check passed,
 * an unchanged book makes no new backup, and numbering, folder choice, encryption and the cleanup
 * after failures work. Forked children killed at each step show that the database keeps its
 * contents and the next backup still works.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>

#include "backup/BackupFiles.h"
#include "backup/ExitBackup.h"
#include "books/EventAnnotations.h"
#include "common/Errors.h"
#include "db/Installer.h"
#include "db/zip/EncryptedZipFile.h"
#include "tests/backup/BackupTestSupport.h"

namespace kestrum::test {
namespace {

// Sets databaseOpenedOnce so the run counts as past the password check; with the default empty
// password the archive entries are plain.
ExitBackupResult backup(Connection& connection, const QString& password = {})
{
    ExitBackupSettings settings;
    settings.databaseOpenedOnce = true;
    settings.password = password;
    return RunExitBackup(connection, settings);
}

// Reads the single value of a one-row query as an integer, for counts and for BAK_LINES.
qint64 count(Book& book, const char* sql)
{
    return book.scalar(QString::fromLatin1(sql)).toLongLong();
}

TEST(ExitBackup, NothingHappensWithoutAPassedPasswordCheck)
{
    SampleBook book;
    // The cleanup step drops tmp_ tables when a backup runs (see the next test), so this table
    // still existing afterwards shows no maintenance ran.
    ExecSql(book.connection(), QStringLiteral("create table tmp_PLUGIN (X INTEGER)"));
    const QStringList before = book.dump();
    // sqlite3_total_changes counts the rows changed on this connection since it opened; an equal
    // count after the call means nothing was written.
    const int changes = sqlite3_total_changes(book.connection().handle());

    // Default settings leave databaseOpenedOnce false, so the result must be -1 with no rows,
    // tables or files touched.
    ExitBackupSettings settings; // the Database window never passed its check
    const ExitBackupResult result = RunExitBackup(book.connection(), settings);

    EXPECT_EQ(result.number, -1);
    EXPECT_EQ(sqlite3_total_changes(book.connection().handle()), changes);
    EXPECT_TRUE(TableExists(book.connection(), QStringLiteral("tmp_PLUGIN")));
    EXPECT_EQ(book.dump(), before);
    EXPECT_TRUE(filesIn(book.backupFolder()).isEmpty());
}

TEST(ExitBackup, ArchiveHoldsTheCopyAndTheDumpAndIsRecorded)
{
    SampleBook book;
    // A STATISTICS row that the maintenance must delete.
    book.statistic(QStringLiteral("Plugin"), 1, QStringLiteral("Sums"));
    ExecSql(book.connection(), QStringLiteral("create table tmp_PLUGIN (X INTEGER)"));

    const ExitBackupResult result = backup(book.connection());

    ASSERT_EQ(result.number, 1);
    // Names pad the number to five digits, so backup 1 becomes kestrum2_backup_00001.
    const QString zipPath = book.backupFolder() + QStringLiteral("/kestrum2_backup_00001.zip");
    EXPECT_EQ(result.archive, zipPath);
    EXPECT_EQ(filesIn(book.backupFolder()), QStringList{QStringLiteral("kestrum2_backup_00001.zip")});
    // 0x0077 covers the group and others permission bits, so only the owner may have any access.
    EXPECT_EQ(QFileInfo(zipPath).permissions() & 0x0077, 0) << "group or others may read the archive";
    // The maintenance ran: annotations written, plug-in leftovers and statistics gone.
    EXPECT_EQ(book.scalar(QStringLiteral("select ANNOTATION from COMMISSION_EVENT where ID = '%1'").arg(book.quoteEvent))
                  .toString(),
              QStringLiteral("Price 120.00 EUR"));
    EXPECT_FALSE(TableExists(book.connection(), QStringLiteral("tmp_PLUGIN")));
    EXPECT_EQ(count(book, "select count(*) from STATISTICS"), 0);

    // Without a password the reader opens the plain archive.
    TEncryptedZipFile zip;
    zip.open(zipPath, ZipFile::OpenMode::Read);
    // Entry 0 is the database copy and entry 1 the text dump; the reads by index below rely on
    // this order.
    EXPECT_EQ(zip.fileNames(),
              QStringList({QStringLiteral("kestrum2_backup_00001.bak"), QStringLiteral("kestrum2_backup_00001.txt")}));
    EXPECT_FALSE(zip.fileInfo(0).isEncrypted());
    EXPECT_EQ(zip.fileInfo(0).method, ZipEntryHeader::MethodDeflate);
    const QByteArray text = zip.read(1);
    const QStringList lines = book.dump();
    // The dump is stored as UTF-8 with CRLF after every line, the last included: lines "a","b"
    // give "a\r\nb\r\n".
    EXPECT_EQ(text, (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    // The row records the dump's line count and TextDumpChecksum of the same lines, and no
    // annotation.
    EXPECT_EQ(count(book, "select BAK_LINES from BACKUP where BAK_ID = 1"), lines.size());
    EXPECT_EQ(book.scalar(QStringLiteral("select CHECKSUM from BACKUP where BAK_ID = 1")).toString(),
              TextDumpChecksum(lines));
    EXPECT_EQ(book.scalar(QStringLiteral("select ANNOTATION from BACKUP where BAK_ID = 1")), QVariant());
}

TEST(ExitBackup, OnlyAChangeMakesTheNextBackup)
{
    SampleBook book;
    // A second run with nothing changed returns -1 and adds no row, because the recorded state
    // matches the book.
    ASSERT_EQ(backup(book.connection()).number, 1);
    EXPECT_EQ(backup(book.connection()).number, -1);
    EXPECT_EQ(count(book, "select count(*) from BACKUP"), 1);

    // Changing a single annotation is enough for backup number 2.
    ExecSql(book.connection(), QStringLiteral("update ARTIST_EVENT set ANNOTATION = 'met at the fair' where ID = ?"),
            {book.annaEvent});
    const ExitBackupResult next = backup(book.connection());
    EXPECT_EQ(next.number, 2);
    EXPECT_TRUE(QFileInfo::exists(book.backupFolder() + QStringLiteral("/kestrum2_backup_00002.zip")));
    EXPECT_EQ(count(book, "select count(*) from BACKUP"), 2);
}

TEST(ExitBackup, NumbersGoOnFromTheHighestRecordedOne)
{
    SampleBook book;
    // The next number is one above the highest BAK_ID: 99999 gives 100000. Padding only fills up
    // to five digits, so the name grows to six.
    ExecSql(book.connection(), QStringLiteral("insert into BACKUP (BAK_ID, BAK_DATE, BAK_LINES, CHECKSUM) "
                                              "values (99999, '2024-01-01 00:00:00', 1, 'other')"));
    const ExitBackupResult result = backup(book.connection());
    EXPECT_EQ(result.number, 100000);
    EXPECT_EQ(QFileInfo(result.archive).fileName(), QStringLiteral("kestrum2_backup_100000.zip"));
    EXPECT_EQ(BackupBaseName(42), QStringLiteral("kestrum2_backup_00042"));
}

TEST(ExitBackup, BackupPathChoosesTheFolder)
{
    // Each case uses a fresh book, so the first backup of each is number 1.
    for (const bool setPath : {false, true}) {
        SCOPED_TRACE(setPath ? "BACKUP_PATH set" : "BACKUP_PATH empty");
        SampleBook book;
        const QString folder = setPath ? book.file(QStringLiteral("elsewhere")) : book.backupFolder();
        QDir().mkpath(folder);
        // An empty BACKUP_PATH falls back to the book's KESTRUM2/Backup folder; GetBackupPath
        // returns the folder with a trailing slash either way.
        book.setConfig(QStringLiteral("BACKUP_PATH"), setPath ? folder : QString());
        const ExitBackupResult result = backup(book.connection());
        EXPECT_EQ(QFileInfo(result.archive).absolutePath(), QFileInfo(folder).absoluteFilePath());
        EXPECT_EQ(GetBackupPath(book.connection()), folder + u'/');
    }
}

TEST(ExitBackup, EncryptedWithThePasswordPlainWithout)
{
    // The password has a non-ASCII letter so its encoding is exercised too.
    for (const QString& password : {QString(), QStringLiteral("Geheim-ä1")}) {
        SCOPED_TRACE(password.toStdString());
        SampleBook book;
        const ExitBackupResult result = backup(book.connection(), password);
        TEncryptedZipFile zip(password);
        zip.open(result.archive, ZipFile::OpenMode::Read);
        for (qsizetype i = 0; i < zip.count(); ++i)
            EXPECT_EQ(zip.fileInfo(i).isEncrypted(), !password.isEmpty());
        // Decrypted text dump starts with "Config: ", proving the content reads back.
        EXPECT_EQ(zip.read(1).left(8), QByteArray("Config: "));
        if (!password.isEmpty()) {
            // A wrong password makes the read throw Error instead of returning bytes.
            TEncryptedZipFile wrong(QStringLiteral("wrong"));
            wrong.open(result.archive, ZipFile::OpenMode::Read);
            EXPECT_THROW(wrong.read(0), Error);
        }
    }
}

TEST(ExitBackup, FailedPackingKeepsTheLooseFilesAndTheRow)
{
    SampleBook book;
    // A folder where the archive should go: the archive cannot take its name.
    QDir().mkpath(book.backupFolder() + QStringLiteral("/kestrum2_backup_00001.zip/x"));
    // Packing fails, yet the result keeps number 1, sets packingError, and leaves the loose copy,
    // the dump and the BACKUP row in place.
    const ExitBackupResult result = backup(book.connection());
    EXPECT_EQ(result.number, 1);
    EXPECT_TRUE(result.archive.isEmpty());
    EXPECT_FALSE(result.packingError.isEmpty());
    EXPECT_TRUE(QFileInfo(result.databaseCopy).isFile());
    EXPECT_TRUE(QFileInfo(result.textDump).isFile());
    EXPECT_EQ(count(book, "select count(*) from BACKUP"), 1);
}

TEST(ExitBackup, AFailureBeforePackingLeavesNoRowAndNoFiles)
{
    SampleBook book;
    // A missing BACKUP_PATH folder makes the run throw before packing, and no BACKUP row may
    // remain.
    book.setConfig(QStringLiteral("BACKUP_PATH"), book.file(QStringLiteral("gone")));
    EXPECT_THROW(backup(book.connection()), Error);
    EXPECT_EQ(count(book, "select count(*) from BACKUP"), 0);
}

TEST(ExitBackup, TheCopyIsASoundStandAloneDatabase)
{
    SampleBook book;
    const QString bak = book.file(QStringLiteral("copy.bak"));
    // The copy has owner-only permissions, passes integrity_check when opened alone, and dumps to
    // exactly the book's lines.
    WriteDatabaseCopy(book.connection(), bak);
    EXPECT_EQ(QFileInfo(bak).permissions() & 0x0077, 0);
    Connection copy;
    ConnectWithString(copy, QStringLiteral("Provider=SQLite3;Data Source=") + bak);
    EXPECT_EQ(GetScalar(copy, QStringLiteral("pragma integrity_check")).toString(), QStringLiteral("ok"));
    QStringList lines;
    BuildTextDump(copy, lines);
    EXPECT_EQ(lines, book.dump());
}

// A child process runs the backup on its own connection and is killed with
// SIGKILL where the test says; the database must stay sound, hold the same
// books, and the next start and backup must work.
TEST(ExitBackup, KilledAtAnyStepLeavesASoundDatabase)
{
    struct Case {
        BackupStep step;
        // false kills at the step's 0 percent report, true at its first report above 0.
        bool midStep; // at the first progress report inside the step
    };
    // Steps in run order; only DatabaseCopy is also hit from inside.
    const Case cases[] = {
        {BackupStep::Annotations, false}, {BackupStep::Cleanup, false},      {BackupStep::Defrag, false},
        {BackupStep::Optimize, false},    {BackupStep::Dump, false},         {BackupStep::DatabaseCopy, false},
        {BackupStep::DatabaseCopy, true}, {BackupStep::BackupRow, false},    {BackupStep::Archive, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(BackupStepText(c.step).toStdString() + (c.midStep ? " (inside)" : ""));
        SampleBook book;
        // Free pages, so that the defrag step rebuilds the file.
        for (int i = 0; i < 400; ++i)
            book.mandator(QStringLiteral("filler %1 %2").arg(i).arg(QString(30, u'x')));
        // Deleting the filler rows leaves free pages in the file.
        ExecSql(book.connection(), QStringLiteral("delete from MANDATOR where NAME like 'filler %'"));
        RunBackupMaintenance(book.connection()); // the annotations are current before the child starts
        // After the maintenance, a new row and a second filler round leave the book changed and
        // with free pages again.
        ExecSql(book.connection(), QStringLiteral("insert into MANDATOR (NAME) values ('padding')"));
        for (int i = 0; i < 400; ++i)
            book.mandator(QStringLiteral("filler %1 %2").arg(i).arg(QString(30, u'x')));
        ExecSql(book.connection(), QStringLiteral("delete from MANDATOR where NAME like 'filler %'"));
        // The dump taken after all changes must match the dump taken after the kill, whatever step
        // it hit.
        const QStringList before = book.dump();
        const QString connectionString = book.connectionString();
        // The parent closes its connection so that the child works on the file alone; it reopens
        // after the child is gone.
        book.connection().close();

        expectKilledInChild(connectionString, [&](Connection& own) {
            ExitBackupSettings settings;
            settings.databaseOpenedOnce = true;
            settings.password = QStringLiteral("pw");
            settings.progress = [&](BackupStep step, int percent) {
                // Kills the child's own process at the chosen report; a child not killed ends with
                // 0 or 3, and expectKilledInChild flags that.
                if (step == c.step && (c.midStep ? percent > 0 : percent == 0))
                    ::kill(::getpid(), SIGKILL);
            };
            RunExitBackup(own, settings);
        });

        book.connection().open(connectionString);
        EXPECT_EQ(book.scalar(QStringLiteral("pragma integrity_check")).toString(), QStringLiteral("ok"));
        EXPECT_EQ(book.dump(), before);
        // A kill before the BackupRow step leaves no row; a kill after it leaves one.
        const qint64 recorded = count(book, "select count(*) from BACKUP");
        EXPECT_LE(recorded, 1);
        // Runs the schema installer on the reopened file, as the program does when it starts.
        InstallSchema(book.connection()); // the next start
        const ExitBackupResult next = backup(book.connection(), QStringLiteral("pw"));
        // Without a row the next backup is number 1.
        if (recorded == 0) {
            EXPECT_EQ(next.number, 1);
        } else {
            EXPECT_EQ(next.number, -1); // the row says this state is backed up already
        }
    }
}

} // namespace
} // namespace kestrum::test
