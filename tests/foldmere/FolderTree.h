#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace kestrum::test {

// A temporary folder tree a test builds on disk: folders, files and
// symbolic links below one root, all addressed by paths relative to it.
class FolderTree {
public:
    QString path(const QString& relative = {}) const
    {
        return relative.isEmpty() ? m_dir.path() : m_dir.path() + u'/' + relative;
    }
    QString folder(const QString& relative) const
    {
        QDir().mkpath(path(relative));
        return path(relative);
    }
    QString file(const QString& relative) const
    {
        QFile out(path(relative));
        out.open(QIODevice::WriteOnly);
        out.write("x");
        return path(relative);
    }
    // A symbolic link at `relative` pointing to `target` (as given: relative
    // targets are resolved from the link's folder).
    QString link(const QString& target, const QString& relative) const
    {
        QFile::link(target, path(relative));
        return path(relative);
    }
    bool remove(const QString& relative) const { return QDir(path(relative)).removeRecursively(); }

private:
    QTemporaryDir m_dir;
};

} // namespace kestrum::test
