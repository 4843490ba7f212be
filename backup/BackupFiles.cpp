/*
 * Writes database backup copies, gives their folder and file names, and removes their files.
 * WriteDatabaseCopy clears any earlier files of that name and creates an empty file only the owner
 * can read. It then opens that file with SQLite and fills it through CopyDatabasePages, which uses
 * SQLite's online backup in 1024-page steps with its own wait for locks. Afterwards the copy is
 * switched to a rollback journal and closed. A scope guard deletes all the copy's files unless
 * every step succeeded.
 */
#include "backup/BackupFiles.h"

#include <fcntl.h>
#include <cerrno>
#include <cstring>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include "books/BookConfig.h"
#include "common/Errors.h"
#include "db/Connection.h"
#include "platform/UserFolders.h"

namespace kestrum {

namespace {

constexpr int kPagesPerStep = 1024;

// Used as the unique_ptr deleter, so an exception during the copy still finishes the backup, and
// the target then rolls back.
struct BackupFinisher {
    void operator()(sqlite3_backup* backup) const { sqlite3_backup_finish(backup); }
};

[[noreturn]] void throwCopyError(sqlite3* db, int rc, const QString& file)
{
    // Without a handle (the lock wait ran out) only the result code can be described.
    const QString reason = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    throw DatabaseError(QStringLiteral("Cannot write the database copy %1: %2").arg(file, reason));
}

// A new empty file only the owner can read, so that SQLite's own files for
// it (which take the database file's rights) are owner-only as well.
void createOwnerOnlyFile(const QString& file)
{
    const QByteArray path = QFile::encodeName(file);
    // O_EXCL fails if anything is still at the path, and O_NOFOLLOW refuses a symbolic link there.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        throw Error(QStringLiteral("Cannot create %1: %2").arg(file, QString::fromLocal8Bit(strerror(errno))));
    ::fchmod(fd, 0600);
    ::close(fd);
}

} // namespace

QString GetBackupPath(Connection& connection)
{
    QString folder = ReadConfigText(connection, ConfigKey::BackupPath).trimmed();
    // A blank or whitespace-only setting falls back to the default folder.
    if (folder.isEmpty())
        folder = GetBackupDirectory();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

QString BackupBaseName(qint64 number)
{
    // Example: 42 becomes kestrum2_backup_00042, while 123456 keeps all six digits.
    return QStringLiteral("kestrum2_backup_%1").arg(number, 5, 10, QLatin1Char('0'));
}

bool IsBackupDatabaseEntry(const QString& entryName)
{
    return entryName.startsWith(QStringLiteral("kestrum2_backup_"), Qt::CaseInsensitive) &&
           entryName.endsWith(QStringLiteral(".bak"), Qt::CaseInsensitive);
}

void RemoveDatabaseFiles(const QString& file)
{
    // The empty suffix removes the database file itself.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(file + QLatin1String(suffix));
}

FileRemover::~FileRemover()
{
    if (!m_file.isEmpty())
        QFile::remove(m_file);
}

void CopyDatabasePages(sqlite3* source, sqlite3* target, int busyTimeoutMs, const QString& targetName,
                       const std::function<void(int)>& progress, const std::function<void()>& beforeLastStep)
{
    std::unique_ptr<sqlite3_backup, BackupFinisher> backup(sqlite3_backup_init(target, "main", source, "main"));
    if (!backup)
        throwCopyError(target, sqlite3_errcode(target), targetName);
    int waitedMs = 0;
    // With no callback there is nothing to run before the final step, so it counts as already
    // done.
    bool lastStepCleared = !beforeLastStep;
    for (;;) {
        int pages = kPagesPerStep;
        if (!lastStepCleared) {
            // The page count is known after the first step; one of no pages
            // takes the locks and counts them without copying.
            if (sqlite3_backup_pagecount(backup.get()) == 0) {
                // Example: the first step runs with 0 pages, after which the count is 3000. Two
                // full steps leave 952 pages, so the hook runs before the fourth step.
                pages = 0;
            } else if (sqlite3_backup_remaining(backup.get()) <= kPagesPerStep) {
                beforeLastStep();
                lastStepCleared = true;
            }
        }
        const int rc = sqlite3_backup_step(backup.get(), pages);
        if (rc == SQLITE_DONE) {
            if (progress)
                progress(100);
            break;
        }
        // Any result other than a lock ends the copy; the deleter's finish then rolls the target
        // back.
        if (rc != SQLITE_OK && rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
            throwCopyError(target, rc, targetName);
        if (rc != SQLITE_OK) {
            // Another program holds the database: wait as long as any statement would.
            if (waitedMs >= busyTimeoutMs)
                throwCopyError(nullptr, rc, targetName);
            sqlite3_sleep(20);
            waitedMs += 20;
        }
        const int total = sqlite3_backup_pagecount(backup.get());
        // An exception here finishes the copy unfinished: the target rolls back.
        if (progress && total > 0 && pages > 0)
            progress(int(qint64(total - sqlite3_backup_remaining(backup.get())) * 100 / total));
    }
    // release hands the handle over so the deleter does not finish it a second time; finish
    // reports a failed commit.
    const int rc = sqlite3_backup_finish(backup.release());
    if (rc != SQLITE_OK)
        throwCopyError(target, rc, targetName);
}

void WriteDatabaseCopy(Connection& connection, const QString& file, const std::function<void(int)>& progress)
{
    // Clears an earlier copy of this name and its side files, so that the exclusive create below
    // can succeed.
    RemoveDatabaseFiles(file);
    createOwnerOnlyFile(file);
    bool done = false;
    const auto cleanUp = qScopeGuard([&] {
        if (!done)
            RemoveDatabaseFiles(file);
    });

    sqlite3* raw = nullptr;
    const int rcOpen = sqlite3_open_v2(QFile::encodeName(file).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    std::unique_ptr<sqlite3, SqliteCloser> target(raw);
    if (rcOpen != SQLITE_OK)
        throwCopyError(raw, rcOpen, file);
    CopyDatabasePages(connection.handle(), target.get(), connection.busyTimeoutMs(), file, progress);
    // The pages come from a WAL database; the copy is one self-contained file.
    char* message = nullptr;
    const int rc = sqlite3_exec(target.get(), "PRAGMA journal_mode=DELETE;", nullptr, nullptr, &message);
    sqlite3_free(message);
    if (rc != SQLITE_OK)
        throwCopyError(target.get(), rc, file);
    sqlite3* closing = target.release();
    // When the close fails, close_v2 lets SQLite free the handle later, and the guard still
    // removes the files.
    if (sqlite3_close(closing) != SQLITE_OK) {
        sqlite3_close_v2(closing);
        throw DatabaseError(QStringLiteral("Cannot write the database copy %1").arg(file));
    }
    // Set last, so a throw at any earlier point deletes the partial copy.
    done = true;
}

} // namespace kestrum
