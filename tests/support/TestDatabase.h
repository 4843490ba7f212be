#pragma once

#include <ostream>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include "common/Errors.h"
#include "db/ConnHelper.h"
#include "db/Connection.h"
#include "db/Installer.h"
#include "resources/Resources.h"

namespace kestrum::fixture {

// A fresh database built by the installer in a temporary folder that also
// serves as HOME, so nothing outside the test is touched.
class TestDatabase {
public:
    TestDatabase()
    {
        qputenv("HOME", QFile::encodeName(m_dir.path()));
        CreateDatabaseFile(m_connection, m_dir.filePath(QStringLiteral("kestrum2.db")));
        InstallSchema(m_connection);
        // The installer's sample mandators would only get in the way of the counts.
        ExecSql(m_connection, QStringLiteral("delete from MANDATOR"));
        m_connectionString = m_connection.connectionString();
    }

    // Sets a CONFIG value whether or not the key exists.
    void setConfig(const QString& name, const QString& value)
    {
        ExecSql(m_connection, QStringLiteral("insert into CONFIG (NAME, VALUE) values (%1, %2) "
                                             "on conflict (NAME) do update set VALUE = excluded.VALUE")
                                  .arg(SqlQuote(name), SqlQuote(value)));
    }

    Connection& connection() { return m_connection; }
    QString connectionString() const { return m_connectionString; }
    QString path(const QString& name) const { return m_dir.filePath(name); }

    QString addMandator(const QString& name)
    {
        const QString id = GuidToSql(NewSequentialGuid(m_connection));
        ExecSql(m_connection, QStringLiteral("insert into MANDATOR (ID, NAME) values (%1, %2)")
                                  .arg(SqlQuote(id), SqlQuote(name)));
        return id;
    }
    QString addArtist(const QString& mandatorId, const QString& name, bool isArtist = true)
    {
        const QString id = GuidToSql(NewSequentialGuid(m_connection));
        ExecSql(m_connection, QStringLiteral("insert into ARTIST (ID, MANDATOR_ID, NAME, IS_ARTIST) values (%1, %2, %3, %4)")
                                  .arg(SqlQuote(id), SqlQuote(mandatorId), SqlQuote(name), isArtist ? QStringLiteral("1") : QStringLiteral("0")));
        return id;
    }
    QString addCommission(const QString& artistId, const QString& name)
    {
        const QString id = GuidToSql(NewSequentialGuid(m_connection));
        ExecSql(m_connection, QStringLiteral("insert into COMMISSION (ID, ARTIST_ID, NAME) values (%1, %2, %3)")
                                  .arg(SqlQuote(id), SqlQuote(artistId), SqlQuote(name)));
        return id;
    }
    QVariant scalar(const QString& sql) { return GetScalar(m_connection, sql); }

private:
    QTemporaryDir m_dir;
    QString m_connectionString;
    Connection m_connection;
};

} // namespace kestrum::fixture

// Readable QString values in test failures.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
