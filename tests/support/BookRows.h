#pragma once

#include <QString>
#include <QVariantList>

#include "db/ConnHelper.h"
#include "db/Connection.h"

namespace kestrum::test {

// Rows of a test book with the few columns the tests care about, every value
// bound; each returns the new row's ID (time-ordered, as the program makes
// them). The rows go into whatever database the test has open.
class BookRows {
public:
    virtual ~BookRows() = default;

    // Inserts a row whose first value is a new ID, which it returns.
    QString add(const QString& sql, QVariantList values)
    {
        Connection& connection = bookConnection();
        const QString id = GuidToSql(NewSequentialGuid(connection));
        values.prepend(id);
        ExecSql(connection, sql, values);
        return id;
    }
    QString mandator(const QString& name)
    {
        return add(QStringLiteral("insert into MANDATOR (ID, NAME) values (?, ?)"), {name});
    }
    QString artist(const QString& mandatorId, const QString& name, bool isArtist = true)
    {
        return add(QStringLiteral("insert into ARTIST (ID, MANDATOR_ID, NAME, IS_ARTIST) values (?, ?, ?, ?)"),
                   {mandatorId, name, isArtist});
    }
    QString commission(const QString& artistId, const QString& name)
    {
        return add(QStringLiteral("insert into COMMISSION (ID, ARTIST_ID, NAME) values (?, ?, ?)"), {artistId, name});
    }
    QString event(const QString& commissionId, const QString& date, const QString& state)
    {
        return add(QStringLiteral("insert into COMMISSION_EVENT (ID, COMMISSION_ID, DATE, STATE) values (?, ?, ?, ?)"),
                   {commissionId, date, state});
    }
    QString upload(const QString& eventId, bool prohibit)
    {
        return add(QStringLiteral("insert into UPLOAD (ID, EVENT_ID, NO, PAGE, PROHIBIT) values (?, ?, 1, 'A', ?)"),
                   {eventId, prohibit});
    }
    QString artistEvent(const QString& artistId, const QString& date, const QString& state)
    {
        return add(QStringLiteral("insert into ARTIST_EVENT (ID, ARTIST_ID, DATE, STATE) values (?, ?, ?, ?)"),
                   {artistId, date, state});
    }
    QString communication(const QString& artistId, const QString& channel, const QString& address)
    {
        return add(QStringLiteral("insert into COMMUNICATION (ID, ARTIST_ID, CHANNEL, ADDRESS) values (?, ?, ?, ?)"),
                   {artistId, channel, address});
    }

protected:
    virtual Connection& bookConnection() = 0;
};

} // namespace kestrum::test
