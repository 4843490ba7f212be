#pragma once

#include <QString>
#include <QStringList>

namespace kestrum {

// The folder the plug-ins lie in: the running program's folder.
QString PluginFolder();

// Full paths of every entry named "*.spl" in the folder, files or not (a
// folder of that name is tried and fails to load). Sorted by name, so the
// walk order, and with it which of two plug-ins answers a click first, does
// not depend on how the file system happens to list them.
QStringList PluginFiles(const QString& folder);
QStringList PluginFiles();

// Points PluginFolder at another folder for the life of the object (tests).
class ScopedPluginFolder {
public:
    explicit ScopedPluginFolder(const QString& folder);
    ~ScopedPluginFolder();
    ScopedPluginFolder(const ScopedPluginFolder&) = delete;
    ScopedPluginFolder& operator=(const ScopedPluginFolder&) = delete;

private:
    QString m_previous;
};

} // namespace kestrum
