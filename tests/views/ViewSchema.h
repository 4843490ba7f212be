#pragma once

#include <QString>

namespace kestrum {

class Connection;

// Creates a database file and installs the schema with the program's own
// installer; the connection is left connected to it.
void createViewDatabase(Connection& connection, const QString& file);

// Re-creates the twelve views from the compiled-in scripts, in the
// installer's order, so that a benchmark file made earlier runs the views of
// this build.
void createViews(Connection& connection);

} // namespace kestrum
