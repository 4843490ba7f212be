#pragma once

#include <QDateTime>
#include <QString>

#include "common/EditableRow.h"
#include "currency/CurrencyConverter.h"

namespace kestrum {

class Connection;

// The two settings the rule needs, as CONFIG holds them (NULL or a missing row
// reads as empty text).
struct CurrencySettings {
    QString localCurrency;
    QString apiKey;
};

CurrencySettings ReadCurrencySettings(Connection& connection);

// Payments carry AMOUNT_VERIFIED, quotes IS_FREE.
enum class AmountRowKind { Quote, Payment };

// Raises Error for a row that has neither field: a save handler wired to the wrong grid.
AmountRowKind AmountRowKindOf(const EditableRow& row);

// What UpdateLocalAmount did to AMOUNT_LOCAL.
enum class LocalAmountResult {
    Unchanged,           // left as it was: no change of amount or currency, a
                         // verified payment, or a local amount the user typed
    Set,                 // written: copied, converted, 0 for a free quote, NULL for no amount
    // Amount or currency changed and no local amount could be computed, so
    // AMOUNT_LOCAL is now NULL rather than the figure of the former amount:
    ClearedNoLocalCurrency, // LOCAL_CURRENCY is not a 3-character code
    ClearedNoApiKey,        // CURRENCY_LAYER_API_KEY is empty
    ClearedKeyRefused,      // the converter refused the key
    ClearedNotConverted,    // both conversions failed
};

// True for the Cleared... results, which the windows that save quotes and
// payments tell the user about.
bool LocalAmountCleared(LocalAmountResult result);

// Fills AMOUNT_LOCAL of a quote or payment row that is being saved. The caller
// has already checked that CURRENCY is three characters and upper-cased it.
// `date` is the row's date in days since 30 December 1899: a payment's own
// DATE, a quote's event DATE. A conversion is tried only when AMOUNT or
// CURRENCY changed in this edit and the user did not type a local amount;
// when none can be made, AMOUNT_LOCAL becomes NULL and the result says why.
LocalAmountResult UpdateLocalAmount(EditableRow& row, AmountRowKind kind, double date,
                                    const CurrencySettings& settings, CurrencyConverter& converter);
LocalAmountResult UpdateLocalAmount(EditableRow& row, double date, const CurrencySettings& settings,
                                    CurrencyConverter& converter);

// What the save handlers call: settings from CONFIG, conversion by libvalsora.
LocalAmountResult UpdateLocalAmount(Connection& connection, EditableRow& row, const QDateTime& date);

} // namespace kestrum
