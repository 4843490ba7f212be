#include "backup/Restore.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

#include <QDir>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStringList>

#include <sqlite3.h>

#include "backup/BackupFiles.h"
#include "backup/TextDump.h"
#include "common/Errors.h"
#include "db/ConnHelper.h"
#include "db/Installer.h"
#include "db/Password.h"
#include "db/Variants.h"
#include "db/zip/ByteStream.h"
#include "db/zip/EncryptedZipFile.h"
#include "db/zip/ZipErrors.h"
#include "platform/UserFolders.h"

namespace kestrum {

namespace {

const QString kRecoveryName = QStringLiteral("kestrum2_recovery_temp");

Error invalidBackupFile()
{
    return Error(QStringLiteral("Invalid backup file"));
}

// Copies a file into a new owner-only one.
void copyOwnerOnly(const QString& from, const QString& to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot open %1: %2").arg(from, source.errorString()));
    const int fd = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        throw Error(QStringLiteral("Cannot create %1: %2").arg(to, QString::fromLocal8Bit(std::strerror(errno))));
    QFile target;
    if (!target.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw Error(QStringLiteral("Cannot create %1").arg(to));
    }
    QByteArray block;
    while (!(block = source.read(1 << 20)).isEmpty()) {
        if (target.write(block) != block.size())
            throw Error(QStringLiteral("Cannot write %1: %2").arg(to, target.errorString()));
    }
    if (source.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("Cannot read %1: %2").arg(from, source.errorString()));
    if (!target.flush())
        throw Error(QStringLiteral("Cannot write %1: %2").arg(to, target.errorString()));
}

bool hasDatabaseHeader(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) && f.read(16) == QByteArray("SQLite format 3", 16);
}

// The column list of a table of the main database, bracketed, so a copy
// does not depend on the order in which an upgrade added the columns.
QString columnList(Connection& connection, const QString& table)
{
    const auto columns = GetTable(connection, QStringLiteral("select name from pragma_table_info(?, 'main')"), {table});
    QStringList names;
    for (int row = 0; row < columns->rowCount(); ++row)
        names.append(SqlBracket(columns->value(row, 0).toString()));
    return names.join(QStringLiteral(", "));
}

// An entry's data written to a new owner-only file. In place: the target
// itself is created (it must not exist) and removed again unless committed.
// Otherwise a hidden file in the target's folder gets the target's name
// only when complete, replacing a file of that name.
class ExtractedFile : public ByteStream {
public:
    // Writes of 64 KiB and more fill large page-cache folios, which on the
    // test machines (a 6.x kernel in a virtual machine) come from memory the
    // guest has not touched yet: the large book's 160 MB took 0.4 s more
    // system time in 1 MiB writes than in 32 KiB ones (and so with dd).
    static constexpr std::size_t kWriteSize = 32 * 1024;

    enum class Mode { InPlace, Replace };

    ExtractedFile(const QString& target, Mode mode, std::function<void(std::uint64_t)> written = {})
        : m_target(target), m_written(std::move(written))
    {
        if (mode == Mode::InPlace) {
            m_temp = QFile::encodeName(target);
            m_fd = ::open(m_temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        } else {
            m_temp = QFile::encodeName(QFileInfo(target).absolutePath()) + "/.kestrum2_extract_XXXXXX";
            m_fd = ::mkostemp(m_temp.data(), O_CLOEXEC);
        }
        if (m_fd < 0) {
            const int error = errno;
            m_temp.clear();
            throw Error(QStringLiteral("Cannot create %1: %2").arg(target, QString::fromLocal8Bit(std::strerror(error))));
        }
        m_rename = mode == Mode::Replace;
    }
    ~ExtractedFile() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_temp.isEmpty())
            ::unlink(m_temp.constData());
    }
    ExtractedFile(const ExtractedFile&) = delete;
    ExtractedFile& operator=(const ExtractedFile&) = delete;

