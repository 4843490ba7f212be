#pragma once

#include <QDate>
#include <QStringList>

#include "db/ConnHelper.h"
#include "tests/support/BookRows.h"
#include "tests/support/TempHome.h"

namespace kestrum::test {

// A small book on a database built by the installer: the rows of BookRows
// plus payments and statistics, with the few columns the tests care about.
class Book : public TestDatabase, public BookRows {
public:
    QString payment(const QString& artistId, const QString& date, double amount, const QString& provider)
    {
        return add(QStringLiteral("insert into PAYMENT (ID, ARTIST_ID, DATE, AMOUNT, CURRENCY, PAYPROV) "
                                  "values (?, ?, ?, ?, 'EUR', ?)"),
                   {artistId, date, amount, provider});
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

protected:
    Connection& bookConnection() override { return connection(); }
};

// "YYYY-MM-DD 00:00:00" of a day some years from today.
inline QString yearsFromToday(int years)
{
    return QDate::currentDate().addYears(years).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
}

} // namespace kestrum::test
