#pragma once

#include <functional>

#include <QString>

namespace kestrum {

class Connection;

// The steps of the backup the program makes when it ends, in their order.
enum class BackupStep {
    Annotations,  // the automatic annotations of quote and upload events
    Cleanup,      // plug-in tables, statistics
    Defrag,       // VACUUM when more than 10 % of the pages are free
    Optimize,     // the planner's statistics
    Dump,         // the text dump and its checksum
    DatabaseCopy, // the .bak
    BackupRow,    // the BACKUP row
    Archive,      // the .zip
};
inline constexpr int kBackupStepCount = 8;
QString BackupStepText(BackupStep step);

struct ExitBackupSettings {
    // Only a run in which the password check was passed touches the data.
    bool databaseOpenedOnce = false;
    // The archive is encrypted with it when it is not empty.
    QString password;
    // Called at the start of each step, and with the percentage done while
    // the database is copied.
    std::function<void(BackupStep step, int percent)> progress;
};

struct ExitBackupResult {
    qint64 number = -1;      // -1: no backup was due
    QString archive;         // the .zip; empty when packing failed
    QString databaseCopy;    // the loose .bak and .txt, left when packing failed
    QString textDump;
    QString packingError;    // why packing failed
    qint64 lines = 0;
    QString checksum;
};

// The maintenance that precedes a backup: the annotations of the whole book
// rewritten, the plug-ins' tables dropped, the statistics emptied, the file
// rebuilt when more than 10 % of it is free, the planner's statistics renewed.
void RunBackupMaintenance(Connection& connection, const std::function<void(BackupStep, int)>& progress = {});

// Maintenance, then, when the dump's checksum differs from the last one
// recorded, the next backup number, the .bak and .txt in the backup folder,
// the BACKUP row, and the archive with both (encrypted when there is a
// password). The live data change only by the maintenance and the row.
// Errors before packing pass to the caller (the files written so far are
// removed); a failed packing removes the .zip, keeps the loose files and
// reports itself in the result. SilentAbort passes on.
ExitBackupResult RunExitBackup(Connection& connection, const ExitBackupSettings& settings);

// The archive of a backup: the .bak, then the .txt, under their plain names.
void PackBackup(const QString& archive, const QString& databaseCopy, const QString& textDump, const QString& password);

} // namespace kestrum
