/*
 * Checks the computed views against reference queries by reading each one twice, once from the
 * view in the main schema and once from its reference, with the same filter, key, sort order and
 * column list. On the first call the reference views are loaded into the temp schema from SQL
 * files. Each pair of reads is compared in a fixed order: column names, then column kinds
 * (declared type and origin), then row count, then every cell by type and exact bits.
 * expectViewsMatchReference adds up the differences over all reads and reports them through gtest
 * failures, so 0 means every read matched.
 */
#include "tests/views/ReferenceViews.h"

#include <cstring>
#include <vector>

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include "db/ConnHelper.h"
#include "common/Errors.h"
#include "db/Connection.h"

namespace kestrum {

namespace {

// Result of one read: column names, one kind string per column, and the row values in read order.
struct Rows {
    QStringList columns;
    QStringList kinds; // declared type and origin of each column, as the data sets see them
    std::vector<std::vector<QVariant>> values;
};

Rows readRows(Connection& connection, const QString& sql, const QVariant& key)
{
    Rows rows;
    Statement statement(connection, sql);
    // Only reads whose WHERE holds a ? pass a key. A null key leaves the statement unbound.
    if (!key.isNull())
        statement.bind(1, key);
    for (int c = 0; c < statement.columnCount(); ++c) {
        rows.columns << statement.columnName(c);
        const Statement::Origin origin = statement.origin(c);
        // The kind string is "NAME TYPE TABLE.COLUMN", so a view column whose declared type or
        // source column differs from the reference fails even when the values agree.
        rows.kinds << statement.columnName(c) + u' ' + statement.declaredType(c) + u' ' + origin.table + u'.' +
                          origin.column;
    }
    while (statement.step()) {
        std::vector<QVariant> row;
        for (int c = 0; c < statement.columnCount(); ++c)
            row.push_back(statement.value(c));
        rows.values.push_back(std::move(row));
    }
    return rows;
}

// Equal in type and value; reals bit for bit.
bool sameValue(const QVariant& a, const QVariant& b)
{
    // NULL equals only NULL.
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    // The types must match too: integer 1 and real 1.0 differ, as do the text "1" and the integer
    // 1.
    if (a.typeId() != b.typeId())
        return false;
    if (a.typeId() == QMetaType::Double) {
        const double x = a.toDouble();
        const double y = b.toDouble();
        // The bytes are compared so that rounding shows: 0.1 + 0.2 and 0.3 differ here, and so do
        // 0.0 and -0.0.
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    return a == b;
}

QString shown(const QVariant& value)
{
    if (value.isNull())
        return QStringLiteral("NULL");
    if (value.typeId() == QMetaType::Double)
        return QString::number(value.toDouble(), 'g', 17) + QStringLiteral(" (real)");
    return value.toString() + QStringLiteral(" (") + QString::fromLatin1(value.typeName()) + u')';
}

int compareRead(Connection& connection, const QString& label, const QString& view, const QString& reference,
                const QString& where, const QVariant& key, const QString& order, const QString& columns)
{
    // The placeholders are %1 view, %2 filter, %3 order and %4 columns. The main. prefix reads the
    // real view, while the reference name brings its own temp schema.
    const Rows mine = readRows(
        connection, QStringLiteral("SELECT %4 FROM main.%1 %2 ORDER BY %3").arg(view, where, order, columns), key);
    const Rows theirs = readRows(
        connection, QStringLiteral("SELECT %4 FROM %1 %2 ORDER BY %3").arg(reference, where, order, columns), key);
    const QString read = label + u' ' + columns + u' ' + view + u' ' + where +
                         (key.isNull() ? QString() : QStringLiteral(" = ") + key.toString());
    // Structural mismatches return 1 at once, because the rows could not be paired cell by cell.
    if (mine.columns != theirs.columns) {
        ADD_FAILURE() << read.toStdString() << ": columns " << mine.columns.join(u',').toStdString() << " instead of "
                      << theirs.columns.join(u',').toStdString();
        return 1;
    }
    if (mine.kinds != theirs.kinds) {
        ADD_FAILURE() << read.toStdString() << ": column kinds " << mine.kinds.join(u',').toStdString()
                      << " instead of " << theirs.kinds.join(u',').toStdString();
        return 1;
    }
    if (mine.values.size() != theirs.values.size()) {
        ADD_FAILURE() << read.toStdString() << ": " << mine.values.size() << " rows instead of " << theirs.values.size();
        return 1;
    }
    int differences = 0;
    // Rows are paired by position, so the order columns must give both reads the same unique
    // order.
    for (size_t r = 0; r < mine.values.size(); ++r) {
        for (int c = 0; c < mine.columns.size(); ++c) {
            if (sameValue(mine.values[r][size_t(c)], theirs.values[r][size_t(c)]))
                continue;
            // Every differing cell is counted, but only the first five are reported. Each report
            // names the row by its first column, which is the ID in the default read.
            if (++differences <= 5)
                ADD_FAILURE() << read.toStdString() << ", row " << r << " ("
                              << mine.values[r][0].toString().toStdString() << "), " << mine.columns.at(c).toStdString()
                              << ": " << shown(mine.values[r][size_t(c)]).toStdString() << " instead of "
                              << shown(theirs.values[r][size_t(c)]).toStdString();
        }
    }
    return differences;
}

// Collects the first column of every row of the result.
QVariantList column(Connection& connection, const QString& sql)
{
    QVariantList list;
    const auto table = GetTable(connection, sql);
    for (int row = 0; row < table->rowCount(); ++row)
        list << table->value(row, 0);
    return list;
}

} // namespace

void installReferenceViews(Connection& connection)
{
    // Each file runs as one SQL batch. A file that cannot be opened throws Error and ends the
    // comparison.
    for (const char* name : {"CONFIG", "COMMISSION", "ARTIST", "PAYMENT"}) {
        QFile file(QStringLiteral(KESTRUM_REFERENCE_VIEWS) + QStringLiteral("/ref_%1.sql").arg(QLatin1String(name)));
        if (!file.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("Cannot read ") + file.fileName());
        ExecSql(connection, QString::fromUtf8(file.readAll()));
    }
}

int expectViewsMatchReference(Connection& connection, const QString& label)
{
    // The references are loaded once per connection: ref_COMMISSION in temp.sqlite_master marks
    // them as present, so later calls reuse them.
    if (GetScalar(connection, QStringLiteral("SELECT count(*) FROM temp.sqlite_master WHERE name = 'ref_COMMISSION'"))
            .toInt() == 0)
        installReferenceViews(connection);
    int differences = 0;
    // By default a read sorts by ID and takes every column.
    const auto compare = [&](const char* view, const QString& reference, const QString& where, const QVariant& key,
                             const char* order = "ID", const char* columns = "*") {
        differences += compareRead(connection, label, QString::fromLatin1(view), reference, where, key,
                                   QString::fromLatin1(order), QString::fromLatin1(columns));
    };
    // The pass-through views against their tables.
    for (const char* table : {"MANDATOR", "ARTIST_EVENT", "COMMISSION_EVENT", "QUOTE", "UPLOAD", "COMMUNICATION",
                              "STATISTICS", "BACKUP"})
        compare(QByteArray("vw_").append(table).constData(), QString::fromLatin1(table), QString(), QVariant(),
                std::strcmp(table, "BACKUP") == 0 ? "BAK_ID" : "ID");
    compare("vw_CONFIG", QStringLiteral("temp.ref_CONFIG"), QString(), QVariant(), "NAME");

    const QString commission = QStringLiteral("temp.ref_COMMISSION");
    const QString artist = QStringLiteral("temp.ref_ARTIST");
    const QString payment = QStringLiteral("temp.ref_PAYMENT");
    compare("vw_COMMISSION", commission, QString(), QVariant());
    compare("vw_ARTIST", artist, QString(), QVariant());
    compare("vw_PAYMENT", payment, QString(), QVariant());
    // Reads only the commissions without an artist, through a filter on the view.
    compare("vw_COMMISSION", commission, QStringLiteral("WHERE ARTIST_ID IS NULL"), QVariant());
    // A read that leaves out the payment status, which the view then does
    // not work out.
    const char* const withoutPayStatus = "ID, ARTIST_ID, START_DATE, END_DATE, ART_STATUS, AMOUNT_LOCAL, UPLOAD_A, UPLOAD_C";
    compare("vw_COMMISSION", commission, QString(), QVariant(), "ID", withoutPayStatus);
    // For each mandator, the filtered reads run with and without the payment status.
    for (const QVariant& id : column(connection, QStringLiteral("SELECT ID FROM MANDATOR ORDER BY ID"))) {
        compare("vw_COMMISSION", commission, QStringLiteral("WHERE MANDATOR_ID = ?"), id);
        compare("vw_COMMISSION", commission, QStringLiteral("WHERE MANDATOR_ID = ?"), id, "ID", withoutPayStatus);
        compare("vw_ARTIST", artist, QStringLiteral("WHERE MANDATOR_ID = ?"), id);
        compare("vw_PAYMENT", payment, QStringLiteral("WHERE MANDATOR_ID = ?"), id);
    }
    // The LIMIT caps the per-row reads at the first 40 artists and the first 60 commissions in ID
    // order.
    for (const QVariant& id : column(connection, QStringLiteral("SELECT ID FROM ARTIST ORDER BY ID LIMIT 40"))) {
        compare("vw_COMMISSION", commission, QStringLiteral("WHERE ARTIST_ID = ?"), id);
        compare("vw_ARTIST", artist, QStringLiteral("WHERE ID = ?"), id);
        compare("vw_PAYMENT", payment, QStringLiteral("WHERE ARTIST_ID = ?"), id);
    }
    // One commission at a time: its status still depends on the artist's others.
    for (const QVariant& id : column(connection, QStringLiteral("SELECT ID FROM COMMISSION ORDER BY ID LIMIT 60")))
        compare("vw_COMMISSION", commission, QStringLiteral("WHERE ID = ?"), id);
    // The sum over all reads; 0 means every read matched its reference.
    return differences;
}

} // namespace kestrum
