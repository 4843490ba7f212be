#pragma once

#include <QString>

#include "currency/LocalAmount.h"

namespace kestrum {

// What a window's status line says after a quote or payment was saved
// without a local amount, with the reason the rule gave; empty for every
// result that left a figure (or left the row as it was). `currency` is the
// row's currency, `localCurrency` the setting LOCAL_CURRENCY.
QString LocalAmountNote(LocalAmountResult result, const QString& currency, const QString& localCurrency);

} // namespace kestrum
