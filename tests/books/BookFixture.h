#pragma once

#include <QDate>
#include <QStringList>

#include "db/ConnHelper.h"
#include "tests/support/TempHome.h"

namespace kestrum::test {

// A small book on a database built by the installer: rows are added with
// the few columns the tests care about, every value bound.
class Book : public TestDatabase {
public:
    QString add(const QString& sql, const QVariantList& values) { return insert(sql, values); }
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
    QString payment(const QString& artistId, const QString& date, double amount, const QString& provider)
    {
        return add(QStringLiteral("insert into PAYMENT (ID, ARTIST_ID, DATE, AMOUNT, CURRENCY, PAYPROV) "
                                  "values (?, ?, ?, ?, 'EUR', ?)"),
                   {artistId, date, amount, provider});
    }
    QString communication(const QString& artistId, const QString& channel, const QString& address)
    {
        return add(QStringLiteral("insert into COMMUNICATION (ID, ARTIST_ID, CHANNEL, ADDRESS) values (?, ?, ?, ?)"),
                   {artistId, channel, address});
    }
    QString statistic(const QString& plugin, int no, const QString& name)
    {
        return add(QStringLiteral("insert into STATISTICS (ID, PLUGIN, NO, NAME) values (?, ?, ?, ?)"),
                   {plugin, no, name});
    }

    // One column of a query, top to bottom.
    QStringList column(const QString& sql, const QVariantList& values, const QString& field)
    {
        QStringList out;
        const auto rows = GetTable(connection(), sql, values);
        for (int row = 0; row < rows->rowCount(); ++row)
            out.append(rows->value(row, field).toString());
        return out;
    }
};

// "YYYY-MM-DD 00:00:00" of a day some years from today.
inline QString yearsFromToday(int years)
{
    return QDate::currentDate().addYears(years).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
}

} // namespace kestrum::test
