#pragma once

#include "db/Connection.h"

namespace kestrum {

// The database side of the start-up step: create the database when missing,
// install or upgrade its schema, drop what plug-ins left in temp. Raises the
// error that ends the start when something is wrong.
void PrepareDatabase(Connection& connection);

// The main window makes sure the user folder exists as it is created.
void userDirectoryForStart();

// First argument of the installer run, which installs missing components
// and starts the program again (compared exactly).
inline constexpr char16_t kInstallerRunSwitch[] = u"/installredist";

// Whether this process is the installer run; the program entry sets it from
// the command line.
bool IsInstallerRun();
void SetInstallerRun(bool installerRun);

} // namespace kestrum
