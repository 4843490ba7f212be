#pragma once

#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariantList>

#include "db/ConnHelper.h"
#include "db/Connection.h"
#include "db/Variants.h"
#include "plugins/host/StatisticsQuery.h"
#include "plugins/share/PluginRecords.h"

namespace kestrum::test {

// A small book whose statistics were worked out by hand (local currency EUR).
// Mandy (fixed ID, so the row GUIDs of the sums can be computed outside):
//   Alice, artist (OUT):
//     K1  c aw ack 2023-12-20, quote 100 USD = 90.00 local, fin 2024-01-10,
//         folder Art/Alice/K1, no uploads
//     K2  c aw sk 2024-01-05, quotes 50 EUR (50 local), 20 EUR free (0 local),
//         30 USD without local amount; folder Art/Ünïcode K2
//     K8  idea 2024-02-01 (no start date, counts nowhere)
//   Carl, client (IN), paid 400 EUR:
//     K3  c td feedback 2024-01-20, quotes 200 EUR with local 0 (not free:
//         the amount counts), 10 EUR with local 0 and no free flag (0 counts);
//         folder "/a/b/" (ends in a slash)
//     K4  c aw cont 2024-03-02, quote 100 EUR (100 local), no folder
//     K10 c td pay 2024-04-01, no quote, folder Plain
//   Dora, client (IN):
//     K5  c aw ack 2024-02-01, cancel a 2024-02-15, quote 500 EUR (cancelled)
//     K6  postponed 2024-03-10, quote 70 EUR (postponed)
//     K7  c aw hires 2024-03-20, no quote
// Other (a second mandator): Oscar, artist, K9 c aw ack 2024-01-01, quote 1000.
class SumbrookBook {
public:
    inline static const QString kMandy = QStringLiteral("{00000000-0000-4000-8000-000000000001}");
    inline static const QString kOther = QStringLiteral("{00000000-0000-4000-8000-000000000002}");
    QString alice, carl, dora, oscar;
    QString k1, k2, k3, k4, k5, k6, k7, k8, k9, k10;

    // Fills the book into a database built by the installer (without its sample mandators).
    explicit SumbrookBook(Connection& connection) : m_connection(connection)
    {
        ExecSql(connection, QStringLiteral("insert into CONFIG (NAME, VALUE) values ('LOCAL_CURRENCY', 'EUR') "
                                           "on conflict (NAME) do update set VALUE = excluded.VALUE"));
        ExecSql(connection, QStringLiteral("insert into MANDATOR (ID, NAME) values (?, 'Mandy'), (?, 'Other')"),
                {kMandy, kOther});
        alice = addArtist(kMandy, QStringLiteral("Alice"), true);
        carl = addArtist(kMandy, QStringLiteral("Carl"), false);
        dora = addArtist(kMandy, QStringLiteral("Dora"), false);
        oscar = addArtist(kOther, QStringLiteral("Oscar"), true);

        k1 = commission(alice, QStringLiteral("K1"), QStringLiteral("Art/Alice/K1"));
        event(k1, QStringLiteral("2023-12-20"), QStringLiteral("c aw ack"));
        quote(event(k1, QStringLiteral("2023-12-20"), QStringLiteral("quote")), 100, QStringLiteral("USD"), 90, 0);
        event(k1, QStringLiteral("2024-01-10"), QStringLiteral("fin"));

        k2 = commission(alice, QStringLiteral("K2"), QStringLiteral("Art/Ünïcode K2"));
        event(k2, QStringLiteral("2024-01-05"), QStringLiteral("c aw sk"));
        const QString q2 = event(k2, QStringLiteral("2024-01-05"), QStringLiteral("quote"));
        quote(q2, 50, QStringLiteral("EUR"), 50, 0);
        quote(q2, 20, QStringLiteral("EUR"), 0, 1);
        quote(q2, 30, QStringLiteral("USD"), QVariant(), 0);

        k8 = commission(alice, QStringLiteral("K8"), QString());
        event(k8, QStringLiteral("2024-02-01"), QStringLiteral("idea"));

        k3 = commission(carl, QStringLiteral("K3"), QStringLiteral("/a/b/"));
        event(k3, QStringLiteral("2024-01-20"), QStringLiteral("c td feedback"));
        const QString q3 = event(k3, QStringLiteral("2024-01-20"), QStringLiteral("quote"));
        quote(q3, 200, QStringLiteral("EUR"), 0, 0);
        quote(q3, 10, QStringLiteral("EUR"), 0, QVariant());

        k4 = commission(carl, QStringLiteral("K4"), QString());
        event(k4, QStringLiteral("2024-03-02"), QStringLiteral("c aw cont"));
        quote(event(k4, QStringLiteral("2024-03-02"), QStringLiteral("quote")), 100, QStringLiteral("EUR"), 100, 0);

        k10 = commission(carl, QStringLiteral("K10"), QStringLiteral("Plain"));
        event(k10, QStringLiteral("2024-04-01"), QStringLiteral("c td pay"));
        insert(QStringLiteral("insert into PAYMENT (ID, ARTIST_ID, DATE, AMOUNT, CURRENCY) values (?, ?, ?, ?, ?)"),
               {carl, QStringLiteral("2024-04-02 00:00:00"), 400.0, QStringLiteral("EUR")});

        k5 = commission(dora, QStringLiteral("K5"), QString());
        event(k5, QStringLiteral("2024-02-01"), QStringLiteral("c aw ack"));
        quote(event(k5, QStringLiteral("2024-02-01"), QStringLiteral("quote")), 500, QStringLiteral("EUR"), 500, 0);
        event(k5, QStringLiteral("2024-02-15"), QStringLiteral("cancel a"));

        k6 = commission(dora, QStringLiteral("K6"), QString());
        event(k6, QStringLiteral("2024-03-10"), QStringLiteral("postponed"));
        quote(event(k6, QStringLiteral("2024-03-10"), QStringLiteral("quote")), 70, QStringLiteral("EUR"), 70, 0);

        k7 = commission(dora, QStringLiteral("K7"), QString());
        event(k7, QStringLiteral("2024-03-20"), QStringLiteral("c aw hires"));

        k9 = commission(oscar, QStringLiteral("K9"), QString());
        event(k9, QStringLiteral("2024-01-01"), QStringLiteral("c aw ack"));
        quote(event(k9, QStringLiteral("2024-01-01"), QStringLiteral("quote")), 1000, QStringLiteral("EUR"), 1000, 0);
    }

