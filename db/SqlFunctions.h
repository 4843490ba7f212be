#pragma once

#include <string>

#include <QString>

struct sqlite3;

namespace kestrum {

// Registers the T-SQL style functions that the views, the windows and the
// plug-ins use on one connection (newid, getdate, len, format_n2, ...).
void registerSqlFunctions(sqlite3* db);

// A new time-ordered ID text: milliseconds since 1970 in the leading 12 hex
// digits, a per-process sequence, then random digits, so a later ID sorts later.
QString newSequentialIdText();

// Amount texts of the views: "1,234.50" (grouped) and "1234.50" (plain).
QString formatAmountN2(double value);
QString formatAmountPlain(double value);
// The same texts appended to a byte string (grouped: the N2 form).
void appendAmountText(std::string& out, double value, bool grouped);

} // namespace kestrum
