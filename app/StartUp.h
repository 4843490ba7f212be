#pragma once

#include "db/Connection.h"

namespace kestrum {

// The database side of the start-up step: create the database when missing,
// install or upgrade its schema, drop what plug-ins left in temp. Raises the
// error that ends the start when something is wrong.
void PrepareDatabase(Connection& connection);

// The main window makes sure the user folder exists as it is created.
void userDirectoryForStart();

} // namespace kestrum
