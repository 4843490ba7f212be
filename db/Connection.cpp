#include "db/Connection.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QUuid>

#include "common/Errors.h"
#include "db/BookFigureTables.h"
#include "db/EngineErrors.h"
#include "db/SqlFunctions.h"

namespace kestrum {

void SqliteCloser::operator()(sqlite3* db) const
{
    sqlite3_close_v2(db);
}

void StatementFinalizer::operator()(sqlite3_stmt* stmt) const
{
    sqlite3_finalize(stmt);
}

void throwSqliteError(sqlite3* db, int rc)
{
    throw DatabaseError(EngineErrorText(db, rc));
}

namespace {

// The forms the database stores: IDs braced in upper case, dates as
// "YYYY-MM-DD HH:MM:SS". Qt's own texts for these types (lower-case hex, an
// ISO "T") would never compare equal to a stored value.
QString parameterText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QUuid:
        return value.toUuid().toString(QUuid::WithBraces).toUpper();
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default:
        return value.toString();
    }
}

} // namespace

QString connectionStringValue(const QString& connectionString, const QString& key)
{
    // "Data Source" is always the last part and runs to the end of the string,
    // so a path may hold ';' or even "Data Source=" itself.
    static const QString dataSource = QStringLiteral("Data Source=");
    qsizetype dataAt = -1;
    for (qsizetype from = 0;;) {
        const qsizetype at = connectionString.indexOf(dataSource, from, Qt::CaseInsensitive);
        if (at < 0)
            break;
        if (at == 0 || connectionString.at(at - 1) == u';') {
            dataAt = at;
            break;
        }
        from = at + 1;
    }
    const QString prefix = key + u'=';
    if (prefix.compare(dataSource, Qt::CaseInsensitive) == 0) {
        if (dataAt < 0)
            return {};
        QString value = connectionString.mid(dataAt + dataSource.size());
        if (value.endsWith(u';'))
            value.chop(1);
        return value.trimmed();
    }
    const QString head = dataAt >= 0 ? connectionString.left(dataAt) : connectionString;
    for (const QString& part : head.split(u';', Qt::SkipEmptyParts)) {
        if (part.trimmed().startsWith(prefix, Qt::CaseInsensitive))
            return part.trimmed().mid(prefix.size()).trimmed();
    }
    return {};
}

namespace {

// The page cache holds the whole book, up to a bound: a read of a mandator's
// computed views visits most pages of the file several times, and the
// default 2 MB made SQLite read them from the file each time. The cache only
// grows as pages are read, so a small read of a large book stays small.
void sizePageCache(sqlite3* db)
{
    constexpr sqlite3_int64 kMinimumKiB = 2 * 1024;
    constexpr sqlite3_int64 kMaximumKiB = 256 * 1024;
    sqlite3_int64 pages = 0;
    sqlite3_int64 pageSize = 4096;
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT page_count, page_size FROM pragma_page_count, pragma_page_size", -1, &raw,
                           nullptr) == SQLITE_OK) {
        const std::unique_ptr<sqlite3_stmt, StatementFinalizer> statement(raw);
        if (sqlite3_step(raw) == SQLITE_ROW) {
            pages = sqlite3_column_int64(raw, 0);
            pageSize = sqlite3_column_int64(raw, 1);
        }
    }
    // A quarter more than the file, for the pages that the book grows by.
    const sqlite3_int64 wanted = pages * pageSize / 1024 * 5 / 4;
    const sqlite3_int64 kib = std::clamp(wanted, kMinimumKiB, kMaximumKiB);
    const QByteArray pragma = "PRAGMA cache_size = -" + QByteArray::number(kib);
    sqlite3_exec(db, pragma.constData(), nullptr, nullptr, nullptr);
}

} // namespace

