#pragma once

#include <QDateTime>

namespace kestrum {

// Money columns hold at most four decimals (a CHECK compares the value with
// SQLite's round(x, 4)). Rounding through the same decimal text makes the two
// agree to the last bit.
double RoundMoney(double value);

// Days since 30 December 1899, the fraction being the time of day; the date
// form of the converter library. The wall-clock time is taken as it stands.
double DateTimeToSerial(const QDateTime& dateTime);

} // namespace kestrum
