#pragma once

#include <functional>

#include <QString>

struct sqlite3;

namespace kestrum {

class Connection;

// The folder the backups go to, ending with "/": BACKUP_PATH when set,
// otherwise the user folder's Backup folder (created when missing).
QString GetBackupPath(Connection& connection);

// "kestrum2_backup_00042": the number with at least five digits.
QString BackupBaseName(qint64 number);

// True for a name the backups give their database copy inside an archive:
// begins "kestrum2_backup_" and ends ".bak", letter case ignored.
bool IsBackupDatabaseEntry(const QString& entryName);

// Copies the whole database of connection into file, a new owner-only file
// (one of that name is replaced), with SQLite's online backup: pages in
// steps, a consistent snapshot even while the connection has a read
// transaction open. The copy is a plain rollback-journal database that the
// stock sqlite3 opens. progress gets the percentage done after each step.
// A failure removes what was written.
void WriteDatabaseCopy(Connection& connection, const QString& file, const std::function<void(int)>& progress = {});

// Copies every page of source's main database over target's, in one write
// transaction of the target: an error (or an exception from progress)
// leaves the target as it was. Waits up to busyTimeoutMs for locks.
// beforeLastStep, when given, runs once before the step that would copy the
// last page and commit: an exception from it leaves the target as it was.
void CopyDatabasePages(sqlite3* source, sqlite3* target, int busyTimeoutMs, const QString& targetName,
                       const std::function<void(int)>& progress = {},
                       const std::function<void()>& beforeLastStep = {});

// Removes a database file together with its journal, WAL and shared-memory files.
void RemoveDatabaseFiles(const QString& file);

// Removes the file when the object goes, unless released.
class FileRemover {
public:
    explicit FileRemover(QString file = {}) : m_file(std::move(file)) {}
    ~FileRemover();
    FileRemover(const FileRemover&) = delete;
    FileRemover& operator=(const FileRemover&) = delete;
    void reset(const QString& file) { m_file = file; }
    void release() { m_file.clear(); }

private:
    QString m_file;
};

} // namespace kestrum
