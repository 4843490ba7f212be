#pragma once

#include <QString>

#include "db/Connection.h"

// Creation of the database file and the installer that brings an empty or
// older database to the schema version of this program in one transaction.
namespace kestrum {

inline constexpr char16_t kDatabaseName[] = u"kestrum2";

// Creates <data folder>/<name>.db when missing and leaves the connection
// connected to it.
void CreateDatabase(Connection& connection, const QString& name);
// The same for a database file of the caller's choosing.
void CreateDatabaseFile(Connection& connection, const QString& file, const QString& name = QString::fromUtf16(kDatabaseName));

// Installs or upgrades the schema; does nothing when the database is current.
// A database of the current version whose views differ from the scripts of
// this program (made by an earlier build) gets its views made anew.
// Raises "Schema %d is unknown. ..." for a database newer than the program.
void InstallSchema(Connection& connection);

// Runs the compiled-in script resources/sql/<name>.sql as one batch. Errors
// become "DB Install %s error: %s".
void RunSqlScript(Connection& connection, const QString& name);

// The schema version of this program (resources/sql/VERSION.sql).
int GetSqlVersion();

// The schema version recorded in a database: 0 without CONFIG or DB_VERSION.
// A DB_VERSION that is not a whole decimal number within int raises the
// "Schema %d is unknown. ..." error, like a version newer than the program's.
int DatabaseSchemaVersion(Connection& connection);

} // namespace kestrum
