#include "tools/kestrum2ctl/ExistingDatabase.h"

#include <QFileInfo>

#include "common/Errors.h"
#include "db/ConnHelper.h"
#include "platform/UserFolders.h"

namespace kestrum::ctl {

void openExistingDatabase(Connection& connection, const QString& fileOption)
{
    // An empty option means Data/kestrum2.db under the user directory.
    const QString file =
        fileOption.isEmpty() ? UserDirectoryPath() + QStringLiteral("/Data/kestrum2.db") : fileOption;
    const QFileInfo info(file);
    if (!info.isFile())
        throw Error(QStringLiteral("The database %1 does not exist.").arg(file));
    // Both checks run before connecting, so a missing or zero-byte path raises Error and nothing
    // is created on disk.
    if (info.size() == 0)
        throw Error(QStringLiteral("%1 is not a database.").arg(file));
    // The absolute path goes into the connection string, so a relative FILE is resolved against
    // the current folder at this point.
    ConnectWithString(connection, QStringLiteral("Provider=SQLite3;Application Name=kestrum2ctl;Initial Catalog=kestrum2;"
                                                 "Data Source=") +
                                      info.absoluteFilePath());
}

} // namespace kestrum::ctl
