/*
 * Rounds money to the columns' four decimals and converts date-times to the converter's day
 * numbers.
 */
#include "currency/Money.h"

#include <cmath>

#include <QString>

namespace kestrum {

double RoundMoney(double value)
{
    if (!std::isfinite(value))
        return value;
    return QString::number(value, 'f', 4).toDouble();
}

double DateTimeToSerial(const QDateTime& dateTime)
{
    if (!dateTime.isValid())
        return 0.0;
    static const QDate epoch(1899, 12, 30);
    // For example, 31 December 1899 at 12:00 gives 1 + 0.5 = 1.5.
    const double days = double(epoch.daysTo(dateTime.date()));
    const double fraction = double(dateTime.time().msecsSinceStartOfDay()) / 86400000.0;
    return days + fraction;
}

} // namespace kestrum
