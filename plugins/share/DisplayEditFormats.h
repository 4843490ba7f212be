#pragma once

#include <QList>
#include <QString>

// The DisplayEditFormats text of a statistic: items separated by "||", in
// groups of three (column name, display format, edit format), e.g.
// "AMOUNT_LOCAL||#,##0.00 USD||#,##0.00".
namespace kestrum {

struct DisplayEditFormat {
    QString field;         // as written
    QString displayFormat; // trimmed
    QString editFormat;    // trimmed
    bool operator==(const DisplayEditFormat&) const = default;
};

// Empty items count, so a group may end in an empty edit format; the empty
// text has no items. A count that is not a multiple of three raises
// "Invalid format string".
QList<DisplayEditFormat> ParseDisplayEditFormats(const QString& text);

} // namespace kestrum
