/*
 * The install sub-command creates a database, under the program's own name or at FILE, installs
 * the schema, and prints the file and its schema version.
 */
#include <cstdio>

#include "db/Installer.h"
#include "platform/UserFolders.h"
#include "tools/kestrum2ctl/Command.h"

namespace kestrum::ctl {
namespace {

int runInstall(const QStringList& arguments)
{
    QStringList args = arguments;
    const QString file = takeOption(args, QStringLiteral("--db"));
    if (!args.isEmpty()) {
        std::fputs("usage: kestrum2ctl install [--db FILE]\n", stderr);
        return 2;
    }
    // The folder's "Run" launcher belongs to the program, not to this tool.
    SetShellDecorationsEnabled(false);
    Connection connection;
    // Unlike the other sub-commands it does not use openExistingDatabase, because here the file
    // may not exist yet. Without --db the database is created by name, with --db at the given
    // path.
    if (file.isEmpty())
        CreateDatabase(connection, QString::fromUtf16(kDatabaseName));
    else
        CreateDatabaseFile(connection, file);
    InstallSchema(connection);
    std::printf("%s: schema version %d\n", qPrintable(connection.databaseFile()), DatabaseSchemaVersion(connection));
    return 0;
}

const CommandRegistration registration(QStringLiteral("install"),
                                       {QStringLiteral("install [--db FILE]"), runInstall});

} // namespace
} // namespace kestrum::ctl
