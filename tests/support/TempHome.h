#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include "db/ConnHelper.h"
#include "db/Connection.h"
#include "db/Installer.h"
#include "tests/support/QtPrinters.h"

namespace kestrum::test {

// Points HOME at a fresh temporary folder for the life of the object, so no
// test ever touches the real user folder; HOME is restored afterwards.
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

// A temporary home with a fresh database built by the installer in it (no
// sample mandators), plus the few rows most tests start from.
class TestDatabase : public TempHome {
public:
    TestDatabase()
    {
        CreateDatabaseFile(m_connection, file(QStringLiteral("kestrum2.db")));
        InstallSchema(m_connection);
        // The installer's sample mandators would only get in the way of the counts.
        ExecSql(m_connection, QStringLiteral("delete from MANDATOR"));
    }

    Connection& connection() { return m_connection; }
    QString connectionString() const { return m_connection.connectionString(); }
    QVariant scalar(const QString& sql) { return GetScalar(m_connection, sql); }

    // Sets a CONFIG value whether or not the key exists.
    void setConfig(const QString& name, const QString& value)
    {
        ExecSql(m_connection, QStringLiteral("insert into CONFIG (NAME, VALUE) values (?, ?) "
                                             "on conflict (NAME) do update set VALUE = excluded.VALUE"),
                {name, value});
    }
    QString addMandator(const QString& name)
    {
        return insert(QStringLiteral("insert into MANDATOR (ID, NAME) values (?, ?)"), {name});
    }
    QString addArtist(const QString& mandatorId, const QString& name, bool isArtist = true)
    {
        return insert(QStringLiteral("insert into ARTIST (ID, MANDATOR_ID, NAME, IS_ARTIST) values (?, ?, ?, ?)"),
                      {mandatorId, name, isArtist ? 1 : 0});
    }
    QString addCommission(const QString& artistId, const QString& name)
    {
        return insert(QStringLiteral("insert into COMMISSION (ID, ARTIST_ID, NAME) values (?, ?, ?)"), {artistId, name});
    }

    // Inserts a row whose first value is a new ID, which it returns.
    QString insert(const QString& sql, QVariantList values)
    {
        const QString id = GuidToSql(NewSequentialGuid(m_connection));
        values.prepend(id);
        ExecSql(m_connection, sql, values);
        return id;
    }

private:
    Connection m_connection;
};

} // namespace kestrum::test
