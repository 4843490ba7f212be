/*
 * Builds small test books row by row. The constructor creates the view schema in a database file
 * inside a temporary folder. Each entity method takes the next ID, inserts one row through a
 * statement with positional parameters, and returns the ID so later rows can point at it. IDs and
 * quote numbers come from counters on the builder, so rows are numbered in the order they are
 * made.
 */
#include "tests/views/BookBuilder.h"

#include "db/ConnHelper.h"
#include "tests/views/ViewSchema.h"

namespace kestrum {

namespace {

QString fullDate(const QString& date)
{
    // A ten-character date such as 2024-01-10 becomes 2024-01-10 00:00:00; any other length,
    // including a full timestamp, passes through unchanged.
    return date.size() == 10 ? date + QStringLiteral(" 00:00:00") : date;
}

QVariant nullIfEmpty(const QString& id)
{
    // An empty ID binds as SQL NULL rather than as an empty string, which is how a commission gets
    // no artist.
    return id.isEmpty() ? QVariant() : QVariant(id);
}

} // namespace

BookBuilder::BookBuilder()
{
    createViewDatabase(m_connection, m_dir.filePath(QStringLiteral("kestrum2.db")));
}

QString BookBuilder::nextId()
{
    // The counter is incremented first and zero-padded to twelve digits, so the third ID is
    // {00000000-0000-0000-0000-000000000003} and IDs sort as text in creation order.
    return QStringLiteral("{00000000-0000-0000-0000-%1}").arg(++m_lastId, 12, 10, QLatin1Char('0'));
}

void BookBuilder::insert(const QString& sql, const QVariantList& values)
{
    Statement statement(m_connection, sql);
    // Values bind to the question marks in list order, so each caller's list must follow its
    // column list; the statement is then run once.
    statement.bindAll(values);
    statement.step();
}

QString BookBuilder::mandator(const QString& name)
{
    const QString id = nextId();
    insert(QStringLiteral("INSERT INTO MANDATOR (ID, NAME) VALUES (?, ?)"), {id, name});
    return id;
}

QString BookBuilder::artist(const QString& mandatorId, const QString& name, bool isArtist)
{
    const QString id = nextId();
    insert(QStringLiteral("INSERT INTO ARTIST (ID, MANDATOR_ID, NAME, IS_ARTIST) VALUES (?, ?, ?, ?)"),
           {id, mandatorId, name, isArtist ? 1 : 0});
    return id;
}

QString BookBuilder::commission(const QString& artistId, const QVariant& name)
{
    const QString id = nextId();
    insert(QStringLiteral("INSERT INTO COMMISSION (ID, ARTIST_ID, NAME) VALUES (?, ?, ?)"),
           {id, nullIfEmpty(artistId), name});
    return id;
}

QString BookBuilder::event(const QString& commissionId, const QString& date, const QString& state)
{
    const QString id = nextId();
    insert(QStringLiteral("INSERT INTO COMMISSION_EVENT (ID, COMMISSION_ID, DATE, STATE) VALUES (?, ?, ?, ?)"),
           {id, commissionId, fullDate(date), state});
    return id;
}

QString BookBuilder::quote(const QString& eventId, double amount, const QString& currency, const QVariant& isFree,
                           const QVariant& amountLocal)
{
    const QString id = nextId();
    // NO comes from one counter for the whole builder, so quotes are numbered 1, 2, 3 across all
    // events; the local amount is bound before the free flag, as in the column list.
    insert(QStringLiteral("INSERT INTO QUOTE (ID, EVENT_ID, NO, AMOUNT, CURRENCY, AMOUNT_LOCAL, IS_FREE) "
                          "VALUES (?, ?, ?, ?, ?, ?, ?)"),
           {id, eventId, ++m_quoteNo, amount, currency, amountLocal, isFree});
    return id;
}

QString BookBuilder::upload(const QString& eventId, bool prohibit)
{
    const QString id = nextId();
    // Every upload gets NO 1; only the prohibit flag varies.
    insert(QStringLiteral("INSERT INTO UPLOAD (ID, EVENT_ID, NO, PROHIBIT) VALUES (?, ?, 1, ?)"),
           {id, eventId, prohibit ? 1 : 0});
    return id;
}

QString BookBuilder::payment(const QString& artistId, const QString& date, double amount, const QString& currency)
{
    const QString id = nextId();
    insert(QStringLiteral("INSERT INTO PAYMENT (ID, ARTIST_ID, DATE, AMOUNT, CURRENCY) VALUES (?, ?, ?, ?, ?)"),
           {id, artistId, fullDate(date), amount, currency});
    return id;
}

QString BookBuilder::artistEvent(const QString& artistId, const QString& date, const QString& state)
{
    const QString id = nextId();
    insert(QStringLiteral("INSERT INTO ARTIST_EVENT (ID, ARTIST_ID, DATE, STATE) VALUES (?, ?, ?, ?)"),
           {id, artistId, fullDate(date), state});
    return id;
}

QVariant BookBuilder::scalar(const QString& sql)
{
    return GetScalar(m_connection, sql);
}

} // namespace kestrum
