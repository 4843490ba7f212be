#pragma once

#include <functional>

#include "db/Connection.h"

namespace kestrum::ctl {

// Asks for what a protected database needs before the tool reads it (the
// password prompt plugs in here). Without one, a protected database is refused.
using DatabaseGate = std::function<void(Connection& connection)>;
DatabaseGate& databaseGate();

// Runs the gate on a freshly opened database.
void passDatabaseGate(Connection& connection);

} // namespace kestrum::ctl