    std::size_t read(std::byte*, std::size_t) override { throw EZipInvalidOperation(); }
    std::uint64_t seek(std::int64_t, SeekOrigin) override { throw EZipInvalidOperation(); }
    void write(const std::byte* buffer, std::size_t count) override
    {
        while (count > 0) {
            const ssize_t n = ::write(m_fd, buffer, std::min(count, kWriteSize));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                throw Error(QStringLiteral("Cannot write %1: %2").arg(m_target, QString::fromLocal8Bit(std::strerror(errno))));
            buffer += n;
            count -= std::size_t(n);
            m_total += std::uint64_t(n);
        }
        if (m_written)
            m_written(m_total);
    }
    QString commit()
    {
        const int fd = std::exchange(m_fd, -1);
        if (::close(fd) != 0 || (m_rename && ::rename(m_temp.constData(), QFile::encodeName(m_target).constData()) != 0))
            throw Error(QStringLiteral("Cannot write %1: %2").arg(m_target, QString::fromLocal8Bit(std::strerror(errno))));
        m_temp.clear();
        return m_target;
    }

private:
    QString m_target;
    std::function<void(std::uint64_t)> m_written;
    QByteArray m_temp;
    int m_fd = -1;
    bool m_rename = false;
    std::uint64_t m_total = 0;
};

// The entry's name without any folder part ("a/b\\c.bak" gives "c.bak").
QString plainName(const QString& entryName)
{
    const qsizetype slash = std::max(entryName.lastIndexOf(u'/'), entryName.lastIndexOf(u'\\'));
    return entryName.mid(slash + 1);
}


} // namespace

QString RecoveryDatabaseFile(Connection& connection)
{
    return QFileInfo(connection.databaseFile()).absolutePath() + u'/' + kRecoveryName + QStringLiteral(".db");
}

namespace {

// Writes entry index of the open archive into the file that newTarget
// creates (a new one for each try) and returns its path. An encrypted entry
// is tried with the archive's password and otherwise asks (see
// ExtractBackupDatabase).
QString readEntry(TEncryptedZipFile& zip, qsizetype index, const std::function<std::unique_ptr<ExtractedFile>()>& newTarget,
                  const ZipPasswordPrompt& prompt)
{
    const bool encrypted = zip.fileInfo(index).isEncrypted();
    bool asked = false;
    QStringList failedOnData;
    for (;;) {
        try {
            if (encrypted && zip.Password().isEmpty() && !asked)
                throw EZipInvalidPassword(); // nothing to try yet: ask first
            const std::unique_ptr<ExtractedFile> out = newTarget();
            zip.read(index, *out);
            return out->commit();
        } catch (const EZipInvalidPassword&) {
        } catch (const EZipDataError&) {
            // The encryption header's check byte lets about one wrong
            // password in 256 through, whose data then fail to inflate or
            // to match the CRC. Only the same password failing again means
            // that the entry itself is damaged.
            if (!encrypted || failedOnData.contains(zip.Password()))
                throw;
            failedOnData.append(zip.Password());
        } catch (const EZipNoPassword&) {
            throw SilentAbort();
        }
        const std::optional<QString> answer = prompt ? prompt() : std::nullopt;
        asked = true;
        if (!answer || answer->isEmpty())
            throw SilentAbort();
        zip.setPassword(*answer);
    }
}

// Writes entry index into folder under its plain name.
QString extractEntry(TEncryptedZipFile& zip, qsizetype index, const QString& folder, const ZipPasswordPrompt& prompt)
{
    const QString name = plainName(zip.fileNames().at(index));
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(QChar(0)))
        throw invalidBackupFile();
    if (!QDir().mkpath(folder))
        throw Error(QStringLiteral("Cannot create the folder %1").arg(folder));
    const QString target = folder + u'/' + name;
    return readEntry(
        zip, index, [&] { return std::make_unique<ExtractedFile>(target, ExtractedFile::Mode::Replace); }, prompt);
}

qsizetype backupEntryIndex(const TEncryptedZipFile& zip)
{
    const QStringList names = zip.fileNames();
    for (qsizetype i = 0; i < names.size(); ++i)
        if (IsBackupDatabaseEntry(plainName(names[i])))
            return i;
    throw invalidBackupFile();
}

class OpenArchive {
public:
    OpenArchive(const QString& archive, const QString& password) : zip(password)
    {
        zip.open(archive, ZipFile::OpenMode::Read);
    }
    ~OpenArchive()
    {
        try {
            zip.close();
        } catch (...) {
        }
    }
    OpenArchive(const OpenArchive&) = delete;
    OpenArchive& operator=(const OpenArchive&) = delete;
    TEncryptedZipFile zip;
};

