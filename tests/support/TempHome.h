#pragma once

#include <cstdlib>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace kestrum::test {

// Points HOME at a fresh temporary folder for the life of the object, so no
// test ever touches the real user folder.
class TempHome {
public:
    TempHome()
        : m_previous(qgetenv("HOME")), m_hadPrevious(qEnvironmentVariableIsSet("HOME"))
    {
        qputenv("HOME", QFile::encodeName(m_dir.path()));
    }
    ~TempHome()
    {
        if (m_hadPrevious)
            qputenv("HOME", m_previous);
        else
            qunsetenv("HOME");
    }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
    bool m_hadPrevious;
};

} // namespace kestrum::test
