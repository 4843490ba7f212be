#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace kestrum {

// How a column's values are shown, edited and stored. Auto takes the declared
// type of the base table's column (REAL, INTEGER, TEXT).
enum class FieldKind { Auto, Text, Integer, Float, Money, Boolean, Date };

// Kinds drawn right-aligned in a grid.
bool isNumericKind(FieldKind kind);

// The plain text of a value, as CSV lines and searches see it: NULL is empty,
// a float keeps all of its digits, a boolean is "True"/"False".
QString plainText(const QVariant& value, FieldKind kind);

// A value shown with a display format such as "#,##0.00 EUR" (numbers) or
// "dd.mm.yyyy hh:nn" (dates). An empty format gives plainText, except that a
// date at midnight shows without its time.
QString displayText(const QVariant& value, FieldKind kind, const QString& format);

// Date format patterns as plug-ins write them: d dd ddd dddd (day, day
// names), m mm mmm mmmm (month, or minutes right after an hour), yy yyyy,
// h hh, n nn (minutes), s ss, z zzz, am/pm and a/p (12-hour clock), text in
// "..." or '...' as it is; letters compared without regard to case, any other
// character kept.
QString formatDateTime(const QDateTime& when, const QString& pattern);

// Number format patterns: the run of '#', '0', ',' and '.' is the number
// (decimals = the digits after '.', ',' turns on thousands separators); the
// rest is kept as literal text. A NULL value prints as 0.
QString formatNumber(double value, const QString& pattern);

// The value typed by the user, converted to what the column stores. Raises
// Error with a clear message when the text does not fit the kind; an empty
// text gives NULL.
QVariant valueFromText(const QString& text, FieldKind kind);

} // namespace kestrum
