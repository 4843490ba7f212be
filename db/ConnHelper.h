#pragma once

#include <concepts>
#include <memory>

#include <QString>
#include <QUuid>
#include <QVariant>
#include <QVariantList>

#include "db/Connection.h"
#include "db/ResultSet.h"

// The thin layer through which all code talks to the database. Every
// operation takes the connection to use first; a time-out of -1 means the
// connection's own busy time-out. Errors of the engine pass through unchanged
// as DatabaseError.
namespace kestrum {

//
// Values go in as bound parameters, one "?" each, in order:
//   GetScalar(connection, "select NAME from ARTIST where ID = ?", {id})
// With parameters the text must be one statement taking exactly that many;
// without, it may be a script of several statements (the rows are those of the
// first statement that returns columns).
QVariant GetScalar(Connection& connection, const QString& sql, const QVariantList& params = {}, int timeout = -1);
std::unique_ptr<ResultSet> GetTable(Connection& connection, const QString& sql, const QVariantList& params = {},
                                    int timeout = -1);
void ExecSql(Connection& connection, const QString& sql, const QVariantList& params = {}, int timeout = -1);

// The same with a time-out and no parameters: GetScalar(connection, sql, 7).
// Templates, so that a braced list such as {5} or {} always means parameters
// and never converts to a time-out.
template <std::same_as<int> Seconds>
QVariant GetScalar(Connection& connection, const QString& sql, Seconds timeout)
{
    return GetScalar(connection, sql, QVariantList(), timeout);
}
template <std::same_as<int> Seconds>
std::unique_ptr<ResultSet> GetTable(Connection& connection, const QString& sql, Seconds timeout)
{
    return GetTable(connection, sql, QVariantList(), timeout);
}
template <std::same_as<int> Seconds>
void ExecSql(Connection& connection, const QString& sql, Seconds timeout)
{
    ExecSql(connection, sql, QVariantList(), timeout);
}

// Runs exactly one statement, for SQL typed by a person: text after the first
// statement other than blanks, semicolons and comments is refused with an
// Error before anything runs. Only blanks and comments give an empty result.
std::unique_ptr<ResultSet> GetTableOfOneStatement(Connection& connection, const QString& sql, int timeout = -1);

QString SqlQuote(const QString& text);
QString SqlBracket(const QString& name);
QString SqlObjectName(const QString& name, const QString& schema);

bool TableExists(Connection& connection, const QString& name, const QString& schema = QStringLiteral("dbo"));
bool ViewExists(Connection& connection, const QString& name, const QString& schema = QStringLiteral("dbo"));
bool ColumnExists(Connection& connection, const QString& table, const QString& column,
                  const QString& schema = QStringLiteral("dbo"));
void DropTableOrView(Connection& connection, const QString& name, const QString& schema = QStringLiteral("dbo"));

// Time-ordered ID in the braced upper-case form the database stores.
QUuid NewSequentialGuid(Connection& connection);
QString GuidToSql(const QUuid& id); // "{XXXXXXXX-...}"

bool SupportsBackupCompression(Connection& connection);
QString BestOleDbProvider();

void ConnectToServer(Connection& connection, const QString& dataSource, const QString& databaseName,
                     int timeout = -1);
void ConnectWithString(Connection& connection, const QString& connectionString, int timeout = -1);
void Disconnect(Connection& connection);
QString CurrentDatabaseName(Connection& connection);

} // namespace kestrum
