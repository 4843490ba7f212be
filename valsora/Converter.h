#pragma once

#include <optional>

#include <QDate>
#include <QString>

#include "valsora/Settings.h"

namespace kestrum::valsora {

struct ConversionRequest {
    double amount = 0;
    QString from;
    QString to;
    std::optional<QDate> day; // none: the latest rates
    bool online = true;       // false: answer from the cache only
};

struct Conversion {
    int status = 0; // a ValsoraStatus
    double value = 0;
    double rate = 0;
    QString message; // for diagnostics; never contains the key
};

// Converts through the rates of one day, fetched once per day and kind and
// kept in the cache. Rates are relative to the service's source currency
// (USD on the free plan), so a pair of two other currencies goes through it.
// Equal currencies need no rates and so no network.
Conversion convert(const Settings& settings, const QString& apiKey, const ConversionRequest& request);

// Today in UTC, the calendar the service keeps its days in. A date on or after
// today has no closed historical table yet and is served from the latest rates.
QDate todayUtc();

// Days since 30 December 1899 (fraction = time of day) to a calendar day;
// none for 0, negative, non-finite or out-of-range values.
std::optional<QDate> dayFromSerial(double serial);

} // namespace kestrum::valsora
