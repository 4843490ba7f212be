/*
 * Tests restoring the books from a backup: from an exit-backup archive or a bare .bak file, plain
 * or encrypted, including password prompts and failures at each step. The Restore fixture backs
 * the book up, changes it, backs it up again and adds a statistic. It keeps dumps of the backed-up
 * and live states. Tests call RestoreBackupFile and compare dumps; expectLiveUnchanged checks that
 * a failed restore left the live books, no recovery file and an empty temp folder.
 * EncryptedRestore stores a password before the same setup. Separate tests cover file locks,
 * extraction into a folder, damaged data and the upgrade of an older schema.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "backup/BackupFiles.h"
#include "backup/ExitBackup.h"
#include "backup/Restore.h"
#include "common/Errors.h"
#include "db/Installer.h"
#include "db/Password.h"
#include "db/zip/EncryptedZipFile.h"
#include "db/zip/ZipErrors.h"
#include "platform/UserFolders.h"
#include "tests/backup/BackupTestSupport.h"

namespace kestrum::test {
namespace {

// With an empty password the archive is plain, so the Restore fixture is unencrypted unless a
// subclass sets password first.
ExitBackupResult backup(Connection& connection, const QString& password = {})
{
    ExitBackupSettings settings;
    settings.databaseOpenedOnce = true;
    settings.password = password;
    return RunExitBackup(connection, settings);
}

// Answers the password prompt from a list and counts the questions.
struct Answers {
    // One answer per question in order; std::nullopt stands for a cancelled prompt.
    QList<std::optional<QString>> queue;
    int asked = 0;
    ZipPasswordPrompt prompt()
    {
        // The prompt captures this, so the Answers object must outlive every call of the returned
        // prompt.
        return [this]() -> std::optional<QString> {
            ++asked;
            // Once the list is used up, every further question is answered as a cancel.
            return queue.isEmpty() ? std::nullopt : queue.takeFirst();
        };
    }
};

// A book backed up once, then changed: a restore must bring back the state
// of the backup.
class Restore : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ExitBackupResult result = backup(book.connection(), password);
        // A fresh book has no backups yet, so this first one is number 1; the second below must be
        // number 2.
        ASSERT_EQ(result.number, 1);
        archive = result.archive;
        backedUp = book.dump();
        book.mandator(QStringLiteral("Added later"));
        ExecSql(book.connection(), QStringLiteral("delete from PAYMENT"));
        ExecSql(book.connection(), QStringLiteral("update CONFIG set VALUE = 'CHF' where NAME = 'LOCAL_CURRENCY'"));
        // This second backup writes a live BACKUP row that the restored copy lacks; the first test
        // expects both rows to survive the restore.
        ASSERT_EQ(backup(book.connection(), password).number, 2);
        // Written by a plug-in after the last backup emptied the table.
        book.statistic(QStringLiteral("Plugin"), 2, QStringLiteral("Counts"));
        // The state any failed restore must leave behind, compared by expectLiveUnchanged.
        live = book.dump();
        ASSERT_NE(live, backedUp);
    }

    void expectLiveUnchanged()
    {
        EXPECT_EQ(book.dump(), live);
        EXPECT_FALSE(QFileInfo::exists(RecoveryDatabaseFile(book.connection())));
        // On failure, the leftover temp file names are listed in the message.
        EXPECT_TRUE(filesIn(GetTempDirectory()).isEmpty()) << filesIn(GetTempDirectory()).join(u' ').toStdString();
    }

    qint64 count(const char* sql) { return book.scalar(QString::fromLatin1(sql)).toLongLong(); }

    SampleBook book;
    // Empty here; EncryptedRestore sets it before calling this SetUp, so both backups take it.
    QString password;
    QString archive;
    QStringList backedUp;
    QStringList live;
};

TEST_F(Restore, ArchiveBringsBackTheBooksAndKeepsTheLiveHistory)
{
    QString runPassword;
    Answers answers;
    bool windowsClosed = false;
    // The fourth argument is called by the restore; the test only checks that it was called.
    RestoreBackupFile(book.connection(), archive, runPassword, answers.prompt(), [&] { windowsClosed = true; });
    EXPECT_TRUE(windowsClosed);
    EXPECT_EQ(book.dump(), backedUp);
    EXPECT_EQ(answers.asked, 0);
    // BACKUP and STATISTICS are the live ones: both backups, the later statistic.
    EXPECT_EQ(count("select count(*) from BACKUP"), 2);
    EXPECT_EQ(count("select count(*) from STATISTICS"), 1);
    // foreign_key_check returns no row when every reference resolves, so the scalar is a null
    // QVariant.
    EXPECT_EQ(book.scalar(QStringLiteral("pragma foreign_key_check")), QVariant());
    // A plain archive leaves the run without a password, so later backups stay plain.
    EXPECT_TRUE(runPassword.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(RecoveryDatabaseFile(book.connection())));
    EXPECT_TRUE(filesIn(GetTempDirectory()).isEmpty());
}

// SQLite's POSIX locks belong to the process and go with the first close()
// of any descriptor of the file: the restore must never open and close the
// live file itself. In WAL mode the connection holds a shared lock on it the
// whole time (so that no other program takes the file as unused and removes
// its log); an open file description lock of this test conflicts with it.
bool sqliteSharedLockHeld(const QString& file)
{
    // A new descriptor of the live file, separate from the connection's own.
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock probe {};
    // A write probe conflicts with any lock on the range, shared or not, so any lock held by the
    // connection is reported.
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0x40000002; // the shared lock's range
    probe.l_len = 510;
    // F_OFD_GETLK leaves l_type as F_UNLCK when nothing conflicts; any other value means the
    // connection still holds its lock.
    const bool held = ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    // This close drops the process's locks: the caller checks last.
    ::close(fd);
    return held;
}

// Large enough that the restore's copy and checkpoint take a while, as a
// real book's do.
TEST(RestoreOfALargerBook, TheLiveConnectionKeepsItsLocksOnTheFile)
{
    SampleBook book;
    // 60000 payments of about 200 characters each make the restore's copy and checkpoint take a
    // while.
    ExecSql(book.connection(),
            QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 60000) "
                           "insert into PAYMENT (ID, ARTIST_ID, DATE, AMOUNT, CURRENCY, ANNOTATION) "
                           "select printf('{00000000-0000-0000-0000-%012X}', i), ?, '2024-03-01 00:00:00', i, 'EUR', "
                           "printf('%.200c', 'x') from n"),
            {book.anna});
    const QString archive = backup(book.connection()).archive;
    ExecSql(book.connection(), QStringLiteral("delete from PAYMENT"));
    QString runPassword;
    RestoreBackupFile(book.connection(), archive, runPassword, {});
    // The 60000 inserted rows plus the payment the sample book holds (60001 − 60000 = 1).
    EXPECT_EQ(book.scalar(QStringLiteral("select count(*) from PAYMENT")).toLongLong(), 60001);
    // Checked last, because the probe's close drops this process's SQLite locks.
    EXPECT_TRUE(sqliteSharedLockHeld(book.connection().databaseFile()));
}

TEST_F(Restore, BakFileDirectly)
{
    TEncryptedZipFile zip;
    zip.open(archive, ZipFile::OpenMode::Read);
    // Entry 0 is the .bak; it is written out as a bare file.
    zip.extract(0, book.file(QStringLiteral("out")));
    QString runPassword;
    // The same restore call takes a .bak file directly as well as an archive.
    RestoreBackupFile(book.connection(), book.file(QStringLiteral("out/kestrum2_backup_00001.bak")), runPassword, {});
    EXPECT_EQ(book.dump(), backedUp);
}

TEST_F(Restore, OtherFilesAreNoBackup)
{
    // One path with another extension and one without any extension; both must be refused with the
    // same message.
    for (const QString& name : {QStringLiteral("notes.txt"), QStringLiteral("kestrum2_backup_00001")}) {
        QString runPassword;
        try {
            RestoreBackupFile(book.connection(), book.file(name), runPassword, {});
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Invalid backup file"));
        }
    }
    // An archive without a backup entry.
    const QString other = book.file(QStringLiteral("other.zip"));
    {
        TEncryptedZipFile zip;
        zip.open(other, ZipFile::OpenMode::Write);
        // The archive holds only a .txt entry, so no backup database can be found in it.
        zip.addData("hello", QStringLiteral("kestrum2_backup_00001.txt"));
        zip.close();
    }
    QString runPassword;
    try {
        RestoreBackupFile(book.connection(), other, runPassword, {});
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invalid backup file"));
    }
    expectLiveUnchanged();
}

// Each failure on the way leaves the live file as it was.
TEST_F(Restore, AFailureAtAnyStepChangesNothing)
{
    // A copy large enough to go over in several steps, so that the failure
    // falls between two of them.
    ExecSql(book.connection(), QStringLiteral("create table PADDING (X TEXT)"));
    // 3000 rows of 4000 hex characters (hex doubles the 2000 random bytes), about 12 MB, so the
    // copy reports progress more than once.
    ExecSql(book.connection(), QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 3000) "
                                              "insert into PADDING select hex(randomblob(2000)) from n"));
    const QString bak = book.file(QStringLiteral("kestrum2_backup_00009.bak"));
    // The copy keeps PADDING, but the live book drops it again, so the fixture's live dump still
    // describes the live books.
    WriteDatabaseCopy(book.connection(), bak);
    ExecSql(book.connection(), QStringLiteral("drop table PADDING"));
    // Copies the large .bak under another name and lets change alter that copy on its own
    // connection, which closes when the lambda returns.
    const auto withBak = [&](const QString& name, const std::function<void(Connection&)>& change) {
        const QString file = book.file(name);
        QFile::copy(bak, file);
        Connection c;
        ConnectWithString(c, QStringLiteral("Provider=SQLite3;Data Source=") + file);
        change(c);
        return file;
    };
    const QByteArray zipBytes = fileBytes(archive);
    bool failInCopy = false;
    int steps = 0;
    // Counts Copy reports after the first (percent 0). When failInCopy is set, it throws on the
    // first report below 100.
    const RestoreProgress copyProgress = [&](RestoreStep step, int percent) {
        if (step != RestoreStep::Copy || percent == 0)
            return;
        ++steps;
        if (failInCopy && percent < 100)
            throw Error(QStringLiteral("injected failure"));
    };
    struct Case {
        const char* what;
        std::function<QString()> file;
        std::function<void()> inject;
        QString message = {}; // when the message matters
        // Whether any Copy report after 0 is expected before the refusal.
        bool copyBegun = false; // refused while the pages went over (the check runs beside the copy)
    };
    // The engine's own message for references it cannot check.
    const auto checkMessage = [](const QString& file) {
        Connection c;
        ConnectWithString(c, QStringLiteral("Provider=SQLite3;Data Source=") + file);
        try {
            GetScalar(c, QStringLiteral("pragma foreign_key_check"));
        } catch (const Error& e) {
            return e.message();
        }
        return QString();
    };
    const QString mismatched = withBak(QStringLiteral("mismatch.bak"), [](Connection& c) {
        // ODD references a column that is neither a primary key nor unique, so SQLite's
        // foreign-key check fails with a mismatch error instead of listing rows.
        ExecSql(c, QStringLiteral("create table ODD_PARENT (K TEXT); create table ODD (P TEXT REFERENCES ODD_PARENT (K));"));
    });
    const QString mismatchMessage = checkMessage(mismatched);
    ASSERT_TRUE(mismatchMessage.contains(QStringLiteral("foreign key mismatch"))) << mismatchMessage.toStdString();
    const Case cases[] = {
        {"truncated archive",
         [&] {
             const QString file = book.file(QStringLiteral("cut.zip"));
             QFile out(file);
             out.open(QIODevice::WriteOnly);
             // Only the first half of the real archive's bytes are kept.
             out.write(zipBytes.left(zipBytes.size() / 2));
             return file;
         },
         {}},
        {"bak that is no database",
         [&] {
             const QString file = book.file(QStringLiteral("text.bak"));
             QFile out(file);
             out.open(QIODevice::WriteOnly);
             // 4096 bytes of text with a .bak name, but not an SQLite file.
             out.write(QByteArray(4096, 'x'));
             return file;
         },
         {}},
        {"database without the books",
         [&] {
             const QString file = book.file(QStringLiteral("empty.bak"));
             Connection c;
             // A valid SQLite database with one unrelated table and no books.
             CreateDatabaseFile(c, file);
             ExecSql(c, QStringLiteral("create table X (A INTEGER)"));
             return file;
         },
         {}},
        {"bak of a newer schema",
         [&] {
             return withBak(QStringLiteral("newer.bak"), [](Connection& c) {
                 // Raises the stored DB_VERSION so that the copy claims a newer schema.
                 ExecSql(c, QStringLiteral("update CONFIG set VALUE = '18' where NAME = 'DB_VERSION'"));
             });
         },
         {}},
        {"rows whose parent is missing",
         [&] {
             return withBak(QStringLiteral("orphans.bak"), [&](Connection& c) {
                 // Foreign keys are off on this connection, so the delete neither fails nor
                 // cascades and leaves the child rows without their parent.
                 ExecSql(c, QStringLiteral("PRAGMA foreign_keys = OFF"));
                 ExecSql(c, QStringLiteral("delete from COMMISSION_EVENT where ID = ?"), {book.quoteEvent});
             });
         },
         {},
         QStringLiteral("Invalid backup file"),
         true},
        {"references the engine cannot check", [&] { return mismatched; }, {}, mismatchMessage, true},
        {"failure in the middle of the copy", [&] { return bak; }, [&] { failInCopy = true; }, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reset per case: only the last case sets failInCopy through inject.
        failInCopy = false;
        steps = 0;
        // The file is made inside the loop, so each case builds its input just before its restore.
        const QString file = c.file();
        if (c.inject)
            c.inject();
        QString runPassword;
        try {
            RestoreBackupFile(book.connection(), file, runPassword, {}, {}, copyProgress);
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            // An empty expected message means any Error is accepted.
            if (!c.message.isEmpty()) {
                EXPECT_EQ(e.message(), c.message);
            }
        }
        if (failInCopy)
            EXPECT_EQ(steps, 1); // the copy was cut after its first step
        else
            EXPECT_EQ(steps > 0, c.copyBegun) << steps;
        expectLiveUnchanged();
    }
    // After all the failed restores, the live file must still pass SQLite's integrity check.
    EXPECT_EQ(book.scalar(QStringLiteral("pragma integrity_check")).toString(), QStringLiteral("ok"));
}

TEST_F(Restore, NewerSchemaGivesTheInstallersMessage)
{
    const QString bak = book.file(QStringLiteral("kestrum2_backup_00009.bak"));
    WriteDatabaseCopy(book.connection(), bak);
    {
        Connection c;
        ConnectWithString(c, QStringLiteral("Provider=SQLite3;Data Source=") + bak);
        // Raises DB_VERSION so the installer refuses the copy.
        ExecSql(c, QStringLiteral("update CONFIG set VALUE = '18' where NAME = 'DB_VERSION'"));
    }
    Connection probe;
    ConnectWithString(probe, QStringLiteral("Provider=SQLite3;Data Source=") + bak);
    QString installerMessage;
    try {
        // The installer is expected to throw here; its message is the one the restore must pass
        // on.
        InstallSchema(probe);
    } catch (const Error& e) {
        installerMessage = e.message();
    }
    ASSERT_FALSE(installerMessage.isEmpty());
    QString runPassword;
    try {
        // RestoreDatabase takes the .bak path directly, without an archive or password.
        RestoreDatabase(book.connection(), bak);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), installerMessage);
    }
}

class EncryptedRestore : public Restore {
protected:
    void SetUp() override
    {
        // The stored password makes both fixture backups encrypted with it.
        StoreNewPassword(book.connection(), QStringLiteral("old secret"));
        password = QStringLiteral("old secret");
        Restore::SetUp();
    }
};

TEST_F(EncryptedRestore, AnotherPasswordIsAskedForUntilItFits)
{
    // A run's password that does not fit is tried first without counting as a question.
    QString runPassword = QStringLiteral("something else");
    Answers answers;
    answers.queue = {QStringLiteral("wrong"), QStringLiteral("old secret")};
    RestoreBackupFile(book.connection(), archive, runPassword, answers.prompt());
    // Only the two answers from the list count as questions: "wrong", then the password that fits.
    EXPECT_EQ(answers.asked, 2);
    EXPECT_EQ(book.dump(), backedUp);
    // The password that opened the archive becomes the run's password.
    EXPECT_EQ(runPassword, QStringLiteral("old secret"));
    EXPECT_TRUE(filesIn(GetTempDirectory()).isEmpty());
}

TEST_F(EncryptedRestore, TheRunsPasswordOpensItWithoutAQuestion)
{
    QString runPassword = QStringLiteral("old secret");
    Answers answers;
    RestoreBackupFile(book.connection(), archive, runPassword, answers.prompt());
    // A run's password that fits opens the archive without a prompt.
    EXPECT_EQ(answers.asked, 0);
    EXPECT_EQ(book.dump(), backedUp);
}

TEST_F(EncryptedRestore, CancelOrAnEmptyAnswerEndsSilently)
{
    // A cancel (nullopt) and an empty string are both checked.
    for (const std::optional<QString>& answer : {std::optional<QString>(), std::optional<QString>(QString())}) {
        QString runPassword;
        Answers answers;
        answers.queue = {answer};
        // SilentAbort after the single question, and the run's password stays empty.
        EXPECT_THROW(RestoreBackupFile(book.connection(), archive, runPassword, answers.prompt()), SilentAbort);
        EXPECT_EQ(answers.asked, 1);
        EXPECT_TRUE(runPassword.isEmpty());
        expectLiveUnchanged();
    }
}

// A wrong password whose encryption header happens to end in the check byte
// (about one in 256): only the data then show that it is wrong.
QString wrongPasswordPassingTheCheckByte(const QString& archive)
{
    TEncryptedZipFile zip;
    zip.open(archive, ZipFile::OpenMode::Read);
    const qsizetype index = zip.indexOf(QStringLiteral("kestrum2_backup_00001.bak"));
    // Tries up to 100000 candidates; an empty result makes the calling test fail its assertion.
    for (int i = 0; i < 100000; ++i) {
        const QString candidate = QStringLiteral("wrong %1").arg(i);
        zip.setPassword(candidate);
        try {
            MemoryStream sink;
            zip.read(index, sink);
        } catch (const EZipInvalidPassword&) {
            continue;
        } catch (const EZipDataError&) {
            return candidate;
        }
    }
    return {};
}

TEST_F(EncryptedRestore, AWrongPasswordThatPassesTheCheckByteAsksAgain)
{
    const QString passing = wrongPasswordPassingTheCheckByte(archive);
    ASSERT_FALSE(passing.isEmpty());
    // As the run's password, then as an answer: each time it asks (again).
    for (const bool asRunPassword : {true, false}) {
        SCOPED_TRACE(asRunPassword ? "run's password" : "answer");
        // With asRunPassword, the passing password is tried first as the run's password and the
        // first answer is right, so one question is asked. Otherwise the passing password is the
        // first answer, and a second question follows.
        QString runPassword = asRunPassword ? passing : QString();
        Answers answers;
        answers.queue = {asRunPassword ? QStringLiteral("old secret") : passing, QStringLiteral("old secret")};
        RestoreBackupFile(book.connection(), archive, runPassword, answers.prompt());
        EXPECT_EQ(answers.asked, asRunPassword ? 1 : 2);
        EXPECT_EQ(runPassword, QStringLiteral("old secret"));
        EXPECT_EQ(book.dump(), backedUp);
        EXPECT_FALSE(QFileInfo::exists(RecoveryDatabaseFile(book.connection())));
    }
    // Given twice, the same password is taken at its word: the entry is damaged.
    QString runPassword = passing;
    Answers answers;
    answers.queue = {passing};
    EXPECT_THROW(RestoreBackupFile(book.connection(), archive, runPassword, answers.prompt()), EZipDataError);
    EXPECT_EQ(answers.asked, 1);
}

// The cipher runs on a thread of its own. An archive that fails while it is
// read there ends the restore with the reader's message and changes
// nothing; a wrong password that only the data give away, found out while
// that thread is ahead, still asks again.
TEST(EncryptedRestoreOfALargeEntry, FailuresBehindTheCipherThreadEndItAsBefore)
{
    SampleBook book;
    const QString password = QStringLiteral("old secret");
    // The stored password makes the backup below encrypted.
    StoreNewPassword(book.connection(), password);
    // Several times the blocks read ahead, compressed.
    ExecSql(book.connection(), QStringLiteral("create table PADDING (X TEXT)"));
    ExecSql(book.connection(), QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 3000) "
                                              "insert into PADDING select hex(randomblob(2000)) from n"));
    const QString archive = backup(book.connection(), password).archive;
    // 4 << 20 is 4 MiB; the archive must be larger, so the cipher thread reads ahead of the
    // extraction.
    ASSERT_GT(QFileInfo(archive).size(), 4 << 20);
    const QStringList backedUp = book.dump();
    book.mandator(QStringLiteral("Added later"));
    const QStringList live = book.dump();

    // Cut to half its length once the first data are written: the cipher's
    // thread runs out of archive.
    const QString cut = book.file(QStringLiteral("cut.zip"));
    QFile::copy(archive, cut);
    const RestoreProgress cutShort = [&](RestoreStep step, int percent) {
        // The equal-size test makes the cut happen only once, at the first extract report after 0.
        if (step == RestoreStep::Extract && percent > 0 && QFileInfo(cut).size() == QFileInfo(archive).size())
            QFile::resize(cut, QFileInfo(archive).size() / 2);
    };
    QString runPassword = password;
    try {
        RestoreBackupFile(book.connection(), cut, runPassword, {}, {}, cutShort);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        // The archive is cut while being read, and the error carries the archive reader's message.
        EXPECT_EQ(e.message(), QStringLiteral("Cannot read the archive"));
    }
    // Confirms that the cut did happen during the restore.
    EXPECT_LT(QFileInfo(cut).size(), QFileInfo(archive).size());
    EXPECT_EQ(book.dump(), live);
    EXPECT_FALSE(QFileInfo::exists(RecoveryDatabaseFile(book.connection())));

    const QString passing = wrongPasswordPassingTheCheckByte(archive);
    ASSERT_FALSE(passing.isEmpty());
    // This time the passing password is the run's password: one question follows, and the right
    // answer is kept.
    runPassword = passing;
    Answers answers;
    answers.queue = {password};
    RestoreBackupFile(book.connection(), archive, runPassword, answers.prompt());
    EXPECT_EQ(answers.asked, 1);
    EXPECT_EQ(runPassword, password);
    EXPECT_EQ(book.dump(), backedUp);
    EXPECT_FALSE(QFileInfo::exists(RecoveryDatabaseFile(book.connection())));
}

// A plain archive whose backup entry is damaged says so and asks nothing.
TEST_F(Restore, ADamagedPlainArchiveIsReportedAsDamaged)
{
    QByteArray bytes = fileBytes(archive);
    TEncryptedZipFile zip;
    zip.open(archive, ZipFile::OpenMode::Read);
    // Entry 0's data begin right after the archive's first local header.
    ASSERT_EQ(zip.indexOf(QStringLiteral("kestrum2_backup_00001.bak")), 0); // its data follow the first local header
    const qint64 compressed = qint64(zip.fileInfo(0).compressedSize);
    zip.close();
    const auto le16 = [&](int at) { return qsizetype(quint8(bytes[at])) | qsizetype(quint8(bytes[at + 1])) << 8; };
    // A local header is 30 fixed bytes, followed by the name (length at offset 26) and the extra
    // field (length at offset 28), then the data. Adding half the compressed size lands mid-entry.
    // For example, with the 25-character name and no extra field, the data begin at byte 55.
    const qsizetype at = 30 + le16(26) + le16(28) + compressed / 2;
    // The XOR with a nonzero mask changes the byte whatever its value.
    bytes[at] = char(bytes[at] ^ 0x5A);
    const QString damaged = book.file(QStringLiteral("damaged.zip"));
    {
        QFile out(damaged);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    QString runPassword;
    Answers answers;
    // Without a password there is nothing to ask for, so damaged data fail at once with
    // EZipDataError.
    EXPECT_THROW(RestoreBackupFile(book.connection(), damaged, runPassword, answers.prompt()), EZipDataError);
    EXPECT_EQ(answers.asked, 0);
    expectLiveUnchanged();
}

TEST(RestoreArchive, OnlyTheBackupEntryIsWrittenUnderItsPlainName)
{
    SampleBook book;
    const QString bak = book.file(QStringLiteral("copy.bak"));
    WriteDatabaseCopy(book.connection(), bak);
    const QString archive = book.file(QStringLiteral("odd.zip"));
    {
        TEncryptedZipFile zip;
        zip.open(archive, ZipFile::OpenMode::Write);
        // A decoy entry placed before the backup entry; it must not be extracted.
        zip.addData("not this", QStringLiteral("readme.txt"));
        zip.addData(fileBytes(bak), QStringLiteral("kestrum2_backup_00003.bak"));
        zip.close();
    }
    const QString folder = book.file(QStringLiteral("extract"));
    QString runPassword;
    const QString extracted = ExtractBackupDatabase(archive, folder, runPassword, {});
    EXPECT_EQ(extracted, folder + QStringLiteral("/kestrum2_backup_00003.bak"));
    EXPECT_EQ(filesIn(folder), QStringList{QStringLiteral("kestrum2_backup_00003.bak")});
    EXPECT_EQ(fileBytes(extracted), fileBytes(bak));
    // 0x0077 masks Qt's group and other permission bits, so the extracted file must be readable
    // and writable by its owner only.
    EXPECT_EQ(QFileInfo(extracted).permissions() & 0x0077, 0);
}

// A backup written by an older program: the copy is upgraded before it
// replaces the live books.
TEST(RestoreArchive, OlderSchemaIsUpgradedFirst)
{
    SampleBook book;
    const QString bak = book.file(QStringLiteral("kestrum2_backup_00001.bak"));
    {
        Connection old;
        // Builds an old database by hand: CONFIG at version 3 and an old BACKUP layout.
        CreateDatabaseFile(old, bak);
        ExecSql(old, QStringLiteral(
                         "CREATE TABLE CONFIG (NAME TEXT NOT NULL PRIMARY KEY, VALUE TEXT NOT NULL);"
                         "INSERT INTO CONFIG VALUES ('DB_VERSION', '3'), ('LOCAL_CURRENCY', 'CHF');"
                         "CREATE TABLE BACKUP (BAK_ID INTEGER NOT NULL PRIMARY KEY, BAK_DATE TEXT NOT NULL,"
                         "  BAK_LINES INTEGER NOT NULL, CHECKSUM TEXT NULL, ANNOTATION TEXT NULL);"));
        for (const char* table : {"MANDATOR", "ARTIST", "ARTIST_EVENT", "COMMISSION", "COMMISSION_EVENT", "QUOTE",
                                  "UPLOAD", "COMMUNICATION"})
            RunSqlScript(old, QString::fromLatin1(table));
        ExecSql(old, QStringLiteral(
                         "INSERT INTO MANDATOR (ID, NAME) VALUES ('{00000000-0000-0000-0000-0000000000AA}', 'Old books');"
                         "INSERT INTO ARTIST (ID, MANDATOR_ID, NAME, IS_ARTIST, LEGACY_ID) VALUES "
                         "('{00000000-0000-0000-0000-0000000000BB}', '{00000000-0000-0000-0000-0000000000AA}', 'Ann', 1, 4);"));
        Disconnect(old);
    }
    // A live BACKUP row; the old copy's BACKUP table is empty, and one row is expected after the
    // restore.
    ExecSql(book.connection(), QStringLiteral("insert into BACKUP (BAK_ID, BAK_DATE, BAK_LINES) values (7, getdate(), 1)"));
    QString runPassword;
    RestoreBackupFile(book.connection(), bak, runPassword, {});
    EXPECT_EQ(book.column(QStringLiteral("select NAME from MANDATOR order by NAME"), {}, QStringLiteral("NAME")),
              QStringList({QStringLiteral("Old books")}));
    EXPECT_EQ(book.column(QStringLiteral("select NAME from ARTIST"), {}, QStringLiteral("NAME")),
              QStringList({QStringLiteral("Ann")}));
    // After the upgrade, the restored books carry this build's schema version.
    EXPECT_EQ(book.scalar(QStringLiteral("select VALUE from CONFIG where NAME = 'DB_VERSION'")).toString(),
              QString::number(GetSqlVersion()));
    // Data from the old copy, such as the currency, come through the upgrade.
    EXPECT_EQ(book.scalar(QStringLiteral("select VALUE from CONFIG where NAME = 'LOCAL_CURRENCY'")).toString(),
              QStringLiteral("CHF"));
    EXPECT_EQ(book.scalar(QStringLiteral("select count(*) from BACKUP")).toInt(), 1);
    // The first 16 bytes are SQLite's file header string with its closing NUL, so the file is
    // still an SQLite database.
    EXPECT_EQ(fileBytes(bak).left(16), QByteArray("SQLite format 3", 16)); // the chosen file is only read
}

} // namespace
} // namespace kestrum::test
