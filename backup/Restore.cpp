#include "backup/Restore.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <QDir>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStringList>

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

// An entry's data written to a new owner-only file in the folder, which gets
// the final name only when complete.
class ExtractedFile : public ByteStream {
public:
    ExtractedFile(const QString& folder, const QString& name) : m_target(folder + u'/' + name)
    {
        QByteArray pattern = QFile::encodeName(folder) + "/.kestrum2_extract_XXXXXX";
        m_fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (m_fd < 0)
            throw Error(QStringLiteral("Cannot create a file in %1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
        m_temp = pattern;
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
            const ssize_t n = ::write(m_fd, buffer, count);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                throw Error(QStringLiteral("Cannot write %1: %2").arg(m_target, QString::fromLocal8Bit(std::strerror(errno))));
            buffer += n;
            count -= std::size_t(n);
        }
    }
    QString commit()
    {
        const int fd = std::exchange(m_fd, -1);
        if (::close(fd) != 0 || ::rename(m_temp.constData(), QFile::encodeName(m_target).constData()) != 0)
            throw Error(QStringLiteral("Cannot write %1: %2").arg(m_target, QString::fromLocal8Bit(std::strerror(errno))));
        m_temp.clear();
        return m_target;
    }

private:
    QString m_target;
    QByteArray m_temp;
    int m_fd = -1;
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

// Writes entry index of the open archive into folder under its plain name.
// An encrypted entry is tried with the archive's password and otherwise
// asks (see ExtractBackupDatabase).
QString extractEntry(TEncryptedZipFile& zip, qsizetype index, const QString& folder, const ZipPasswordPrompt& prompt)
{
    const QString name = plainName(zip.fileNames().at(index));
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(QChar(0)))
        throw invalidBackupFile();
    if (!QDir().mkpath(folder))
        throw Error(QStringLiteral("Cannot create the folder %1").arg(folder));
    const bool encrypted = zip.fileInfo(index).isEncrypted();
    bool asked = false;
    for (;;) {
        try {
            if (encrypted && zip.Password().isEmpty() && !asked)
                throw EZipInvalidPassword(); // nothing to try yet: ask first
            ExtractedFile out(folder, name);
            zip.read(index, out);
            return out.commit();
        } catch (const EZipInvalidPassword&) {
            const std::optional<QString> answer = prompt ? prompt() : std::nullopt;
            asked = true;
            if (!answer || answer->isEmpty())
                throw SilentAbort();
            zip.setPassword(*answer);
        } catch (const EZipNoPassword&) {
            throw SilentAbort();
        }
    }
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

void RestoreDatabase(Connection& connection, const QString& bakFile, const std::function<void(int)>& progress)
{
    if (!hasDatabaseHeader(bakFile))
        throw Error(QStringLiteral("%1 is not a database.").arg(bakFile));
    // A leftover of an earlier restore that did not finish.
    const QString copy = RecoveryDatabaseFile(connection);
    RemoveDatabaseFiles(copy);
    const auto removeCopy = qScopeGuard([&] { RemoveDatabaseFiles(copy); });
    copyOwnerOnly(bakFile, copy);

    Connection recovered;
    ConnectWithString(recovered, QStringLiteral("Provider=SQLite3;Application Name=kestrum2;Initial Catalog=%1;"
                                                "Data Source=%2")
                                     .arg(kRecoveryName, copy));
    // A database without the books' settings is no backup of this program:
    // its empty tables would only wipe the live data out.
    if (DatabaseSchemaVersion(recovered) <= 0)
        throw invalidBackupFile();
    InstallSchema(recovered);
    // Pages go over as they are, so both files need the same page size.
    const int livePageSize = pageSize(connection);
    if (pageSize(recovered) != livePageSize) {
        ExecSql(recovered, QStringLiteral("PRAGMA journal_mode=DELETE;"));
        ExecSql(recovered, QStringLiteral("PRAGMA page_size=%1;").arg(livePageSize));
        ExecSql(recovered, QStringLiteral("VACUUM;"));
    }
    keepLiveTables(recovered, connection.databaseFile());
    // One write transaction of the live database: every page of the upgraded
    // copy, or (on any error, also a kill) nothing at all.
    CopyDatabasePages(recovered.handle(), connection.handle(), connection.busyTimeoutMs(), connection.databaseFile(),
                      progress);
    Disconnect(recovered);
}

void RestoreBackupFile(Connection& connection, const QString& file, QString& runPassword, const ZipPasswordPrompt& prompt,
                       const std::function<void()>& beforeCopy, const std::function<void(int)>& progress)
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
    const QString extracted = ExtractBackupDatabase(file, GetTempDirectory(), password, prompt);
    FileRemover removeExtracted(extracted);
    if (beforeCopy)
        beforeCopy();
    RestoreDatabase(connection, extracted, progress);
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
