#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

namespace kestrum {

// Splits like a delimited list: runs of characters 1..32 separate items; an
// item starting with '"' runs to the matching quote, may hold blanks, and ""
// inside stands for one quote. With a delimiter other than blank, only the
// delimiter (and for non-strict splitting also blanks) separates items.
QStringList SplitDelimited(const QString& text, QChar delimiter, bool strict);

} // namespace kestrum
