/*
 * Builds the per-user folder $HOME/KESTRUM2 and its Data, Backup and Temp subfolders. Every getter
 * creates its folder with any missing parents and sets it to 0700. The subfolder getters go
 * through GetUserDirectory, so each call also checks the user folder and rewrites its shell
 * decorations unless SetShellDecorationsEnabled(false) was called.
 */
#include "platform/UserFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <QDir>
#include <QFile>

#include "common/Errors.h"
#include "platform/ShellDecorations.h"

namespace kestrum {

namespace {

std::atomic<bool> g_decorationsEnabled{true};

QString homeDirectory()
{
    // HOME wins; the password database is asked only when HOME is unset or empty.
    QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty()) {
        if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
            home = QFile::decodeName(pw->pw_dir);
    }
    // Trailing slashes are stripped, so "/home/u//" becomes "/home/u". A home of "/" gives an
    // empty text, and the user folder then becomes "/KESTRUM2".
    while (home.size() > 1 && home.endsWith(u'/'))
        home.chop(1);
    return home == u"/" ? QString() : home;
}

// Creates the folder and its missing parents; the folders of ours are the
// owner's alone, also when they already existed with wider rights.
void ensureOwnerOnlyFolder(const QString& path)
{
    if (!QDir().mkpath(path))
        throw Error(QStringLiteral("Cannot create the folder %1").arg(path));
    if (::chmod(QFile::encodeName(path).constData(), S_IRWXU) != 0)
        throw Error(QStringLiteral("Cannot restrict the folder %1: %2")
                        .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
}

QString subDirectory(const QString& name)
{
    const QString path = GetUserDirectory() + u'/' + name;
    ensureOwnerOnlyFolder(path);
    return path;
}

} // namespace

QString UserDirectoryPath()
{
    return homeDirectory() + QStringLiteral("/KESTRUM2");
}

QString GetUserDirectory()
{
    const QString path = UserDirectoryPath();
    ensureOwnerOnlyFolder(path);
    if (g_decorationsEnabled)
        WriteShellDecorations(path);
    return path;
}

QString GetDataDirectory()
{
    return subDirectory(QStringLiteral("Data"));
}

QString GetBackupDirectory()
{
    return subDirectory(QStringLiteral("Backup"));
}

QString GetTempDirectory()
{
    return subDirectory(QStringLiteral("Temp"));
}

void SetShellDecorationsEnabled(bool enabled)
{
    g_decorationsEnabled = enabled;
}

} // namespace kestrum
