#pragma once

#include <functional>
#include <optional>

#include <QString>

namespace kestrum {

class Connection;

// Asks for the password of an archive; std::nullopt when the user cancelled.
using ZipPasswordPrompt = std::function<std::optional<QString>()>;

// The steps of a restore, in the order they start. Nothing of the live
// database changes before Copy, and Copy changes all of it in one
// transaction, which commits only once Check has passed (the two run side
// by side).
enum class RestoreStep {
    Extract, // the archive's backup entry into the temporary database
    Upgrade, // the temporary database brought to the current schema
    History, // the live BACKUP and STATISTICS rows put into it
    Check,   // its references checked (every row's parent is there)
    Copy,    // its pages over the live database's
};

// Called with 0 at the start of each step, and with the percentage done
// while the entry is inflated and while the pages are copied (100 once the
// copy is committed). An exception thrown here ends the restore like any
// other failure.
using RestoreProgress = std::function<void(RestoreStep step, int percent)>;

// Extracts the first backup database entry (IsBackupDatabaseEntry) of the
// archive into folder, under its plain name, and returns the file's path.
// Only that entry is read. An encrypted entry is tried with runPassword
// first; a wrong or missing one asks through prompt as often as needed; an
// empty answer or cancel ends silently (SilentAbort). The password that
// opened an encrypted entry becomes runPassword; a plain archive leaves it
// as it was. "Invalid backup file" when the archive holds no backup. An
// encrypted entry whose data fail (a wrong password that passed the
// one-byte check) asks again as well; the same password failing twice is a
// damaged entry and ends with that error.
QString ExtractBackupDatabase(const QString& archive, const QString& folder, QString& runPassword,
                              const ZipPasswordPrompt& prompt);

// Replaces the books of the live database with those of a backup's .bak:
// the file is copied to a temporary database beside the live file and
// brought to the current schema on a connection of its own (a backup from a
// newer program fails with the installer's message); a copy whose rows
// refer to missing parents is refused ("Invalid backup file"); the live
// BACKUP and STATISTICS rows are copied into it (the history stays the live
// one), and its pages then replace the live database's in one write
// transaction (SQLite's backup API), so a failure or a kill at any point
// leaves the live file as it was. The temporary database is removed on
// every path, and a leftover of a killed restore at the start of the next.
void RestoreDatabase(Connection& connection, const QString& bakFile, const RestoreProgress& progress = {});

// The whole restore of a chosen file: a .bak directly; from a .zip the
// backup entry (as ExtractBackupDatabase finds it, asking for the password
// the same way) is inflated straight into the temporary database; anything
// else is "Invalid backup file". beforeCopy runs once the backup is at hand,
// before anything is changed (the program closes its windows there).
// runPassword changes only after a restore that succeeded
// (RunPasswordAfterRestore).
void RestoreBackupFile(Connection& connection, const QString& file, QString& runPassword, const ZipPasswordPrompt& prompt,
                       const std::function<void()>& beforeCopy = {}, const RestoreProgress& progress = {});

// What verify found in a backup archive.
struct BackupCheck {
    qint64 number = 0;          // from the entry's name
    QString integrity;          // PRAGMA integrity_check of the copy: "ok" when sound
    bool dumpMatches = false;   // a dump rebuilt from the copy equals the .txt byte for byte
    QString textChecksum;       // SHA-256 of the .txt
    QString recordedChecksum;   // the live BACKUP row's CHECKSUM for the number, when asked
    bool passed(bool withLive) const;
};

// Opens the archive (asking for its password like the restore), extracts
// the .bak and the .txt of the same name into folder, checks the copy's
// integrity, rebuilds the dump from it and compares it with the .txt, and,
// given the live database, reads the checksum its BACKUP row recorded for
// that number (the .bak is written before its own row, so it cannot hold
// it). The extracted files are removed again. The dump depends on the
// regional settings: verify under those the backup was made with.
BackupCheck VerifyBackupArchive(const QString& archive, const QString& folder, const ZipPasswordPrompt& prompt,
                                Connection* live = nullptr);

// The run's password after a restore: candidate when it opens the restored
// book, otherwise empty (the Database window's check then asks and keeps the
// password typed). A book without a password gives empty: its backups are
// plain again.
QString RunPasswordAfterRestore(Connection& connection, const QString& candidate);

// The temporary database of a restore, in the live database's folder (the
// data folder for the program).
QString RecoveryDatabaseFile(Connection& connection);

} // namespace kestrum
