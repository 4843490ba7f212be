#pragma once

#include <QString>
#include <QVariant>

// Conversions of the values GetScalar returns; NULL is the empty text or 0.
namespace kestrum {

QString VariantToStr(const QVariant& value);
// Raises Error when the value is not a number (text is trimmed first).
qint64 VariantAsInteger(const QVariant& value);
double VariantAsFloat(const QVariant& value);

} // namespace kestrum
