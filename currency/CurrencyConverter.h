#pragma once

#include <QString>

namespace kestrum {

// The two calls of the converter library that the local-amount rule makes.
// Statuses follow the library: negative means failure.
class CurrencyConverter {
public:
    virtual ~CurrencyConverter() = default;
    virtual int writeApiKey(const QString& key) = 0;
    // date: days since 30 December 1899, 0.0 for none.
    virtual int convert(double amount, const QString& from, const QString& to, int flags, double date,
                        double& result) = 0;
};

// Flags the rule passes: the rate at the row's date, then the latest rate.
constexpr int kConvertAtDate = 3;
constexpr int kConvertLatest = 2;

} // namespace kestrum
