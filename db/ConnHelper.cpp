#include "db/ConnHelper.h"

#include <algorithm>

#include <sqlite3.h>

#include <QCoreApplication>
#include <QFileInfo>

#include "common/Errors.h"

namespace kestrum {

namespace {

// Applies a caller's time-out for the length of one call; -1 keeps the default.
class BusyTimeoutScope {
public:
    BusyTimeoutScope(Connection& connection, int timeoutSeconds)
        : m_connection(connection), m_active(timeoutSeconds >= 0), m_restoreMs(connection.busyTimeoutMs())
    {
        connection.handle(); // a closed connection fails here, as before
        if (m_active)
            connection.setBusyTimeoutMs(timeoutSeconds * 1000);
    }
    ~BusyTimeoutScope()
    {
        if (m_active)
            m_connection.setBusyTimeoutMs(m_restoreMs);
    }

private:
    Connection& m_connection;
    bool m_active;
    int m_restoreMs = 0;
};

using Rows = std::vector<std::vector<QVariant>>;

// Steps one prepared statement to its end; its rows are kept when rows is given.
void stepStatement(sqlite3* db, sqlite3_stmt* stmt, QStringList* columns, Rows* rows)
{
    const int columnCount = sqlite3_column_count(stmt);
    if (rows) {
        for (int c = 0; c < columnCount; ++c)
            columns->append(QString::fromUtf8(sqlite3_column_name(stmt, c)));
    }
    for (;;) {
        const int step = sqlite3_step(stmt);
        if (step == SQLITE_DONE)
            break;
        if (step != SQLITE_ROW)
            throwSqliteError(db, step);
        if (!rows)
            continue;
        std::vector<QVariant> row;
        row.reserve(size_t(columnCount));
        for (int c = 0; c < columnCount; ++c)
            row.push_back(columnValue(stmt, c));
        rows->push_back(std::move(row));
    }
}

// Prepares the next statement of a script; null when only blanks or comments are left.
std::unique_ptr<sqlite3_stmt, StatementFinalizer> prepareNext(sqlite3* db, const char*& tail, const char* end)
{
    while (tail < end) {
        sqlite3_stmt* raw = nullptr;
        const int rc = sqlite3_prepare_v2(db, tail, int(end - tail), &raw, &tail);
        std::unique_ptr<sqlite3_stmt, StatementFinalizer> stmt(raw);
        if (rc != SQLITE_OK)
            throwSqliteError(db, rc);
        if (stmt)
            return stmt;
    }
    return nullptr;
}

// Runs every statement of a script; the rows of the first statement that
// returns columns are collected when rows is given.
void runScript(Connection& connection, const QString& sql, QStringList* columns, Rows* rows)
{
    sqlite3* db = connection.handle();
    const QByteArray utf8 = sql.toUtf8();
    const char* tail = utf8.constData();
    const char* end = tail + utf8.size();
    bool collected = false;
    while (auto stmt = prepareNext(db, tail, end)) {
        const bool collect = rows && !collected && sqlite3_column_count(stmt.get()) > 0;
        collected = collected || collect;
        stepStatement(db, stmt.get(), collect ? columns : nullptr, collect ? rows : nullptr);
    }
}

// Runs one statement with its parameters bound in order. A script would leave
// it open which statement the values belong to, so more than one statement,
// or a count of values other than the statement's, is refused before anything runs.
void runBound(Connection& connection, const QString& sql, const QVariantList& params, QStringList* columns,
              Rows* rows)
{
    sqlite3* db = connection.handle();
    const QByteArray utf8 = sql.toUtf8();
    // A text kept by the connection was found to be one statement before.
    std::unique_ptr<sqlite3_stmt, StatementFinalizer> stmt(connection.takeStatement(utf8));
    if (!stmt) {
        const char* tail = utf8.constData();
        const char* end = tail + utf8.size();
        stmt = prepareNext(db, tail, end);
        if (!stmt)
            throw Error(QStringLiteral("The statement is empty."));
        if (prepareNext(db, tail, end))
            throw Error(QStringLiteral("Bound parameters need a single statement."));
    }
    const int expected = sqlite3_bind_parameter_count(stmt.get());
    if (expected != params.size())
        throw Error(QStringLiteral("The statement takes %1 parameters, %2 were given.")
                        .arg(expected)
                        .arg(params.size()));
    for (int i = 0; i < params.size(); ++i)
        bindParameter(db, stmt.get(), i + 1, params.at(i));
    stepStatement(db, stmt.get(), columns, rows);
    connection.keepStatement(utf8, stmt.release());
}

void run(Connection& connection, const QString& sql, const QVariantList& params, QStringList* columns, Rows* rows)
{
    if (params.isEmpty())
        runScript(connection, sql, columns, rows);
    else
        runBound(connection, sql, params, columns, rows);
}

// True when SQLite would find no statement in [p, end): blanks, semicolons,
// "--" comments to the end of the line, "/* */" comments (an open one runs to
// the end of the text).
bool onlyBlanksAndComments(const char* p, const char* end)
{
    while (p < end) {
        const char c = *p;
        if (c == ';' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
            ++p;
        } else if (c == '-' && p + 1 < end && p[1] == '-') {
            p = std::find(p, end, '\n');
        } else if (c == '/' && p + 1 < end && p[1] == '*') {
            const char close[] = "*/";
            const char* found = std::search(p + 2, end, close, close + 2);
            p = found == end ? end : found + 2;
        } else {
            return false;
        }
    }
    return true;
}

QString sqliteSchema(const QString& schema)
{
    return schema.isEmpty() || schema.compare(QStringLiteral("dbo"), Qt::CaseInsensitive) == 0
               ? QStringLiteral("main")
               : schema;
}

QString& providerCache()
{
    thread_local QString cache;
    return cache;
}

} // namespace

int ResultSet::fieldIndex(const QString& name) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant ResultSet::value(int row, const QString& column) const
{
    const int index = fieldIndex(column);
    if (index < 0)
        throw Error(QStringLiteral("Field '%1' not found").arg(column));
    return value(row, index);
}

QVariant GetScalar(Connection& connection, const QString& sql, const QVariantList& params, int timeout)
{
    const auto table = GetTable(connection, sql, params, timeout);
    if (table->rowCount() == 0 || table->columnCount() == 0)
        return QVariant();
    return table->value(0, 0);
}

std::unique_ptr<ResultSet> GetTable(Connection& connection, const QString& sql, const QVariantList& params,
                                    int timeout)
{
    BusyTimeoutScope scope(connection, timeout);
    QStringList columns;
    Rows rows;
    run(connection, sql, params, &columns, &rows);
    return std::make_unique<ResultSet>(std::move(columns), std::move(rows));
}

std::unique_ptr<ResultSet> GetTableOfOneStatement(Connection& connection, const QString& sql, int timeout)
{
    BusyTimeoutScope scope(connection, timeout);
    sqlite3* db = connection.handle();
    const QByteArray utf8 = sql.toUtf8();
    const char* tail = utf8.constData();
    const char* end = tail + utf8.size();
    QStringList columns;
    Rows rows;
    if (const auto stmt = prepareNext(db, tail, end)) {
        // The rest is checked before the first statement runs.
        if (!onlyBlanksAndComments(tail, end))
            throw Error(QStringLiteral("Only one SQL statement can be run at a time; nothing was run. "
                                       "Remove the text after the first statement."));
        stepStatement(db, stmt.get(), &columns, &rows);
    }
    return std::make_unique<ResultSet>(std::move(columns), std::move(rows));
}

void ExecSql(Connection& connection, const QString& sql, const QVariantList& params, int timeout)
{
    BusyTimeoutScope scope(connection, timeout);
    run(connection, sql, params, nullptr, nullptr);
}

QString SqlQuote(const QString& text)
{
    QString quoted = text;
    quoted.replace(u'\'', QStringLiteral("''"));
    return u'\'' + quoted + u'\'';
}

QString SqlBracket(const QString& name)
{
    // SQLite ends a bracketed name at the first ']' and knows no escape for it,
    // so such a name goes into double quotes, where a doubled '"' is the escape.
    if (name.contains(u']')) {
        QString escaped = name;
        escaped.replace(u'"', QStringLiteral("\"\""));
        return u'"' + escaped + u'"';
    }
    return u'[' + name + u']';
}

QString SqlObjectName(const QString& name, const QString& schema)
{
    return SqlBracket(sqliteSchema(schema)) + u'.' + SqlBracket(name);
}

bool TableExists(Connection& connection, const QString& name, const QString& schema)
{
    // "#name" is SQL Server's temporary table; here it lives in the temp schema.
    // Like the information schema this also answers True for a view.
    const bool temporary = name.startsWith(u'#');
    const QString where = temporary ? QStringLiteral("temp") : sqliteSchema(schema);
    const QString bare = temporary ? name.mid(1) : name;
    const QVariant count = GetScalar(
        connection, QStringLiteral("select count(*) from pragma_table_list where type in ('table', 'view', 'virtual') "
                                   "and schema = ") +
                        SqlQuote(where) + QStringLiteral(" collate nocase and name = ") + SqlQuote(bare) +
                        QStringLiteral(" collate nocase"));
    return count.toLongLong() > 0;
}

bool ViewExists(Connection& connection, const QString& name, const QString& schema)
{
    const QVariant count = GetScalar(
        connection, QStringLiteral("select count(*) from pragma_table_list where type = 'view' and schema = ") +
                        SqlQuote(sqliteSchema(schema)) + QStringLiteral(" collate nocase and name = ") +
                        SqlQuote(name) + QStringLiteral(" collate nocase"));
    return count.toLongLong() > 0;
}

bool ColumnExists(Connection& connection, const QString& table, const QString& column, const QString& schema)
{
    // Going through the table list first makes a missing table or schema a
    // plain 0 instead of an error, as the object ID lookup it replaces did.
    const QVariant count = GetScalar(
        connection, QStringLiteral("select count(*) from pragma_table_list t, pragma_table_info(t.name, t.schema) c "
                                   "where t.schema = ") +
                        SqlQuote(sqliteSchema(schema)) + QStringLiteral(" collate nocase and t.name = ") +
                        SqlQuote(table) + QStringLiteral(" collate nocase and c.name = ") + SqlQuote(column) +
                        QStringLiteral(" collate nocase"));
    return count.toLongLong() > 0;
}

void DropTableOrView(Connection& connection, const QString& name, const QString& schema)
{
    if (ViewExists(connection, name, schema))
        ExecSql(connection, QStringLiteral("drop view ") + SqlObjectName(name, schema));
    if (TableExists(connection, name, schema))
        ExecSql(connection, QStringLiteral("drop table ") + SqlObjectName(name, schema));
}

QUuid NewSequentialGuid(Connection& connection)
{
    const QVariant value = GetScalar(connection, QStringLiteral("select newsequentialid()"));
    const QString text = value.isNull() ? QStringLiteral("{00000000-0000-0000-0000-000000000000}") : value.toString();
    const QUuid id(text);
    if (id.isNull() && text != QStringLiteral("{00000000-0000-0000-0000-000000000000}"))
        throw Error(QStringLiteral("'%1' is not a valid GUID").arg(text));
    return id;
}

QString GuidToSql(const QUuid& id)
{
    return id.toString(QUuid::WithBraces).toUpper();
}

bool SupportsBackupCompression(Connection& connection)
{
    const QString edition =
        GetScalar(connection, QStringLiteral("select 'SQLite ' || sqlite_version()")).toString();
    for (const char* name : {"Standard", "Enterprise", "Developer"}) {
        if (edition.contains(QLatin1String(name), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QString BestOleDbProvider()
{
    QString& cache = providerCache();
    if (cache.isEmpty())
        cache = QStringLiteral("SQLite3");
    return cache;
}

void ConnectToServer(Connection& connection, const QString& dataSource, const QString& databaseName, int timeout)
{
    // A ';' in a part before Data Source would end it early and could smuggle
    // in a Data Source of its own, so those parts lose theirs.
    const auto part = [](QString text) { return text.replace(u';', u'_'); };
    const QString application = QCoreApplication::instance()
                                    ? QFileInfo(QCoreApplication::applicationFilePath()).fileName()
                                    : QStringLiteral("kestrum2");
    const QString connectionString = QStringLiteral("Provider=") + BestOleDbProvider() +
                                     QStringLiteral(";Application Name=") + part(application) +
                                     QStringLiteral(";Initial Catalog=") + part(databaseName) +
                                     QStringLiteral(";Data Source=") + dataSource;
    ConnectWithString(connection, connectionString, timeout);
}

void ConnectWithString(Connection& connection, const QString& connectionString, int timeout)
{
    Disconnect(connection);
    connection.open(connectionString);
    if (timeout != -1)
        connection.setBusyTimeoutMs(timeout * 1000);
}

void Disconnect(Connection& connection)
{
    connection.close();
}

QString CurrentDatabaseName(Connection& connection)
{
    const QString catalog = connectionStringValue(connection.connectionString(), QStringLiteral("Initial Catalog"));
    return catalog.isEmpty() ? QFileInfo(connection.databaseFile()).completeBaseName() : catalog;
}

} // namespace kestrum
