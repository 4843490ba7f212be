#pragma once

#include <QString>

namespace kestrum {

class Connection;

// The first, all-SQL forms of the computed views, frozen in
// tests/views/reference as temporary views temp.ref_<TABLE>, and the
// comparison of the program's views with them: the same rows, columns, value
// types and values, for the whole view and for the reads the windows make
// (by mandator, by artist, by commission).

// Creates the reference views on this connection (temporary: they vanish
// with it).
void installReferenceViews(Connection& connection);

// Compares every view of the schema with its reference; each difference is
// a test failure naming the view, the read and the row. Installs the
// references first when they are missing. Returns the number of differences.
int expectViewsMatchReference(Connection& connection, const QString& label = QString());

} // namespace kestrum
