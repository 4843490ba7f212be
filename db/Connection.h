#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QString>
#include <QVariant>
#include <QVariantList>

struct sqlite3;
struct sqlite3_stmt;

namespace kestrum {

struct SqliteCloser {
    void operator()(sqlite3* db) const;
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* stmt) const;
};

// One open database, the Linux form of an ADO connection. Each window and
// each plug-in owns its own; none is shared.
class Connection {
public:
    Connection() = default;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens the file named by "Data Source=" of the connection string; the file
    // must exist unless allowCreate is set (then it is created owner-only).
    void open(const QString& connectionString, bool allowCreate = false);
    void close();
    bool isOpen() const { return m_db != nullptr; }

    QString connectionString() const { return m_connectionString; }
    QString databaseFile() const { return m_file; }
    sqlite3* handle() const;

    // Rows written by the last INSERT, UPDATE or DELETE on this connection.
    int changes() const;

    void beginTransaction();
    void commit();
    void rollback();
    bool inTransaction() const;

    // Default wait for a locked database, used when a caller passes -1.
    static constexpr int kBusyTimeoutMs = 5000;
    // The connection's own wait, which every call with a time-out of -1 uses.
    int busyTimeoutMs() const { return m_busyTimeoutMs; }
    void setBusyTimeoutMs(int milliseconds);
    // Called once each time a statement starts waiting for a lock that another
    // connection holds, before the wait: the window shows the user that it is
    // waiting, not frozen. Kept across open and close.
    void setBusyWaitNotice(std::function<void()> notice) { m_busyWaitNotice = std::move(notice); }

    // Prepared statements kept for the next use of the same text: compiling a
    // view's statement costs more than reading one record through it. A
    // statement is taken out while in use, so two users never share one.
    // takeStatement gives null when none is kept; keepStatement resets the
    // statement and keeps it (the least recently used one goes when full).
    sqlite3_stmt* takeStatement(const QByteArray& sql);
    void keepStatement(const QByteArray& sql, sqlite3_stmt* statement);
    static constexpr int kKeptStatements = 32;

private:
    static int busyCallback(void* connection, int count);
    bool keepWaiting(int count);
    void finalizeKeptStatements();

    struct KeptStatement {
        QByteArray sql;
        sqlite3_stmt* statement;
    };

    std::unique_ptr<sqlite3, SqliteCloser> m_db;
    std::vector<KeptStatement> m_kept; // least recently used first
    int m_busyTimeoutMs = kBusyTimeoutMs;
    std::function<void()> m_busyWaitNotice;
    QString m_connectionString;
    QString m_file;
};

// BEGIN IMMEDIATE for the life of the object: rolled back unless committed.
class Transaction {
public:
    explicit Transaction(Connection& connection) : m_connection(connection) { connection.beginTransaction(); }
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Connection& m_connection;
    bool m_done = false;
};

// A prepared statement with bound parameters; the data set's reads and writes
// use it. The compiled statement is kept by the connection afterwards.
class Statement {
public:
    Statement(Connection& connection, const QString& sql);
    void bind(int index, const QVariant& value); // 1-based
    void bindAll(const QVariantList& values);
    bool step(); // true while a row is available
    void reset();
    int columnCount() const;
    QString columnName(int column) const;
    QVariant value(int column) const;
    // The column's declared type ("TEXT", "REAL"); a null string for a computed column.
    QString declaredType(int column) const;
    // Where a result column comes from; empty for computed columns, or
    // everywhere when the engine was built without column metadata.
    struct Origin {
        QString database; // "main", "temp"
        QString table;
        QString column;
    };
    Origin origin(int column) const;
    static bool hasColumnMetadata();
    sqlite3_stmt* handle() const { return m_stmt.get(); }

    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

private:
    Connection& m_connection;
    QByteArray m_sql;
    std::unique_ptr<sqlite3_stmt, StatementFinalizer> m_stmt;
};

// Binds one parameter (1-based). NULL binds NULL, integers and booleans bind
// as integers, doubles as reals, byte arrays as blobs; a QUuid binds in the
// braced upper-case form and QDate/QDateTime as "YYYY-MM-DD HH:MM:SS", the
// forms the tables hold; anything else as its text.
void bindParameter(sqlite3* db, sqlite3_stmt* stmt, int index, const QVariant& value);
// The value of a result column: NULL as a null QVariant.
QVariant columnValue(sqlite3_stmt* stmt, int column);

// Value of a key in a "Key=Value;Key=Value" connection string, or empty.
QString connectionStringValue(const QString& connectionString, const QString& key);

// Raises DatabaseError with the engine's message for the given handle, told
// in the user's terms where the program knows better (see EngineErrorText).
[[noreturn]] void throwSqliteError(sqlite3* db, int rc);

} // namespace kestrum
