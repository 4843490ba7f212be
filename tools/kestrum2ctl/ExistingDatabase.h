#pragma once

#include <QString>

#include "db/Connection.h"

namespace kestrum::ctl {

// Opens a database that must exist and hold something: FILE, or the
// program's own when FILE is empty. Never creates a folder or a file
// (opening switches to WAL, which would turn an empty file into a database).
void openExistingDatabase(Connection& connection, const QString& file);

} // namespace kestrum::ctl
