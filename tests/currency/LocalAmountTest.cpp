// The local-amount rule over a table of cases, with a converter that records
// its calls and answers as each case scripts it.

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "FakeRow.h"
#include "common/Errors.h"
#include "currency/LocalAmount.h"

namespace kestrum::test {
namespace {

// Event date handed to UpdateLocalAmount; every expected dated convert call embeds it, so it also
// shows that the row's date reaches the converter.
constexpr double kDate = 45352.5; // 2024-03-01 12:00

// Per-case answers of the fake converter: a status of zero or more succeeds, a negative one fails.
// The defaults accept the key but fail both lookups, which is why kBothFail is just Script{}.
struct Script {
    int keyStatus = 0;
    int atDateStatus = -3;
    double atDateResult = 0;
    int latestStatus = -3;
    double latestResult = 0;
};

// Appends one string per call to calls, in call order, so a case can compare the exact sequence of
// key writes and conversions with expectedCalls.
class RecordingConverter : public CurrencyConverter {
public:
    explicit RecordingConverter(Script script) : m_script(script) {}

    int writeApiKey(const QString& key) override
    {
        calls << QStringLiteral("key:") + key;
        return m_script.keyStatus;
    }
    // Picks the dated or the latest script by comparing flags with kConvertAtDate; any other flags
    // value takes the latest branch.
    int convert(double amount, const QString& from, const QString& to, int flags, double date, double& result) override
    {
        // Same format as call() below, so the expected strings must reproduce QString::arg's
        // number formatting exactly, e.g. "120" and kDate's text.
        calls << QStringLiteral("convert:%1:%2:%3:%4:%5").arg(amount).arg(from, to).arg(flags).arg(date);
        const bool atDate = flags == kConvertAtDate;
        const int status = atDate ? m_script.atDateStatus : m_script.latestStatus;
        // The result is written only on success, so a failing call leaves the caller's variable
        // untouched.
        if (status >= 0)
            result = atDate ? m_script.atDateResult : m_script.latestResult;
        return status;
    }

