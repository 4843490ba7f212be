#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include "plugins/host/PluginFiles.h"

namespace kestrum::test {

// The built test plug-ins.
inline QString goodPlugin() { return QStringLiteral(TEST_PLUGIN_GOOD); }
inline QString secondPlugin() { return QStringLiteral(TEST_PLUGIN_SECOND); }
inline QString noIdPlugin() { return QStringLiteral(TEST_PLUGIN_NOID); }
inline QString foreignPlugin() { return QStringLiteral(TEST_PLUGIN_FOREIGN); }
inline QString failingPlugin() { return QStringLiteral(TEST_PLUGIN_FAILS); }
inline QString garbledPlugin() { return QStringLiteral(TEST_PLUGIN_GARBLED); }
inline QString minimalPlugin() { return QStringLiteral(TEST_PLUGIN_MINIMAL); }

// A temporary program folder the host takes its plug-ins from, filled with
// copies under names of the test's choosing (which fix the walk order).
class ProgramFolder {
public:
    ProgramFolder() : m_scope(m_dir.path()) {}

    // Copies a built plug-in in as `name`; returns the full path.
    QString add(const QString& name, const QString& builtPlugin)
    {
        const QString path = m_dir.filePath(name);
        QFile::copy(builtPlugin, path);
        return path;
    }
    QString addText(const QString& name, const QByteArray& content)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(content);
        return path;
    }
    QString addFolder(const QString& name)
    {
        QDir(m_dir.path()).mkdir(name);
        return m_dir.filePath(name);
    }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    ScopedPluginFolder m_scope;
};

} // namespace kestrum::test
