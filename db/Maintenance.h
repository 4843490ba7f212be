#pragma once

#include "db/Connection.h"

// Housekeeping at start and exit.
namespace kestrum {

// Drops the tables and views that plug-ins left behind: every object whose
// name starts with "tmp" followed by at least one character.
void DropTempTables(Connection& connection);

// When more than thresholdPercent of the file's pages are free, rebuilds the
// file (VACUUM) and refreshes the planner's statistics; otherwise sends nothing.
void DefragIndexes(Connection& connection, int thresholdPercent);

// Free pages in percent of all pages of the main database file.
double FreePagePercent(Connection& connection);

} // namespace kestrum
