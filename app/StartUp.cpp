#include "app/StartUp.h"

#include "common/Errors.h"
#include "db/Installer.h"
#include "db/Maintenance.h"
#include "platform/PlatformProbes.h"
#include "platform/UserFolders.h"

namespace kestrum {

namespace {

bool g_installerRun = false;

} // namespace

bool IsInstallerRun()
{
    return g_installerRun;
}

void SetInstallerRun(bool installerRun)
{
    g_installerRun = installerRun;
}

void PrepareDatabase(Connection& connection)
{
    // There is nothing to install on Linux: the database engine is part of the
    // program, so a failed probe only means the system's SQLite is too old.
    if (!LocalDbInstalled() || !OleDbProviderInstalled())
        throw Error(QStringLiteral("KESTRUM2 needs SQLite %1 or newer. Please update the system's SQLite library.")
                        .arg(QStringLiteral("3.37")));
    CreateDatabase(connection, QString::fromUtf16(kDatabaseName));
    InstallSchema(connection);
    DropTempTables(connection);
}

void userDirectoryForStart()
{
    GetUserDirectory();
}

} // namespace kestrum
