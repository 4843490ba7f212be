#pragma once

#include "currency/CurrencyConverter.h"

namespace kestrum {

// The converter through libvalsora.so, which the program links.
class ValsoraConverter : public CurrencyConverter {
public:
    int writeApiKey(const QString& key) override;
    int convert(double amount, const QString& from, const QString& to, int flags, double date,
                double& result) override;
};

} // namespace kestrum
