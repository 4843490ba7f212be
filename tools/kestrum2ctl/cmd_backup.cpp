/*
 * The backup sub-command opens an existing database, learns its password through DatabasePassword
 * and runs RunExitBackup with it. A negative backup number means nothing changed. An empty archive
 * path means the backup was recorded but its files were left unpacked.
 */
#include <cstdio>

#include "backup/ExitBackup.h"
#include "db/zip/TemporaryFiles.h"
#include "platform/UserFolders.h"
#include "tools/kestrum2ctl/Command.h"
#include "tools/kestrum2ctl/ExistingDatabase.h"
#include "tools/kestrum2ctl/PasswordGate.h"

namespace kestrum::ctl {
namespace {

int runBackup(const QStringList& arguments)
{
    QStringList args = arguments;
    const QString file = takeOption(args, QStringLiteral("--db"));
    // Any argument left after --db is a usage error, exit code 2.
    if (!args.isEmpty()) {
        std::fputs("usage: kestrum2ctl backup [--db FILE]\n", stderr);
        return 2;
    }
    // Temporary files made during packing are removed if a signal ends the run.
    removeTemporaryFilesOnSignals();
    SetShellDecorationsEnabled(false);
    Connection connection;
    openExistingDatabase(connection, file);
    // The archive is encrypted with the database's password, so the tool
    // must know it: the same gate as the program's Database window.
    ExitBackupSettings settings;
    // A wrong or missing password raises Error here, before any backup work starts.
    settings.password = DatabasePassword(connection);
    settings.databaseOpenedOnce = true;
    const ExitBackupResult result = RunExitBackup(connection, settings);
    if (result.number < 0) {
        std::printf("No change since the last backup.\n");
        return 0;
    }
    // Exit code 1 names the backup number, the packing error and both files that were left behind.
    if (result.archive.isEmpty()) {
        std::fprintf(stderr, "Backup %lld recorded, but the archive could not be written (%s); the files %s and %s stay.\n",
                     result.number, qPrintable(result.packingError), qPrintable(result.databaseCopy),
                     qPrintable(result.textDump));
        return 1;
    }
    std::printf("%s\n", qPrintable(result.archive));
    return 0;
}

const CommandRegistration registration(QStringLiteral("backup"), {QStringLiteral("backup [--db FILE]"), runBackup});

} // namespace
} // namespace kestrum::ctl
