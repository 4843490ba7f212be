/*
 * Computes a quote's or payment's local-currency amount while its row is saved, reading the local
 * currency and API key from CONFIG and converting through a CurrencyConverter. The connection
 * overload gathers the settings and the date, and the next overload picks the row kind. The core
 * overload applies the rules in a fixed order: it first decides whether AMOUNT_LOCAL needs
 * touching at all, and only then whether a conversion can be made. When no conversion can be made
 * it clears the figure and reports why.
 */
#include "currency/LocalAmount.h"

#include <cmath>

#include "common/Errors.h"
#include "currency/Money.h"
#include "currency/ValsoraConverter.h"
#include "db/ConnHelper.h"

namespace kestrum {

namespace {

const QString kAmount = QStringLiteral("AMOUNT");
const QString kCurrency = QStringLiteral("CURRENCY");
const QString kAmountLocal = QStringLiteral("AMOUNT_LOCAL");
const QString kAmountVerified = QStringLiteral("AMOUNT_VERIFIED");
const QString kIsFree = QStringLiteral("IS_FREE");

// Reads one CONFIG value by a name quoted through SqlQuote; a NULL result reads as empty text.
QString configValue(Connection& connection, const QString& name)
{
    const QVariant value =
        GetScalar(connection, QStringLiteral("select VALUE from CONFIG where NAME = ") + SqlQuote(name) + u';');
    return value.isNull() ? QString() : value.toString();
}

// "NULL counts as 0" in the comparisons with the value before the edit.
double moneyOrZero(const QVariant& value)
{
    return value.isNull() ? 0.0 : value.toDouble();
}

QString textOf(const QVariant& value)
{
    return value.isNull() ? QString() : value.toString();
}

} // namespace

CurrencySettings ReadCurrencySettings(Connection& connection)
{
    CurrencySettings settings;
    settings.localCurrency = configValue(connection, QStringLiteral("LOCAL_CURRENCY"));
    settings.apiKey = configValue(connection, QStringLiteral("CURRENCY_LAYER_API_KEY"));
    return settings;
}

AmountRowKind AmountRowKindOf(const EditableRow& row)
{
    // This field is checked first, so a row having both fields counts as a payment.
    if (row.hasField(kAmountVerified))
        return AmountRowKind::Payment;
    if (row.hasField(kIsFree))
        return AmountRowKind::Quote;
    throw Error(QStringLiteral("The local amount can only be computed for quotes and payments."));
}

bool LocalAmountCleared(LocalAmountResult result)
{
    switch (result) {
    case LocalAmountResult::Unchanged:
    case LocalAmountResult::Set:
        return false;
    case LocalAmountResult::ClearedNoLocalCurrency:
    case LocalAmountResult::ClearedNoApiKey:
    case LocalAmountResult::ClearedKeyRefused:
    case LocalAmountResult::ClearedNotConverted:
        break;
    }
    // A value outside the listed enumerators also falls through to true.
    return true;
}

LocalAmountResult UpdateLocalAmount(EditableRow& row, AmountRowKind kind, double date,
                                    const CurrencySettings& settings, CurrencyConverter& converter)
{
    const bool payment = kind == AmountRowKind::Payment;
    const QString& local = settings.localCurrency;

    // This runs before the early returns, so even a row without an amount leaves with
    // AMOUNT_VERIFIED false rather than NULL.
    if (payment && row.value(kAmountVerified).isNull())
        row.setValue(kAmountVerified, false);

    const QVariant amount = row.value(kAmount);
    if (amount.isNull()) {
        row.setValue(kAmountLocal, QVariant());
        return LocalAmountResult::Set;
    }
    if (!payment && row.value(kIsFree).toBool()) {
        row.setValue(kAmountLocal, 0.0);
        return LocalAmountResult::Set;
    }

    const QString currency = textOf(row.value(kCurrency));
    // NULL before the edit counts as 0, and currencies compare case-insensitively. A new row with
    // AMOUNT 100 had 0 before, so it has changed; editing "usd" to "USD" with the same amount has
    // not.
    bool changed = amount.toDouble() != moneyOrZero(row.valueBeforeEdit(kAmount)) ||
                   currency.compare(textOf(row.valueBeforeEdit(kCurrency)), Qt::CaseInsensitive) != 0;
    // A verified payment keeps its local amount whatever is edited.
    if (payment && row.value(kAmountVerified).toBool())
        changed = false;
    if (!changed)
        return LocalAmountResult::Unchanged;

    // The local currency needs no converter: the amount is only rounded to four decimals, and a
    // payment's figure becomes unverified again.
    if (currency.compare(local, Qt::CaseInsensitive) == 0) {
        row.setValue(kAmountLocal, RoundMoney(amount.toDouble()));
        if (payment)
            row.setValue(kAmountVerified, false);
        return LocalAmountResult::Set;
    }

    // Compares with the value before the edit, NULL as 0: moving AMOUNT_LOCAL from 12.5 to 13
    // counts as typed, and the figure is kept as it stands.
    const bool localAmountTyped =
        moneyOrZero(row.value(kAmountLocal)) != moneyOrZero(row.valueBeforeEdit(kAmountLocal));
    if (localAmountTyped)
        return LocalAmountResult::Unchanged;

    // From here on the local amount of the former amount or currency would be
    // a false figure; a row that cannot get a new one gets none.
    const auto clear = [&row](LocalAmountResult why) {
        row.setValue(kAmountLocal, QVariant());
        return why;
    };
    // These checks all run before any converter call, so a missing setting or a bad code never
    // reaches the library.
    if (local.size() != 3)
        return clear(LocalAmountResult::ClearedNoLocalCurrency);
    if (currency.size() != 3)
        return clear(LocalAmountResult::ClearedNotConverted);
    const QString key = settings.apiKey.trimmed();
    if (key.isEmpty())
        return clear(LocalAmountResult::ClearedNoApiKey);
    if (converter.writeApiKey(key) < 0)
        return clear(LocalAmountResult::ClearedKeyRefused);
    const QString to = local.toUpper();
    double result = 0;
    // The rate at the row's date is tried first; if that fails, the latest rate is tried, with 0.0
    // passed as the date for none.
    int status = converter.convert(amount.toDouble(), currency, to, kConvertAtDate, date, result);
    if (status < 0)
        status = converter.convert(amount.toDouble(), currency, to, kConvertLatest, 0.0, result);
    // A non-finite amount would only fail the save on the column's CHECK.
    if (status < 0 || !std::isfinite(result))
        return clear(LocalAmountResult::ClearedNotConverted);
    row.setValue(kAmountLocal, RoundMoney(result));
    if (payment)
        row.setValue(kAmountVerified, false);
    return LocalAmountResult::Set;
}

LocalAmountResult UpdateLocalAmount(EditableRow& row, double date, const CurrencySettings& settings,
                                    CurrencyConverter& converter)
{
    return UpdateLocalAmount(row, AmountRowKindOf(row), date, settings, converter);
}

// Each call makes a fresh converter, and the core overload writes the API key to it before
// converting.
LocalAmountResult UpdateLocalAmount(Connection& connection, EditableRow& row, const QDateTime& date)
{
    ValsoraConverter converter;
    return UpdateLocalAmount(row, DateTimeToSerial(date), ReadCurrencySettings(connection), converter);
}

} // namespace kestrum
