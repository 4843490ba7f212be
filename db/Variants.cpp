/*
 * Turns the QVariant values of query results into text, whole numbers and doubles. An invalid or
 * null variant becomes the empty text, 0 or 0.0 before any conversion is tried. A value that
 * cannot be read as a number raises Error naming the value and the target type.
 */
#include "db/Variants.h"

#include <cmath>

#include "common/Errors.h"

namespace kestrum {

namespace {

bool isNullish(const QVariant& value)
{
    return !value.isValid() || value.isNull();
}

[[noreturn]] void notConvertible(const QVariant& value, const char* target)
{
    throw Error(QStringLiteral("Could not convert '%1' into type %2")
                    .arg(value.toString(), QLatin1String(target)));
}

} // namespace

QString VariantToStr(const QVariant& value)
{
    if (isNullish(value))
        return {};
    // Doubles are written with 15 significant digits in the 'g' form, so 0.1 gives "0.1" and 1e20
    // gives "1e+20".
    if (value.typeId() == QMetaType::Double)
        return QString::number(value.toDouble(), 'g', 15);
    return value.toString();
}

qint64 VariantAsInteger(const QVariant& value)
{
    if (isNullish(value))
        return 0;
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // The bound keeps llround within the 64-bit range, which ends near 9.22e18; NaN and
        // infinity are refused as well.
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
            notConvertible(value, "Integer");
        return std::llround(d);
    }
    default:
        break;
    }
    // Any other type goes through its text: " 42 " is read as a whole number, and "2.5" falls
    // through to the double path, where llround rounds it away from zero to 3.
    const QString text = value.toString().trimmed();
    bool ok = false;
    const qint64 whole = text.toLongLong(&ok);
    if (ok)
        return whole;
    const double d = text.toDouble(&ok);
    if (!ok || !std::isfinite(d) || std::fabs(d) >= 9.2e18)
        notConvertible(value, "Integer");
    return std::llround(d);
}

double VariantAsFloat(const QVariant& value)
{
    if (isNullish(value))
        return 0.0;
    bool ok = false;
    // Only string values are trimmed; any other type relies on QVariant's own conversion to report
    // success in ok.
    const double d = value.typeId() == QMetaType::QString ? value.toString().trimmed().toDouble(&ok)
                                                          : value.toDouble(&ok);
    if (!ok)
        notConvertible(value, "Double");
    return d;
}

} // namespace kestrum