bool sameFileContents(const QString& a, const QString& b)
{
    QFile first(a);
    QFile second(b);
    if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly) || first.size() != second.size())
        return false;
    while (!first.atEnd())
        if (first.read(1 << 20) != second.read(1 << 20))
            return false;
    return true;
}

} // namespace

QString ExtractBackupDatabase(const QString& archive, const QString& folder, QString& runPassword,
                              const ZipPasswordPrompt& prompt)
{
    // Only the backup's entry is read, and it is written under its plain
    // name into the folder, whatever folders the archive names.
    OpenArchive open(archive, runPassword);
    const qsizetype index = backupEntryIndex(open.zip);
    const QString extracted = extractEntry(open.zip, index, folder, prompt);
    if (open.zip.fileInfo(index).isEncrypted())
        runPassword = open.zip.Password();
    return extracted;
}

BackupCheck VerifyBackupArchive(const QString& archive, const QString& folder, const ZipPasswordPrompt& prompt,
                                Connection* live)
{
    BackupCheck check;
    OpenArchive open(archive, QString());
    const qsizetype index = backupEntryIndex(open.zip);
    const QString bak = extractEntry(open.zip, index, folder, prompt);
    FileRemover removeBak(bak);
    const QString base = QFileInfo(bak).completeBaseName();
    check.number = base.mid(QStringLiteral("kestrum2_backup_").size()).toLongLong();

    qsizetype textIndex = -1;
    const QStringList names = open.zip.fileNames();
    for (qsizetype i = 0; i < names.size() && textIndex < 0; ++i)
        if (plainName(names[i]).compare(base + QStringLiteral(".txt"), Qt::CaseInsensitive) == 0)
            textIndex = i;
    QString text;
    if (textIndex >= 0)
        text = extractEntry(open.zip, textIndex, folder, prompt);
    FileRemover removeText(text);

    // The copy is opened as a database of its own (which may write its
    // journal mode), never the archive's bytes.
    {
        Connection copy;
        ConnectWithString(copy, QStringLiteral("Provider=SQLite3;Application Name=kestrum2;Data Source=") + bak);
        check.integrity = GetScalar(copy, QStringLiteral("pragma integrity_check")).toString();
        const QString rebuilt = folder + QStringLiteral("/rebuilt.txt");
        FileRemover removeRebuilt(rebuilt);
        QFile out(rebuilt);
        if (!out.open(QIODevice::WriteOnly))
            throw Error(QStringLiteral("Cannot write %1: %2").arg(rebuilt, out.errorString()));
        TextDumpDigest digest(&out);
        WriteTextDump(copy, digest);
        digest.checksum();
        out.close();
        check.dumpMatches = !text.isEmpty() && sameFileContents(rebuilt, text);
        Disconnect(copy);
    }
    RemoveDatabaseFiles(bak);

    if (!text.isEmpty()) {
        QFile file(text);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        if (file.open(QIODevice::ReadOnly) && hash.addData(&file))
            check.textChecksum = QString::fromLatin1(hash.result().toHex());
    }
    if (live) {
        check.recordedChecksum = VariantToStr(
            GetScalar(*live, QStringLiteral("select CHECKSUM from [BACKUP] where BAK_ID = ?"), {check.number}));
    }
    return check;
}

bool BackupCheck::passed(bool withLive) const
{
    if (integrity != u"ok" || !dumpMatches)
        return false;
    return !withLive || (!recordedChecksum.isEmpty() && recordedChecksum.compare(textChecksum, Qt::CaseInsensitive) == 0);
}

