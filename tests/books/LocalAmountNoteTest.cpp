/*
 * Checks, for each LocalAmountResult, the note LocalAmountNote builds from a result and two
 * currency codes. The note is empty when the local amount was kept or set, and otherwise gives the
 * reason it was cleared: the missing setting, the refused key or the failed rate lookup. The
 * second check ties the note's emptiness to LocalAmountCleared, so the two functions must agree on
 * which results count as cleared.
 */
#include <gtest/gtest.h>

#include "books/LocalAmountNote.h"

using namespace kestrum;

TEST(LocalAmountNote, SaysWhyOnlyWhenNoFigureWasFound)
{
    struct Case {
        LocalAmountResult result;
        QString note;
    };
    const Case cases[] = {
        {LocalAmountResult::Unchanged, QString()},
        {LocalAmountResult::Set, QString()},
        {LocalAmountResult::ClearedNoLocalCurrency,
         QStringLiteral("Saved without a local amount: no local currency is set (LOCAL_CURRENCY in the settings).")},
        {LocalAmountResult::ClearedNoApiKey,
         QStringLiteral("Saved without a local amount: no CurrencyLayer key is set to convert USD "
                        "(CURRENCY_LAYER_API_KEY in the settings).")},
        {LocalAmountResult::ClearedKeyRefused,
         QStringLiteral("Saved without a local amount: the currency converter refused the CurrencyLayer key.")},
        {LocalAmountResult::ClearedNotConverted,
         QStringLiteral("Saved without a local amount: no exchange rate from USD to EUR could be found.")},
    };
    for (const Case& c : cases) {
        // The ClearedNoApiKey note takes USD from the second argument, and the ClearedNotConverted
        // note takes both codes, so swapping the arguments would change those expected texts.
        EXPECT_EQ(LocalAmountNote(c.result, QStringLiteral("USD"), QStringLiteral("EUR")), c.note);
        EXPECT_EQ(LocalAmountNote(c.result, QStringLiteral("USD"), QStringLiteral("EUR")).isEmpty(),
                  !LocalAmountCleared(c.result));
    }
}
