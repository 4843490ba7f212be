#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

#include "common/DelimitedText.h"

namespace kestrum {

// Escapes text for a LIKE pattern: "'" is doubled, and '%', '_', '[' and the
// escape character itself get the escape character in front. The escape
// character must not be '%', '_', '[' or '\''.
QString SqlLikeEscape(const QString& text, QChar escapeChar);

// Turns the search box's text into a condition over the "|"-separated field
// list: fragments are ANDed, fields ORed, "^" anchors at the start and "$"
// at the end, matching ignores case. Blank text gives "1=1", no fields "1=0".
QString SearchTextToSqlFilter(const QString& searchText, const QString& fieldList);

QString AscDesc(bool ascending); // "asc" or "desc"

} // namespace kestrum