void Connection::open(const QString& connectionString, bool allowCreate)
{
    close();
    const QString file = connectionStringValue(connectionString, QStringLiteral("Data Source"));
    if (file.isEmpty())
        throw DatabaseError(QStringLiteral("The connection string names no Data Source."));

    const QByteArray path = QFile::encodeName(file);
    if (allowCreate && !QFileInfo::exists(file)) {
        // Created here so that the file is the owner's alone from its first byte.
        const int fd = ::open(path.constData(), O_CREAT | O_RDWR | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (fd < 0)
            throw DatabaseError(QStringLiteral("Cannot create the database file %1").arg(file));
        ::close(fd);
    }

    sqlite3* raw = nullptr;
    // Each connection is used by one thread only (the program reads and
    // writes on its main thread), so SQLite's own lock around every call is
    // left out: it was an eighth of the work of reading the whole book.
    const int rc = sqlite3_open_v2(path.constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    std::unique_ptr<sqlite3, SqliteCloser> db(raw);
    if (rc != SQLITE_OK) {
        if (rc == SQLITE_CANTOPEN)
            throw DatabaseError(QStringLiteral("Cannot open the database file %1").arg(file));
        throwSqliteError(raw, rc);
    }
    sqlite3_extended_result_codes(raw, 1);
    m_busyTimeoutMs = kBusyTimeoutMs;
    sqlite3_busy_handler(raw, &Connection::busyCallback, this);
    for (const char* pragma : {"PRAGMA foreign_keys = ON", "PRAGMA journal_mode = WAL",
                               "PRAGMA synchronous = NORMAL"}) {
        const int result = sqlite3_exec(raw, pragma, nullptr, nullptr, nullptr);
        if (result != SQLITE_OK)
            throwSqliteError(raw, result); // a file that is no database fails here, named
    }
    registerSqlFunctions(raw);
    registerBookFigureTables(raw);
    sizePageCache(raw);

    m_db = std::move(db);
    m_connectionString = connectionString;
    m_file = file;
}

Connection::~Connection()
{
    close();
}

void Connection::close()
{
    finalizeKeptStatements();
    m_db.reset();
}

void Connection::finalizeKeptStatements()
{
    for (const KeptStatement& kept : m_kept)
        sqlite3_finalize(kept.statement);
    m_kept.clear();
}

sqlite3_stmt* Connection::takeStatement(const QByteArray& sql)
{
    for (auto it = m_kept.rbegin(); it != m_kept.rend(); ++it) {
        if (it->sql == sql) {
            sqlite3_stmt* statement = it->statement;
            m_kept.erase(std::next(it).base());
            return statement;
        }
    }
    return nullptr;
}

void Connection::keepStatement(const QByteArray& sql, sqlite3_stmt* statement)
{
    if (!statement)
        return;
    // A statement of a connection closed or opened anew since is not kept.
    if (!m_db || sqlite3_db_handle(statement) != m_db.get()) {
        sqlite3_finalize(statement);
        return;
    }
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    if (m_kept.size() >= size_t(kKeptStatements)) {
        sqlite3_finalize(m_kept.front().statement);
        m_kept.erase(m_kept.begin());
    }
    m_kept.push_back({sql, statement});
}

void Connection::setBusyTimeoutMs(int milliseconds)
{
    m_busyTimeoutMs = milliseconds;
}

int Connection::busyCallback(void* connection, int count)
{
    return static_cast<Connection*>(connection)->keepWaiting(count) ? 1 : 0;
}

// The engine's own busy time-out, with one addition: the first call of a wait
// tells the notice, so the user sees that the program waits. The steps are
// the engine's (short sleeps first, then 100 ms) up to the connection's wait.
bool Connection::keepWaiting(int count)
{
    static constexpr int delays[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    static constexpr int totals[] = {0, 1, 3, 8, 18, 33, 53, 78, 103, 128, 178, 228};
    constexpr int steps = int(std::size(delays));
    const int timeout = m_busyTimeoutMs;
    if (timeout <= 0)
        return false;
    if (count == 0 && m_busyWaitNotice)
        m_busyWaitNotice();
    int delay = count < steps ? delays[count] : delays[steps - 1];
    const qint64 prior = count < steps ? totals[count]
                                       : qint64(totals[steps - 1]) + qint64(delay) * (count - (steps - 1));
    if (prior + delay > timeout) {
        delay = int(timeout - prior);
        if (delay <= 0)
            return false;
    }
    sqlite3_sleep(delay);
    return true;
}

sqlite3* Connection::handle() const
{
    if (!m_db)
        throw DatabaseError(QStringLiteral("The connection is closed."));
    return m_db.get();
}

static void execPlain(sqlite3* db, const char* sql)
{
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throwSqliteError(db, rc);
}

int Connection::changes() const
{
    return sqlite3_changes(handle());
}

void Connection::beginTransaction()
{
    execPlain(handle(), "BEGIN IMMEDIATE");
}

void Connection::commit()
{
    execPlain(handle(), "COMMIT");
}

void Connection::rollback()
{
    if (inTransaction())
        execPlain(handle(), "ROLLBACK");
}

bool Connection::inTransaction() const
{
    return m_db && sqlite3_get_autocommit(m_db.get()) == 0;
}

Transaction::~Transaction()
{
    if (m_done)
        return;
    try {
        m_connection.rollback();
    } catch (...) {
        // Nothing to report from a destructor: the engine rolls back on close anyway.
    }
}

void Transaction::commit()
{
    m_connection.commit();
    m_done = true;
}

Statement::Statement(Connection& connection, const QString& sql)
    : m_connection(connection), m_sql(sql.toUtf8())
{
    sqlite3* db = connection.handle();
    if (sqlite3_stmt* kept = connection.takeStatement(m_sql)) {
        m_stmt.reset(kept);
        return;
    }
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v3(db, m_sql.constData(), int(m_sql.size()), SQLITE_PREPARE_PERSISTENT, &raw,
                                      nullptr);
    m_stmt.reset(raw);
    if (rc != SQLITE_OK)
        throwSqliteError(connection.handle(), rc);
    if (!raw)
        throw DatabaseError(QStringLiteral("The statement is empty."));
}

Statement::~Statement()
{
    if (m_stmt)
        m_connection.keepStatement(m_sql, m_stmt.release());
}

void bindParameter(sqlite3* db, sqlite3_stmt* stmt, int index, const QVariant& value)
{
    int rc = SQLITE_OK;
    if (value.isNull() || !value.isValid()) {
        rc = sqlite3_bind_null(stmt, index);
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            rc = sqlite3_bind_int64(stmt, index, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(stmt, index, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            rc = sqlite3_bind_blob64(stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray text = parameterText(value).toUtf8();
            rc = sqlite3_bind_text64(stmt, index, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT,
                                     SQLITE_UTF8);
        }
        }
    }
    if (rc != SQLITE_OK)
        throwSqliteError(db, rc);
}

QVariant columnValue(sqlite3_stmt* stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, column));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
                                          sqlite3_column_bytes(stmt, column)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, column)),
                                   sqlite3_column_bytes(stmt, column)));
    default:
        return QVariant();
    }
}

