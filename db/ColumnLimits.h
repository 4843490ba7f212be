#pragma once

#include <QMap>
#include <QString>

namespace kestrum {

class Connection;

// The most characters each text column of a table may hold, read from the
// table's "CHECK (length(COL) <= n)" constraints in the schema. Keys are the
// column names in upper case; a column without such a check is absent. An
// unknown table gives an empty map.
QMap<QString, int> TextLengthLimits(Connection& connection, const QString& table);

} // namespace kestrum
