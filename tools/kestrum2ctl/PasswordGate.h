#pragma once

#include "db/Connection.h"

namespace kestrum::ctl {

// The tool shows data only to whoever knows the database password: it is
// taken from KESTRUM2_PASSWORD when set (scripts), otherwise read from
// standard input (without echo on a terminal). One attempt; a wrong or
// missing password raises Error. Unprotected databases pass silently.
void RequireDatabasePassword(Connection& connection);

} // namespace kestrum::ctl
