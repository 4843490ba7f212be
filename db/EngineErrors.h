#pragma once

#include <QString>

struct sqlite3;

namespace kestrum {

// The message a user reads for a failure of the database engine: the engine's
// own text, except where the program can say what it means for the user (the
// database is in use elsewhere, a file is no database, a text is too long for
// its column).
QString EngineErrorText(sqlite3* db, int rc);

// The message for the engine's "CHECK constraint failed: length(COL) <= n":
// names the column and its size. Empty for any other text.
QString TextLengthFailureText(const QString& engineMessage);

} // namespace kestrum