void Statement::bind(int index, const QVariant& value)
{
    bindParameter(m_connection.handle(), m_stmt.get(), index, value);
}

void Statement::bindAll(const QVariantList& values)
{
    for (int i = 0; i < values.size(); ++i)
        bind(i + 1, values.at(i));
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt.get());
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throwSqliteError(m_connection.handle(), rc);
}

void Statement::reset()
{
    sqlite3_reset(m_stmt.get());
    sqlite3_clear_bindings(m_stmt.get());
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_stmt.get());
}

QString Statement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt.get(), column));
}

QString Statement::declaredType(int column) const
{
    return QString::fromUtf8(sqlite3_column_decltype(m_stmt.get(), column));
}

bool Statement::hasColumnMetadata()
{
    return sqlite3_compileoption_used("ENABLE_COLUMN_METADATA") != 0;
}

Statement::Origin Statement::origin(int column) const
{
    if (!hasColumnMetadata())
        return {};
    sqlite3_stmt* stmt = m_stmt.get();
    return {QString::fromUtf8(sqlite3_column_database_name(stmt, column)),
            QString::fromUtf8(sqlite3_column_table_name(stmt, column)),
            QString::fromUtf8(sqlite3_column_origin_name(stmt, column))};
}

QVariant Statement::value(int column) const
{
    return columnValue(m_stmt.get(), column);
}

} // namespace kestrum
