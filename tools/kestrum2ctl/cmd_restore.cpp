/*
 * Defines the tool's single-attempt ZIP password prompt and the restore sub-command. Restore opens
 * an existing database, obtains its password through DatabasePassword and hands both the password
 * and the prompt to RestoreBackupFile. A SilentAbort from the restore becomes an Error saying
 * nothing was restored.
 */
#include <cstdio>

#include "backup/Restore.h"
#include "common/Errors.h"
#include "db/zip/TemporaryFiles.h"
#include "platform/UserFolders.h"
#include "tools/kestrum2ctl/BackupCommands.h"
#include "tools/kestrum2ctl/Command.h"
#include "tools/kestrum2ctl/ExistingDatabase.h"
#include "tools/kestrum2ctl/PasswordGate.h"

namespace kestrum::ctl {

ZipPasswordPrompt toolZipPasswordPrompt()
{
    // Each returned prompt carries its own asked flag: its first call reads a password, and every
    // later call returns std::nullopt.
    return [asked = false]() mutable -> std::optional<QString> {
        if (asked)
            return std::nullopt;
        asked = true;
        return readPassword({QStringLiteral("KESTRUM2_ZIP_PASSWORD"), QStringLiteral("KESTRUM2_PASSWORD")}, "ZIP Password");
    };
}

namespace {

int runRestore(const QStringList& arguments)
{
    QStringList args = arguments;
    const QString file = takeOption(args, QStringLiteral("--db"));
    // Exactly one ARCHIVE must remain after --db is taken out.
    if (args.size() != 1) {
        std::fputs("usage: kestrum2ctl restore [--db FILE] ARCHIVE\n", stderr);
        return 2;
    }
    removeTemporaryFilesOnSignals();
    SetShellDecorationsEnabled(false);
    Connection connection;
    openExistingDatabase(connection, file);
    // Replacing protected books takes their password, as reading them does.
    QString password = DatabasePassword(connection);
    try {
        RestoreBackupFile(connection, args.first(), password, toolZipPasswordPrompt());
    } catch (const SilentAbort&) {
        throw Error(QStringLiteral("The archive is encrypted: wrong or missing ZIP password. Nothing was restored."));
    }
    std::printf("%s: restored from %s\n", qPrintable(connection.databaseFile()), qPrintable(args.first()));
    return 0;
}

const CommandRegistration registration(QStringLiteral("restore"),
                                       {QStringLiteral("restore [--db FILE] ARCHIVE"), runRestore});

} // namespace
} // namespace kestrum::ctl
