/*
 * Turns the result of the local-amount rule into a status-line sentence. Each reason gets its own
 * text, filled with the row's currency and the local currency where the reason involves them.
 */
#include "books/LocalAmountNote.h"

namespace kestrum {

QString LocalAmountNote(LocalAmountResult result, const QString& currency, const QString& localCurrency)
{
    const QString saved = QStringLiteral("Saved without a local amount: ");
    switch (result) {
    // Both results leave a figure or the row as it was, so nothing needs to be said.
    case LocalAmountResult::Unchanged:
    case LocalAmountResult::Set:
        return {};
    case LocalAmountResult::ClearedNoLocalCurrency:
        return saved + QStringLiteral("no local currency is set (LOCAL_CURRENCY in the settings).");
    case LocalAmountResult::ClearedNoApiKey:
        return saved + QStringLiteral("no CurrencyLayer key is set to convert %1 (CURRENCY_LAYER_API_KEY in the "
                                      "settings).")
                           .arg(currency);
    case LocalAmountResult::ClearedKeyRefused:
        return saved + QStringLiteral("the currency converter refused the CurrencyLayer key.");
    case LocalAmountResult::ClearedNotConverted:
        return saved + QStringLiteral("no exchange rate from %1 to %2 could be found.").arg(currency, localCurrency);
    }
    // Reached only for a value outside the listed enumerators; it yields no note.
    return {};
}

} // namespace kestrum