namespace {

int pageSize(Connection& connection)
{
    return GetScalar(connection, QStringLiteral("pragma page_size")).toInt();
}

// The backup history and the statistics stay those of the live books: the
// live rows replace the copy's before the copy replaces the live file.
void keepLiveTables(Connection& copy, const QString& liveFile)
{
    const QString live = QStringLiteral("kestrum2_live");
    ExecSql(copy, QStringLiteral("attach database ? as %1;").arg(SqlBracket(live)), {liveFile});
    const auto detach = qScopeGuard([&] {
        try {
            ExecSql(copy, QStringLiteral("detach database %1;").arg(SqlBracket(live)));
        } catch (...) {
        }
    });
    Transaction transaction(copy);
    for (const QString& table : {QStringLiteral("BACKUP"), QStringLiteral("STATISTICS")}) {
        const QString columns = columnList(copy, table);
        ExecSql(copy, QStringLiteral("delete from main.%1;").arg(SqlBracket(table)));
        ExecSql(copy, QStringLiteral("insert into main.%1 (%2) select %2 from %3.%1;")
                          .arg(SqlBracket(table), columns, SqlBracket(live)));
    }
    transaction.commit();
}

} // namespace

namespace {

void report(const RestoreProgress& progress, RestoreStep step, int percent)
{
    if (progress)
        progress(step, percent);
}

// Connection::open puts a file into WAL mode, which on a rollback-journal
// file is a write that waits for the disk: here, for the whole file just
// extracted (60 ms on the large book). It is switched first without
// waiting. Errors are left to the connection's open, which words them.
void switchToWalWithoutSync(const QString& file)
{
    sqlite3* raw = nullptr;
    sqlite3_open_v2(QFile::encodeName(file).constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    const std::unique_ptr<sqlite3, SqliteCloser> db(raw);
    if (raw)
        sqlite3_exec(raw, "PRAGMA synchronous=OFF; PRAGMA journal_mode=WAL;", nullptr, nullptr, nullptr);
}

// The temporary database needs no durability: it is thrown away after any
// failure, so it keeps its journal in memory and never waits for the disk.
// Its pages are read once by the copy, through a mapping of the file rather
// than a page cache as large as the book.
void useAsScratch(Connection& copy)
{
    const qint64 bytes = QFileInfo(copy.databaseFile()).size();
    // synchronous first, so that leaving WAL mode does not wait for the disk either.
    for (const QString& pragma : {QStringLiteral("PRAGMA synchronous=OFF;"), QStringLiteral("PRAGMA journal_mode=MEMORY;"),
                                  QStringLiteral("PRAGMA cache_size=-8192;"),
                                  QStringLiteral("PRAGMA mmap_size=%1;").arg(bytes + (qint64(1) << 24))})
        ExecSql(copy, pragma);
}

// A row whose parent is missing (a damaged or hand-edited file) would make
// later edits of the live books fail: such a copy is no usable backup.
// The check (a B-tree probe per child row, a quarter of a second on the
// large book) runs on a read connection and a thread of its own while the
// pages go over; the copy commits only after wait() passed. Destroyed
// before, it interrupts the check and waits for the thread.
class ReferenceCheck {
public:
    explicit ReferenceCheck(const QString& file)
    {
        sqlite3* raw = nullptr;
        const int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &raw,
                                       SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
        m_db.reset(raw);
        if (rc != SQLITE_OK)
            throwSqliteError(raw, rc);
        sqlite3_extended_result_codes(raw, 1); // as every Connection, for the same messages
        const QByteArray mmap = "PRAGMA mmap_size=" + QByteArray::number(QFileInfo(file).size() + (qint64(1) << 24));
        sqlite3_exec(raw, mmap.constData(), nullptr, nullptr, nullptr);
        // An interrupt that comes before the statement starts is forgotten
        // by the engine; the flag is not.
        sqlite3_progress_handler(
            raw, 1000, [](void* self) { return static_cast<ReferenceCheck*>(self)->m_cancelled.load() ? 1 : 0; }, this);
        m_thread = std::thread([this] { run(); });
    }
    ~ReferenceCheck()
    {
        if (m_thread.joinable()) {
            m_cancelled = true;
            sqlite3_interrupt(m_db.get());
            m_thread.join();
        }
    }
    ReferenceCheck(const ReferenceCheck&) = delete;
    ReferenceCheck& operator=(const ReferenceCheck&) = delete;

    void wait()
    {
        m_thread.join();
        if (m_error)
            std::rethrow_exception(m_error);
        if (m_orphans)
            throw invalidBackupFile();
    }

private:
    void run()
    {
        try {
            sqlite3* db = m_db.get();
            sqlite3_stmt* raw = nullptr;
            int rc = sqlite3_prepare_v2(db, "pragma foreign_key_check", -1, &raw, nullptr);
            const std::unique_ptr<sqlite3_stmt, StatementFinalizer> statement(raw);
            if (rc == SQLITE_OK)
                rc = sqlite3_step(raw);
            if (rc == SQLITE_ROW)
                m_orphans = true;
            else if (rc != SQLITE_DONE)
                throwSqliteError(db, rc);
        } catch (...) {
            m_error = std::current_exception();
        }
    }

    std::unique_ptr<sqlite3, SqliteCloser> m_db;
    std::atomic<bool> m_cancelled = false;
    bool m_orphans = false;
    std::exception_ptr m_error;
    std::thread m_thread;
};

// The live database's page cache is held small while the copy's pages go
// over, so that they go to its write-ahead log as they come instead of
// piling up in memory first.
class SmallPageCache {
public:
    explicit SmallPageCache(Connection& connection)
        : m_connection(connection), m_pages(GetScalar(connection, QStringLiteral("pragma cache_size")).toLongLong())
    {
        ExecSql(connection, QStringLiteral("PRAGMA cache_size=-8192;"));
    }
    ~SmallPageCache()
    {
        try {
            ExecSql(m_connection, QStringLiteral("PRAGMA cache_size=%1;").arg(m_pages));
        } catch (...) {
        }
    }
    SmallPageCache(const SmallPageCache&) = delete;
    SmallPageCache& operator=(const SmallPageCache&) = delete;

private:
    Connection& m_connection;
    qint64 m_pages;
};

// The restore's pages reach the disk twice, in the write-ahead log and then
// in place, and the checkpoint between waits for each (fsync): 100 ms for
// the log and 60 ms for the file on the large book when nothing had been
// written before. start() has the kernel begin writing what has changed so
// far without waiting, so that those waits find most of it done. The file
// is opened once it exists; it is only read, and nothing fails here. Only
// for the log: SQLite keeps no POSIX locks on it (see checkpointLog).
class Writeback {
public:
    explicit Writeback(QString file) : m_file(QFile::encodeName(file)) {}
    ~Writeback()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Writeback(const Writeback&) = delete;
    Writeback& operator=(const Writeback&) = delete;

    void start()
    {
        if (m_fd < 0)
            m_fd = ::open(m_file.constData(), O_RDONLY | O_CLOEXEC);
        if (m_fd >= 0)
            ::sync_file_range(m_fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    }

private:
    QByteArray m_file;
    int m_fd = -1;
};

// Copies the committed log into the live file (a passive checkpoint, what
// SQLite would do at the next statement anyway). The live file itself is
// never opened here for an early writeback as the log is: closing any
// descriptor of a database file drops every POSIX lock this process holds
// on it, SQLite's own included, and another program could then take the
// file as unused and remove its log.
void checkpointLog(Connection& connection)
{
    // A checkpoint that cannot finish (a reader of another program holds an
    // older snapshot) is finished by a later one: no error of the restore.
    sqlite3_wal_checkpoint_v2(connection.handle(), "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

// Brings the temporary database to the current schema, checks it and puts
// it in place of the live books (see RestoreDatabase). source names the
// chosen file in messages.
void restoreFromCopy(Connection& connection, const QString& copy, const QString& source, const RestoreProgress& progress)
{
    if (!hasDatabaseHeader(copy))
        throw Error(QStringLiteral("%1 is not a database.").arg(source));
    report(progress, RestoreStep::Upgrade, 0);
    switchToWalWithoutSync(copy);
    Connection recovered;
    ConnectWithString(recovered, QStringLiteral("Provider=SQLite3;Application Name=kestrum2;Initial Catalog=%1;"
                                                "Data Source=%2")
                                     .arg(kRecoveryName, copy));
    useAsScratch(recovered);
    // A database without the books' settings is no backup of this program:
    // its empty tables would only wipe the live data out.
    if (DatabaseSchemaVersion(recovered) <= 0)
        throw invalidBackupFile();
    InstallSchema(recovered);
    // Pages go over as they are, so both files need the same page size.
    const int livePageSize = pageSize(connection);
    if (pageSize(recovered) != livePageSize) {
        ExecSql(recovered, QStringLiteral("PRAGMA page_size=%1;").arg(livePageSize));
        ExecSql(recovered, QStringLiteral("VACUUM;"));
    }
    report(progress, RestoreStep::History, 0);
    keepLiveTables(recovered, connection.databaseFile());
    report(progress, RestoreStep::Check, 0);
    ReferenceCheck check(copy);
    report(progress, RestoreStep::Copy, 0);
    // One write transaction of the live database: every page of the upgraded
    // copy, or (on any error, also a kill) nothing at all.
    {
        const SmallPageCache smallCache(connection);
        Writeback log(connection.databaseFile() + QStringLiteral("-wal"));
        CopyDatabasePages(
            recovered.handle(), connection.handle(), connection.busyTimeoutMs(), connection.databaseFile(),
            [&](int percent) {
                log.start();
                report(progress, RestoreStep::Copy, percent);
            },
            [&] { check.wait(); });
        checkpointLog(connection);
    }
    Disconnect(recovered);
}

// The temporary database's file, removed with everything SQLite keeps
// beside it; a leftover of a restore that was killed goes first.
class RecoveryFile {
public:
    explicit RecoveryFile(Connection& connection) : m_file(RecoveryDatabaseFile(connection))
    {
        RemoveDatabaseFiles(m_file);
    }
    ~RecoveryFile() { RemoveDatabaseFiles(m_file); }
    RecoveryFile(const RecoveryFile&) = delete;
    RecoveryFile& operator=(const RecoveryFile&) = delete;
    const QString& path() const { return m_file; }

private:
    QString m_file;
};

} // namespace

void RestoreDatabase(Connection& connection, const QString& bakFile, const RestoreProgress& progress)
{
    if (!hasDatabaseHeader(bakFile))
        throw Error(QStringLiteral("%1 is not a database.").arg(bakFile));
    const RecoveryFile copy(connection);
    copyOwnerOnly(bakFile, copy.path());
    restoreFromCopy(connection, copy.path(), bakFile, progress);
}

void RestoreBackupFile(Connection& connection, const QString& file, QString& runPassword, const ZipPasswordPrompt& prompt,
                       const std::function<void()>& beforeCopy, const RestoreProgress& progress)
{
    if (file.endsWith(QStringLiteral(".bak"), Qt::CaseInsensitive)) {
        if (beforeCopy)
            beforeCopy();
        RestoreDatabase(connection, file, progress);
        runPassword = RunPasswordAfterRestore(connection, runPassword);
        return;
    }
    if (!file.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive))
        throw invalidBackupFile();
    QString password = runPassword;
    const RecoveryFile copy(connection);
    {
        // The backup entry, and only it, is inflated straight into the
        // temporary database: no other file is written, and no entry name
        // decides where anything goes.
        OpenArchive open(file, password);
        const qsizetype index = backupEntryIndex(open.zip);
        const std::uint64_t size = open.zip.fileInfo(index).uncompressedSize;
        report(progress, RestoreStep::Extract, 0);
        int reported = 0;
        const auto written = [&](std::uint64_t bytes) {
            const int percent = size > 0 ? int(std::min<std::uint64_t>(bytes * 100 / size, 100)) : 100;
            if (percent != reported)
                report(progress, RestoreStep::Extract, reported = percent);
        };
        readEntry(
            open.zip, index,
            [&] { return std::make_unique<ExtractedFile>(copy.path(), ExtractedFile::Mode::InPlace, written); }, prompt);
        if (open.zip.fileInfo(index).isEncrypted())
            password = open.zip.Password();
    }
    if (!hasDatabaseHeader(copy.path()))
        throw invalidBackupFile();
    if (beforeCopy)
        beforeCopy();
    restoreFromCopy(connection, copy.path(), file, progress);
    runPassword = RunPasswordAfterRestore(connection, password);
}

QString RunPasswordAfterRestore(Connection& connection, const QString& candidate)
{
    if (!IsPasswordProtected(connection))
        return {};
    return PasswordHash(connection, candidate).compare(StoredPasswordHash(connection), Qt::CaseInsensitive) == 0
               ? candidate
               : QString();
}

} // namespace kestrum