    QUuid mandy() const { return QUuid::fromString(kMandy); }
    Connection& connection() { return m_connection; }
    QString connectionString() const { return m_connection.connectionString(); }

    // The rows a Statistics window shows for an answer, each row's columns
    // joined with "|" (NULL as "NULL"), in the answer's initial order.
    QStringList rows(const TKestrumPluginClickResponse& answer, const QStringList& columns)
    {
        const QString sql = QStringLiteral("select %1 ").arg(columns.join(QStringLiteral(", "))) +
                            StatisticsSelect(answer.SqlTable).mid(QStringLiteral("select * ").size()) +
                            StatisticsWhere(answer.SqlAdditionalFilter) +
                            StatisticsOrderClause(answer.SqlInitialOrder, QString(), QString());
        auto table = GetTable(connection(), sql);
        QStringList result;
        for (int row = 0; row < table->rowCount(); ++row) {
            QStringList values;
            for (int column = 0; column < columns.size(); ++column) {
                const QVariant value = table->value(row, column);
                values.append(value.isNull() ? QStringLiteral("NULL") : VariantToStr(value));
            }
            result.append(values.join(u'|'));
        }
        return result;
    }

private:
    QString addArtist(const QString& mandatorId, const QString& name, bool isArtist)
    {
        return insert(QStringLiteral("insert into ARTIST (ID, MANDATOR_ID, NAME, IS_ARTIST) values (?, ?, ?, ?)"),
                      {mandatorId, name, isArtist ? 1 : 0});
    }
    QString insert(const QString& sql, QVariantList values)
    {
        const QString id = GuidToSql(NewSequentialGuid(m_connection));
        values.prepend(id);
        ExecSql(m_connection, sql, values);
        return id;
    }
    QString commission(const QString& artist, const QString& name, const QString& folder)
    {
        return insert(QStringLiteral("insert into COMMISSION (ID, ARTIST_ID, NAME, FOLDER) values (?, ?, ?, ?)"),
                      {artist, name, folder.isNull() ? QVariant() : QVariant(folder)});
    }
    QString event(const QString& commission, const QString& day, const QString& state)
    {
        return insert(QStringLiteral("insert into COMMISSION_EVENT (ID, COMMISSION_ID, DATE, STATE) values (?, ?, ?, ?)"),
                      {commission, day + QStringLiteral(" 00:00:00"), state});
    }
    void quote(const QString& event, double amount, const QString& currency, const QVariant& local, const QVariant& free)
    {
        static int no = 0;
        insert(QStringLiteral("insert into QUOTE (ID, EVENT_ID, NO, AMOUNT, CURRENCY, AMOUNT_LOCAL, IS_FREE) "
                              "values (?, ?, ?, ?, ?, ?, ?)"),
               {event, ++no, amount, currency, local.isValid() ? QVariant(double(local.toInt())) : QVariant(), free});
    }

    Connection& m_connection;
};

} // namespace kestrum::test
