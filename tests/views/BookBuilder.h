#pragma once

#include <memory>

#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include "db/Connection.h"

namespace kestrum {

// A small book in a fresh database, written row by row through the tables.
// IDs count up in the order rows are made, so "entered later" means "higher
// ID", as with the program's time-ordered IDs. Dates may be given as
// "YYYY-MM-DD".
class BookBuilder {
public:
    BookBuilder();

    Connection& connection() { return m_connection; }
    QString databaseFile() const { return m_connection.databaseFile(); }

    QString mandator(const QString& name = QStringLiteral("Studio"));
    QString artist(const QString& mandatorId, const QString& name, bool isArtist = true);
    // An empty artist ID makes a commission without artist.
    QString commission(const QString& artistId, const QVariant& name);
    QString event(const QString& commissionId, const QString& date, const QString& state);
    QString quote(const QString& eventId, double amount, const QString& currency,
                  const QVariant& isFree = 0, const QVariant& amountLocal = QVariant());
    QString upload(const QString& eventId, bool prohibit);
    QString payment(const QString& artistId, const QString& date, double amount, const QString& currency);
    QString artistEvent(const QString& artistId, const QString& date, const QString& state);

    // The first column of the first row, or a null value.
    QVariant scalar(const QString& sql);

private:
    QString nextId();
    void insert(const QString& sql, const QVariantList& values);

    QTemporaryDir m_dir;
    Connection m_connection;
    int m_lastId = 0;
    int m_quoteNo = 0;
};

} // namespace kestrum
