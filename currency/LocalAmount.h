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

// Fills AMOUNT_LOCAL of a quote or payment row that is being saved. The caller
// has already checked that CURRENCY is three characters and upper-cased it.
// `date` is the row's date in days since 30 December 1899: a payment's own
// DATE, a quote's event DATE. A conversion is tried only when AMOUNT or
// CURRENCY changed in this edit and the user did not type a local amount;
// when the converter fails, AMOUNT_LOCAL stays as it was and nothing is shown.
void UpdateLocalAmount(EditableRow& row, AmountRowKind kind, double date, const CurrencySettings& settings,
                       CurrencyConverter& converter);
void UpdateLocalAmount(EditableRow& row, double date, const CurrencySettings& settings, CurrencyConverter& converter);

// What the save handlers call: settings from CONFIG, conversion by libvalsora.
void UpdateLocalAmount(Connection& connection, EditableRow& row, const QDateTime& date);

} // namespace kestrum
