#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

namespace kestrum {

// Escapes text for a LIKE pattern: "'" is doubled, and '%', '_', '[' and the
// escape character itself get the escape character in front. The escape
// character must not be '%', '_', '[' or '\''.
QString SqlLikeEscape(const QString& text, QChar escapeChar);

// Splits like a delimited list: runs of characters 1..32 separate items; an
// item starting with '"' runs to the matching quote, may hold blanks, and ""
// inside stands for one quote. With a delimiter other than blank, only the
// delimiter (and for non-strict splitting also blanks) separates items.
QStringList SplitDelimited(const QString& text, QChar delimiter, bool strict);

// Turns the search box's text into a condition over the "|"-separated field
// list: fragments are ANDed, fields ORed, "^" anchors at the start and "$"
// at the end, matching ignores case. Blank text gives "1=1", no fields "1=0".
QString SearchTextToSqlFilter(const QString& searchText, const QString& fieldList);

QString AscDesc(bool ascending); // "asc" or "desc"

} // namespace kestrum
