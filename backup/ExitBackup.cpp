/*
 * Makes the backup taken when the program ends. It runs the maintenance, then writes a text dump
 * to a temporary file while hashing it. Only when the dump's checksum differs from the last BACKUP
 * row does it go on: it picks the next number, writes the .bak, renames the dump to the .txt,
 * inserts the row and zips both files. A read-only snapshot spans both the dump and the database
 * copy, so the two show the same state. Removal guards on the .bak and .txt are released only
 * after the row exists; after that, a failed packing leaves the loose files and records the
 * message instead of throwing.
 */
#include "backup/ExitBackup.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>
#include <QTemporaryFile>

#include "backup/BackupFiles.h"
#include "backup/TextDump.h"
#include "books/EventAnnotations.h"
#include "common/Errors.h"
#include "db/ConnHelper.h"
#include "db/Maintenance.h"
#include "db/Variants.h"
#include "db/zip/EncryptedZipFile.h"

namespace kestrum {

namespace {

// Passed to DefragIndexes as the free-page threshold, in percent.
constexpr int kDefragThresholdPercent = 10;

// An empty progress function is skipped, so callers may pass a default-constructed one.
void report(const std::function<void(BackupStep, int)>& progress, BackupStep step, int percent = 0)
{
    if (progress)
        progress(step, percent);
}

// A deferred transaction that only reads: the dump and the database copy
// see the same state of the book. Ended (never committed: nothing was written).
class ReadSnapshot {
public:
    explicit ReadSnapshot(Connection& connection) : m_connection(connection)
    {
        ExecSql(m_connection, QStringLiteral("BEGIN DEFERRED;"));
    }
    ~ReadSnapshot() { end(); }
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;
    void end()
    {
        // Rolls back only while a transaction is still open, so an explicit end() followed by the
        // destructor does nothing the second time.
        if (m_open && m_connection.inTransaction())
            m_connection.rollback();
        m_open = false;
    }

private:
    Connection& m_connection;
    bool m_open = true;
};

} // namespace

QString BackupStepText(BackupStep step)
{
    switch (step) {
    case BackupStep::Annotations:
        return QStringLiteral("Annotations");
    case BackupStep::Cleanup:
        return QStringLiteral("Clean up");
    case BackupStep::Defrag:
        return QStringLiteral("Defrag");
    case BackupStep::Optimize:
        return QStringLiteral("Statistics");
    case BackupStep::Dump:
        return QStringLiteral("Text dump");
    case BackupStep::DatabaseCopy:
        return QStringLiteral("Database copy");
    case BackupStep::BackupRow:
        return QStringLiteral("Backup list");
    case BackupStep::Archive:
        return QStringLiteral("ZIP archive");
    }
    // Reached only for a value outside the enumeration.
    return {};
}

// RunExitBackup calls this before the dump, so the regenerated annotations and the emptied
// statistics are part of the dump and its checksum.
void RunBackupMaintenance(Connection& connection, const std::function<void(BackupStep, int)>& progress)
{
    report(progress, BackupStep::Annotations);
    RegnerateQuoteAnnotationAll(connection);
    RegnerateUploadAnnotationAll(connection);
    report(progress, BackupStep::Cleanup);
    DropTempTables(connection);
    ExecSql(connection, QStringLiteral("delete from [STATISTICS];"));
    report(progress, BackupStep::Defrag);
    DefragIndexes(connection, kDefragThresholdPercent);
    report(progress, BackupStep::Optimize);
    ExecSql(connection, QStringLiteral("PRAGMA optimize;"));
}

void PackBackup(const QString& archive, const QString& databaseCopy, const QString& textDump, const QString& password)
{
    // Without a password the archive object writes plain entries.
    TEncryptedZipFile zip(password);
    zip.open(archive, ZipFile::OpenMode::Write);
    try {
        zip.add(databaseCopy, QFileInfo(databaseCopy).fileName());
        zip.add(textDump, QFileInfo(textDump).fileName());
    } catch (...) {
        try {
            zip.close();
        } catch (...) {
        }
        throw;
    }
    zip.close();
}

ExitBackupResult RunExitBackup(Connection& connection, const ExitBackupSettings& settings)
{
    ExitBackupResult result;
    // Without a successful open, the result keeps number -1 and nothing is touched.
    if (!settings.databaseOpenedOnce)
        return result;
    RunBackupMaintenance(connection, settings.progress);

    report(settings.progress, BackupStep::Dump);
    const QString folder = GetBackupPath(connection);
    // The dump goes into a file beside the backups while it is hashed; it
    // becomes the .txt only when a backup is due.
    QTemporaryFile dumpFile(folder + QStringLiteral("kestrum2_dump_XXXXXX.tmp"));
    if (!dumpFile.open())
        throw Error(QStringLiteral("Cannot create a file in %1: %2").arg(folder, dumpFile.errorString()));
    // Begins after the temporary file exists and before the dump, so the dump and the .bak at 228
    // read one state.
    ReadSnapshot snapshot(connection);
    TextDumpDigest digest(&dumpFile);
    WriteTextDump(connection, digest);
    result.checksum = digest.checksum();
    result.lines = digest.lineCount();
    const QString last = VariantToStr(
        GetScalar(connection, QStringLiteral("select CHECKSUM from [BACKUP] order by BAK_ID desc limit 1;")));
    // A matching checksum means nothing changed since the last backup; the temporary dump is
    // removed with dumpFile and number stays -1.
    if (last.compare(result.checksum, Qt::CaseInsensitive) == 0)
        return result;
    // ifnull makes the first number 1 on an empty table; with a largest BAK_ID of 41 the new
    // backup is 42.
    const qint64 number =
        VariantAsInteger(GetScalar(connection, QStringLiteral("select ifnull(max(BAK_ID), 0) + 1 from [BACKUP];")));

    const QString base = folder + BackupBaseName(number);
    const QString bak = base + QStringLiteral(".bak");
    const QString txt = base + QStringLiteral(".txt");
    report(settings.progress, BackupStep::DatabaseCopy);
    WriteDatabaseCopy(connection, bak, [&](int percent) { report(settings.progress, BackupStep::DatabaseCopy, percent); });
    // Must end before the insert at 239: inside the deferred transaction the row would be rolled
    // back by end().
    snapshot.end();
    FileRemover removeBak(bak);
    // A stale .txt of the same name would make the rename fail.
    QFile::remove(txt);
    dumpFile.close();
    if (!dumpFile.rename(txt))
        throw Error(QStringLiteral("Cannot write %1: %2").arg(txt, dumpFile.errorString()));
    // After the rename the file is the .txt, so auto-removal is turned off and removeTxt guards it
    // until the row is inserted.
    dumpFile.setAutoRemove(false);
    FileRemover removeTxt(txt);

    report(settings.progress, BackupStep::BackupRow);
    ExecSql(connection,
            QStringLiteral("insert into [BACKUP] (BAK_ID, BAK_DATE, BAK_LINES, CHECKSUM) values (?, getdate(), ?, ?);"),
            {number, result.lines, result.checksum});
    // From here on the files belong to a recorded backup and are kept even if packing fails.
    removeBak.release();
    removeTxt.release();
    result.number = number;

    report(settings.progress, BackupStep::Archive);
    const QString zip = base + QStringLiteral(".zip");
    try {
        PackBackup(zip, bak, txt, settings.password);
        QFile::remove(bak);
        QFile::remove(txt);
        result.archive = zip;
    } catch (const SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        QFile::remove(zip);
        result.databaseCopy = bak;
        result.textDump = txt;
        // Error carries its own message; other exceptions fall back to what() decoded as local
        // 8-bit.
        const auto* error = dynamic_cast<const Error*>(&e);
        result.packingError = error ? error->message() : QString::fromLocal8Bit(e.what());
    }
    return result;
}

} // namespace kestrum