    QStringList calls;

private:
    Script m_script;
};

const QString kAmountLocal = QStringLiteral("AMOUNT_LOCAL");
const QString kVerified = QStringLiteral("AMOUNT_VERIFIED");

// A saved EUR payment whose local amount of 108.5 is not yet verified; cases edit one field of it
// to see whether the rule reconverts.
QVariantMap storedPayment()
{
    return {{QStringLiteral("AMOUNT"), 100.0},
            {QStringLiteral("CURRENCY"), QStringLiteral("EUR")},
            {kAmountLocal, 108.5},
            {kVerified, false},
            {QStringLiteral("ANNOTATION"), QStringLiteral("first")}};
}

// The saved, non-free quote counterpart of storedPayment().
QVariantMap storedQuote()
{
    return {{QStringLiteral("AMOUNT"), 100.0},
            {QStringLiteral("CURRENCY"), QStringLiteral("EUR")},
            {kAmountLocal, 108.5},
            {QStringLiteral("IS_FREE"), false}};
}

// Overlays edits on a copy of row, with the edit winning on a shared key, so with(before, edits)
// is the row as it stands after the user's changes.
QVariantMap with(QVariantMap row, const QVariantMap& edits)
{
    for (auto it = edits.begin(); it != edits.end(); ++it)
        row[it.key()] = it.value();
    return row;
}

// An empty expectedCalls means the converter must not be touched at all, not even for the key.
// expectedResult is compared as an int in the test body.
struct Case {
    const char* name;
    AmountRowKind kind;
    QVariantMap before; // empty: a new row
    QVariantMap edits;
    QString localCurrency;
    Script script;
    QVariant expectedLocal; // null: AMOUNT_LOCAL is NULL afterwards
    QVariant expectedVerified; // payments only
    QStringList expectedCalls;
    LocalAmountResult expectedResult;
};

// gtest uses this overload to print a failing case by its name rather than as raw bytes.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// Padded key; kKeyCall shows that the rule trims it before writeApiKey.
const QString kKey = QStringLiteral("  the-key ");
const QString kKeyCall = QStringLiteral("key:the-key");

// Builds the string RecordingConverter::convert records for these arguments, so expected calls can
// be written as plain values.
QString call(double amount, const char* from, const char* to, int flags, double date)
{
    return QStringLiteral("convert:%1:%2:%3:%4:%5")
        .arg(amount)
        .arg(QString::fromLatin1(from), QString::fromLatin1(to))
        .arg(flags)
        .arg(date);
}

// A new payment; local defaults to a null QVariant, meaning no typed local amount.
QVariantMap newPayment(double amount, const char* currency, QVariant local = {})
{
    return {{QStringLiteral("AMOUNT"), amount}, {QStringLiteral("CURRENCY"), QString::fromLatin1(currency)}, {kAmountLocal, local}};
}

// Amount is a QVariant so that a null amount can be fed in.
QVariantMap newQuote(QVariant amount, const char* currency, bool free)
{
    return {{QStringLiteral("AMOUNT"), amount},
            {QStringLiteral("CURRENCY"), QString::fromLatin1(currency)},
            {QStringLiteral("IS_FREE"), free}};
}

// Dated lookup answers 108.123456 and the rule stores it as 108.1235, rounded to four decimals.
// kFallsBack fails the dated lookup and answers 109.87 from the latest rates.
const Script kConverts{0, 0, 108.123456, -3, 0};
const Script kFallsBack{0, -3, 0, 0, 109.87};
const Script kBothFail{};
// Short names to keep each table row on few lines.
const auto P = AmountRowKind::Payment;
const auto Q = AmountRowKind::Quote;
const QString USD = QStringLiteral("USD");
using R = LocalAmountResult;

// Notable contrasts in the table. A currency equal to the local one copies AMOUNT and calls
// nothing, even over a typed AMOUNT_LOCAL of 5.0. A typed local amount on a foreign payment wins
// over conversion. A local currency that is empty, two letters ("US") or four letters ("EURO")
// clears the value. Edits that touch neither amount, currency nor IS_FREE keep the stored value. A
// verified payment keeps its value whatever changes.
std::vector<Case> cases()
{
    // A currency that differs only in letter case counts as unchanged: a stored "usd" edited to
    // "USD" with local EUR gives Unchanged and no calls. A NaN from a successful dated lookup is
    // treated like a failed conversion. The fallback to latest rates is not tried after it.
    return {
        {"NewPaymentInLocalCurrencyIsCopiedNotConverted", P, {}, newPayment(250.5, "USD", 5.0), USD, kConverts,
         250.5, false, {}, R::Set},
        {"LocalCurrencyComparesWithoutCase", P, {}, newPayment(250.5, "USD"), QStringLiteral("usd"), kConverts,
         250.5, false, {}, R::Set},
        {"ForeignPaymentKeepsTypedLocalAmount", P, {}, newPayment(100, "EUR", 95.0), USD, kConverts, 95.0, false, {},
         R::Unchanged},
        {"EmptyLocalCurrencyDoesNothing", P, {}, newPayment(100, "EUR"), QString(), kConverts, {}, false, {},
         R::ClearedNoLocalCurrency},
        {"TwoLetterLocalCurrencyDoesNothing", P, {}, newPayment(100, "EUR"), QStringLiteral("US"), kConverts, {},
         false, {}, R::ClearedNoLocalCurrency},
        {"TwoLetterLocalCurrencyDoesNotCopyEither", P, {}, newPayment(100, "USD"), QStringLiteral("US"), kConverts,
         {}, false, {}, R::ClearedNoLocalCurrency},
        {"EditingOnlyLocalAmountDoesNothing", P, storedPayment(), {{kAmountLocal, 110.0}}, USD, kConverts, 110.0,
         false, {}, R::Unchanged},
        {"EditingOnlyAnnotationDoesNothing", P, storedPayment(), {{QStringLiteral("ANNOTATION"), QStringLiteral("x")}},
         USD, kConverts, 108.5, false, {}, R::Unchanged},
        {"CurrencyCaseOnlyIsNoChange", P, with(storedPayment(), {{QStringLiteral("CURRENCY"), QStringLiteral("usd")}}),
         {{QStringLiteral("CURRENCY"), USD}}, QStringLiteral("EUR"), kConverts, 108.5, false, {}, R::Unchanged},
        {"NullVerifiedBecomesFalse", P, with(storedPayment(), {{kVerified, QVariant()}}),
         {{QStringLiteral("ANNOTATION"), QStringLiteral("x")}}, USD, kConverts, 108.5, false, {}, R::Unchanged},
        {"VerifiedPaymentKeepsLocalAmount", P, with(storedPayment(), {{kVerified, true}}),
         {{QStringLiteral("AMOUNT"), 200.0}}, USD, kConverts, 108.5, true, {}, R::Unchanged},
        {"VerifiedPaymentInLocalCurrencyIsNotCopied", P, with(storedPayment(), {{kVerified, true}}),
         {{QStringLiteral("CURRENCY"), USD}}, USD, kConverts, 108.5, true, {}, R::Unchanged},
        {"NullAmountGivesNullLocal", P, storedPayment(), {{QStringLiteral("AMOUNT"), QVariant()}}, USD, kConverts, {},
         false, {}, R::Set},
        {"NewPaymentConvertedAtItsDate", P, {}, newPayment(100, "EUR"), USD, kConverts, 108.1235, false,
         {kKeyCall, call(100, "EUR", "USD", 3, kDate)}, R::Set},
        {"ChangedAmountConvertedAndUnverified", P, storedPayment(), {{QStringLiteral("AMOUNT"), 120.0}}, USD,
         kConverts, 108.1235, false, {kKeyCall, call(120, "EUR", "USD", 3, kDate)}, R::Set},
        {"LocalCurrencyPassedInUpperCase", P, {}, newPayment(100, "EUR"), QStringLiteral("chf"), kConverts, 108.1235,
         false, {kKeyCall, call(100, "EUR", "CHF", 3, kDate)}, R::Set},
        {"FallsBackToLatestRates", P, {}, newPayment(100, "EUR"), USD, kFallsBack, 109.87, false,
         {kKeyCall, call(100, "EUR", "USD", 3, kDate), call(100, "EUR", "USD", 2, 0.0)}, R::Set},
        {"BothFailingClearsTheFormerLocalAmount", P, storedPayment(), {{QStringLiteral("AMOUNT"), 120.0}}, USD,
         kBothFail, {}, false, {kKeyCall, call(120, "EUR", "USD", 3, kDate), call(120, "EUR", "USD", 2, 0.0)},
         R::ClearedNotConverted},
        {"BothFailingOnNewRowLeavesNull", P, {}, newPayment(100, "EUR"), USD, kBothFail, {}, false,
         {kKeyCall, call(100, "EUR", "USD", 3, kDate), call(100, "EUR", "USD", 2, 0.0)}, R::ClearedNotConverted},
        {"RefusedKeyClearsTheFormerLocalAmount", P, storedPayment(), {{QStringLiteral("AMOUNT"), 120.0}}, USD,
         Script{-1, 0, 1.0, 0, 1.0}, {}, false, {kKeyCall}, R::ClearedKeyRefused},
        {"NonFiniteResultClearsTheFormerLocalAmount", P, storedPayment(), {{QStringLiteral("AMOUNT"), 120.0}}, USD,
         Script{0, 0, std::numeric_limits<double>::quiet_NaN(), -3, 0}, {}, false,
         {kKeyCall, call(120, "EUR", "USD", 3, kDate)}, R::ClearedNotConverted},
        {"FreeQuoteIsZero", Q, {}, newQuote(300.0, "EUR", true), USD, kConverts, 0.0, {}, {}, R::Set},
        {"QuoteMadeFreeIsZero", Q, storedQuote(), {{QStringLiteral("IS_FREE"), true}}, USD, kConverts, 0.0, {}, {},
         R::Set},
        {"QuoteWithNullAmountIsNull", Q, {}, newQuote(QVariant(), "EUR", false), USD, kConverts, {}, {}, {}, R::Set},
        {"QuoteInLocalCurrencyIsCopied", Q, {}, newQuote(42.25, "USD", false), USD, kConverts, 42.25, {}, {}, R::Set},
        {"QuoteConvertedAtEventDate", Q, storedQuote(), {{QStringLiteral("CURRENCY"), QStringLiteral("GBP")}}, USD,
         kConverts, 108.1235, {}, {kKeyCall, call(100, "GBP", "USD", 3, kDate)}, R::Set},
        {"QuoteFallsBackToLatest", Q, {}, newQuote(100.0, "EUR", false), USD, kFallsBack, 109.87, {},
         {kKeyCall, call(100, "EUR", "USD", 3, kDate), call(100, "EUR", "USD", 2, 0.0)}, R::Set},
        // A changed amount or currency that gets no new local amount loses the
        // former one: 100 JPY must not show the 100 of the former 100 USD.
        {"QuoteInAnotherCurrencyWithoutRateClearsTheFormerLocalAmount", Q,
         with(storedQuote(), {{QStringLiteral("CURRENCY"), USD}, {kAmountLocal, 100.0}}),
         {{QStringLiteral("CURRENCY"), QStringLiteral("JPY")}}, USD, kBothFail, {}, {},
         {kKeyCall, call(100, "JPY", "USD", 3, kDate), call(100, "JPY", "USD", 2, 0.0)}, R::ClearedNotConverted},
        {"QuoteWithRefusedKeyClearsTheFormerLocalAmount", Q, storedQuote(), {{QStringLiteral("AMOUNT"), 90.0}}, USD,
         Script{-1, 0, 1.0, 0, 1.0}, {}, {}, {kKeyCall}, R::ClearedKeyRefused},
        {"EmptyLocalCurrencyClearsTheFormerLocalAmount", P, storedPayment(), {{QStringLiteral("AMOUNT"), 120.0}},
         QString(), kConverts, {}, false, {}, R::ClearedNoLocalCurrency},
        {"QuoteWithoutLocalCurrencyClearsTheFormerLocalAmount", Q, storedQuote(),
         {{QStringLiteral("CURRENCY"), QStringLiteral("GBP")}}, QStringLiteral("EURO"), kConverts, {}, {}, {},
         R::ClearedNoLocalCurrency},
        {"TypedLocalAmountSurvivesAMissingRate", P, storedPayment(),
         {{QStringLiteral("AMOUNT"), 120.0}, {kAmountLocal, 130.0}}, USD, kBothFail, 130.0, false, {}, R::Unchanged},
    };
}

// Failure text for a value, printing NULL so a null is not mistaken for empty text.
std::string describe(const QVariant& value)
{
    return value.isNull() ? std::string("NULL") : value.toString().toStdString();
}

class LocalAmountRuleTest : public ::testing::TestWithParam<Case> {};

// Builds a FakeRow from the stored and the edited values and runs the rule once. It then checks
// the result, the cleared flag, AMOUNT_LOCAL, AMOUNT_VERIFIED for payments, and the converter
// calls.
TEST_P(LocalAmountRuleTest, SetsOrKeepsTheLocalAmount)
{
    const Case& c = GetParam();
    const bool payment = c.kind == AmountRowKind::Payment;
    const QVariantMap current = with(c.before, c.edits);
    // The field list decides the row's kind (see KindFollowsTheRowsFields), so it must agree with
    // the case's kind.
    FakeRow row(payment ? paymentFields() : quoteFields(), c.before, current);
    RecordingConverter converter(c.script);

    const LocalAmountResult result =
        UpdateLocalAmount(row, kDate, CurrencySettings{c.localCurrency, kKey}, converter);

    EXPECT_EQ(int(result), int(c.expectedResult));
    // LocalAmountCleared must be true for exactly the Cleared* results, i.e. everything but
    // Unchanged and Set; every case checks this split.
    EXPECT_EQ(LocalAmountCleared(result), c.expectedResult != R::Unchanged && c.expectedResult != R::Set);
    const QVariant local = row.value(kAmountLocal);
    EXPECT_EQ(local.isNull(), c.expectedLocal.isNull()) << describe(local);
    if (!c.expectedLocal.isNull()) {
        // Exact double comparison: the rounded 108.123456 must come out as the same double as the
        // literal 108.1235.
        EXPECT_EQ(local.toDouble(), c.expectedLocal.toDouble());
    }
    if (payment) {
        const QVariant verified = row.value(kVerified);
        // Every payment case must leave AMOUNT_VERIFIED non-null, including
        // NullVerifiedBecomesFalse, whose stored value was null.
        EXPECT_FALSE(verified.isNull());
        EXPECT_EQ(verified.toBool(), c.expectedVerified.toBool());
    }
    // The joined calls in the message show the actual sequence when it differs.
    EXPECT_EQ(converter.calls, c.expectedCalls) << converter.calls.join(u' ').toStdString();
}

// Each test is named from Case::name, so names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(Cases, LocalAmountRuleTest, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A whitespace-only key counts as no key and gives ClearedNoApiKey without even writeApiKey. A
// refused key is different: it is written and recorded, then gives ClearedKeyRefused.
TEST(LocalAmountTest, BlankKeyCallsNothing)
{
    FakeRow row(paymentFields(), {}, newPayment(100, "EUR"));
    RecordingConverter converter(kConverts);
    EXPECT_EQ(UpdateLocalAmount(row, kDate, CurrencySettings{USD, QStringLiteral(" \t ")}, converter),
              R::ClearedNoApiKey);
    EXPECT_TRUE(converter.calls.isEmpty());
    EXPECT_TRUE(row.value(kAmountLocal).isNull());
}

// Without a key a changed payment or quote cannot keep the local amount of
// what it was before.
TEST(LocalAmountTest, WithoutKeyAChangedRowLosesItsFormerLocalAmount)
{
    // Runs the same check for both kinds; streaming payment labels which kind failed.
    for (const bool payment : {true, false}) {
        const QVariantMap before = payment ? storedPayment() : storedQuote();
        FakeRow row(payment ? paymentFields() : quoteFields(), before,
                    with(before, {{QStringLiteral("CURRENCY"), QStringLiteral("JPY")}}));
        RecordingConverter converter(kConverts);
        EXPECT_EQ(UpdateLocalAmount(row, kDate, CurrencySettings{USD, QString()}, converter), R::ClearedNoApiKey)
            << payment;
        EXPECT_TRUE(row.value(kAmountLocal).isNull()) << payment;
        EXPECT_TRUE(converter.calls.isEmpty());
    }
}

TEST(LocalAmountTest, KindFollowsTheRowsFields)
{
    EXPECT_EQ(AmountRowKindOf(FakeRow(paymentFields(), {}, {})), AmountRowKind::Payment);
    EXPECT_EQ(AmountRowKindOf(FakeRow(quoteFields(), {}, {})), AmountRowKind::Quote);
    // Fields of neither kind: UpdateLocalAmount throws Error instead of picking a kind.
    FakeRow neither({QStringLiteral("AMOUNT"), QStringLiteral("CURRENCY"), kAmountLocal}, {}, newPayment(1, "EUR"));
    RecordingConverter converter(kConverts);
    EXPECT_THROW(UpdateLocalAmount(neither, kDate, CurrencySettings{USD, kKey}, converter), Error);
}

} // namespace
} // namespace kestrum::test
