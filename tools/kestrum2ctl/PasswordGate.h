#pragma once

#include <optional>

#include <QStringList>

#include "db/Connection.h"

namespace kestrum::ctl {

// The tool shows data only to whoever knows the database password: it is
// taken from KESTRUM2_PASSWORD when set (scripts), otherwise read from
// standard input (without echo on a terminal). One attempt; a wrong or
// missing password raises Error. Unprotected databases pass silently.
void RequireDatabasePassword(Connection& connection);
// The same, handing back the accepted password (empty when unprotected).
QString DatabasePassword(Connection& connection);

// The first of the environment variables that is set, else one line of
// standard input (prompt shown and echo off on a terminal); std::nullopt at
// the end of the input.
std::optional<QString> readPassword(const QStringList& variables, const char* prompt);

} // namespace kestrum::ctl
