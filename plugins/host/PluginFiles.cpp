/*
 * Finds the plug-in files. PluginFolder returns the override set by a ScopedPluginFolder when it
 * is non-empty, otherwise the folder of the program file. PluginFiles lists that folder's *.spl
 * entries, sorted, as absolute paths. The override is one shared static: each ScopedPluginFolder
 * saves the value it replaces and writes it back on destruction, so nested scopes unwind correctly
 * when destroyed in reverse order.
 */
#include "plugins/host/PluginFiles.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>

#include "platform/ShellDecorations.h"

namespace kestrum {

namespace {

QString& folderOverride()
{
    static QString folder;
    return folder;
}

} // namespace

QString PluginFolder()
{
    // Setting an empty folder through ScopedPluginFolder means no override, and the program folder
    // is used.
    if (!folderOverride().isEmpty())
        return folderOverride();
    return QFileInfo(ProgramFile()).absolutePath();
}

QStringList PluginFiles(const QString& folder)
{
    const QDir dir(folder);
    // The directory listing is left unsorted because std::sort orders it below.
    QStringList names = dir.entryList({QStringLiteral("*.spl")},
                                      QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                      QDir::Unsorted);
    // Code-unit order, independent of the locale.
    std::sort(names.begin(), names.end());
    QStringList paths;
    for (const QString& name : std::as_const(names))
        paths.append(dir.absoluteFilePath(name));
    return paths;
}

QStringList PluginFiles()
{
    return PluginFiles(PluginFolder());
}

ScopedPluginFolder::ScopedPluginFolder(const QString& folder) : m_previous(folderOverride())
{
    folderOverride() = folder;
}

ScopedPluginFolder::~ScopedPluginFolder()
{
    folderOverride() = m_previous;
}

} // namespace kestrum
