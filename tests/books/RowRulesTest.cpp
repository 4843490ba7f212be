/*
 * Exercises the save rules on in-memory rows: currency code checking, backup-folder checking, text
 * trimming, the payment save rule that fills the local amount, and the artist event rule. Rows are
 * test::Row objects, which record every field they write. Conversions go to a ScriptedConverter,
 * whose recorded calls show whether the rule converted and with which amount, codes and date. A
 * refusal is checked through the message of the Error the rule throws.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QLocale>
#include <QTemporaryDir>

#include "BookFixture.h"
#include "RuleFixtures.h"
#include "support/TempHome.h"
#include "books/RowRules.h"
#include "common/Errors.h"
#include "currency/CurrencyConverter.h"

using namespace kestrum;
using kestrum::test::Row;
using kestrum::test::ScriptedConverter;

namespace {

// The expected refusal texts, compared word for word with the message of the Error.
const QString kCurrencyMessage =
    QStringLiteral("Invalid currency code. Please enter a valid 3-character code, e.g. USD.");
const QString kEventMessage = QStringLiteral("Invalid event type. Please pick one from the list.");

// Builds a new payment of 10 in the given currency, dated 2024-03-01, with no local amount.
// Provider and annotation are padded with spaces so a test can see whether they were trimmed.
QVariantMap newPayment(const QString& currency, const QVariant& provider = QStringLiteral(" PayPal "),
                       const QVariant& annotation = QStringLiteral(" thanks "))
{
    return {{QStringLiteral("ID"), QStringLiteral("{1}")},
            {QStringLiteral("DATE"), QStringLiteral("2024-03-01 00:00:00")},
            {QStringLiteral("AMOUNT"), 10.0},
            {QStringLiteral("CURRENCY"), currency},
            {QStringLiteral("AMOUNT_LOCAL"), QVariant()},
            {QStringLiteral("AMOUNT_VERIFIED"), QVariant()},
            {QStringLiteral("PAYPROV"), provider},
            {QStringLiteral("ANNOTATION"), annotation}};
}

// Returns the message of the Error the action throws, or a marker text when it throws nothing, so
// one EXPECT_EQ covers both refusal and acceptance. Other exception types pass through to the
// test.
template <typename F>
QString messageOf(F&& action)
{
    try {
        action();
    } catch (const Error& e) {
        return e.message();
    }
    return QStringLiteral("(no error)");
}

TEST(CurrencyRule, ThreeCharactersUpperCasedEverythingElseRefused)
{
    struct Case {
        QString typed;
        QString stored; // empty: refused
    };
    // Lower-case codes are upper-cased. Two or four characters, an empty string and a code with a
    // leading space are all refused, which shows the input is not trimmed before the length check.
    const Case cases[] = {
        {QStringLiteral("eur"), QStringLiteral("EUR")}, {QStringLiteral("usd"), QStringLiteral("USD")},
        {QStringLiteral("CHF"), QStringLiteral("CHF")}, {QStringLiteral("EU"), QString()},
        {QStringLiteral("EURO"), QString()},            {QString(), QString()},
        {QStringLiteral(" eur"), QString()},
    };
    for (const Case& c : cases) {
        if (c.stored.isEmpty())
            EXPECT_EQ(messageOf([&] { CheckedCurrencyCode(c.typed); }), kCurrencyMessage) << c.typed.toStdString();
        else
            EXPECT_EQ(CheckedCurrencyCode(c.typed), c.stored);
    }

    Row row({{QStringLiteral("CURRENCY"), QVariant()}});
    EXPECT_EQ(messageOf([&] { ApplyCurrencyRule(row); }), kCurrencyMessage) << "a NULL currency is refused";
}

TEST(BackupPathRule, AnExistingAbsoluteFolderOrNothing)
{
    // The assertion confirms that QDir::homePath() now gives the temporary home, so the ~ cases
    // expand to a known path.
    QTemporaryDir folder;
    const test::TempHome tempHome;
    const QString home = QDir::homePath();
    ASSERT_EQ(home, tempHome.path());
    // Relative names that exist as folders where the program was started.
    const QString startFolder = QDir::currentPath();
    // The working folder is moved into the temporary folder so that home1 really exists relative
    // to it. The rule must still refuse it, because only absolute paths are accepted.
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("home1/inner")));
    const QString kMessage = QStringLiteral("Directory does not exist! Please enter a valid directory, or leave the "
                                            "value blank for the user directory.");
    // The relative forms are refused even though they exist here. ~home1 is not expanded as a home
    // path, and ~/../no such folder expands but does not exist.
    for (const char* refused : {"home1", "./home1", "home1/inner", "../", ".", "~home1", "~/../no such folder"})
        EXPECT_EQ(messageOf([&] { CheckedBackupPath(QString::fromUtf8(refused)); }), kMessage) << refused;
    EXPECT_EQ(messageOf([&] { CheckedBackupPath(folder.filePath(QStringLiteral("missing"))); }), kMessage);
    QDir::setCurrent(startFolder);

    // An empty value stays empty and stands for the user directory. An existing absolute folder
    // comes back as given, and ~ and ~/ expand to the home path with any trailing slash kept.
    EXPECT_EQ(CheckedBackupPath(QString()), QString());
    EXPECT_EQ(CheckedBackupPath(folder.path()), folder.path());
    EXPECT_EQ(CheckedBackupPath(QStringLiteral("~")), home);
    EXPECT_EQ(CheckedBackupPath(QStringLiteral("~/")), home + u'/');
}

TEST(CurrencyRule, UpperCasingDoesNotFollowATurkishLocale)
{
    const QLocale previous;
    // Under a Turkish default locale, locale-aware upper-casing turns i into a dotted capital I.
    // Getting INR back shows that the rule upper-cases without using the locale.
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    const QString code = CheckedCurrencyCode(QStringLiteral("inr"));
    QLocale::setDefault(previous);
    EXPECT_EQ(code, QStringLiteral("INR"));
}

TEST(TrimFields, TrimsTextLeavesNullAndUntouchedFieldsAlone)
{
    Row row({{QStringLiteral("NAME"), QStringLiteral("  Ann  ")},
             {QStringLiteral("ADDRESS"), QStringLiteral("ok")},
             {QStringLiteral("ANNOTATION"), QVariant()},
             {QStringLiteral("CHANNEL"), QStringLiteral(" \t")}});
    // ADDRESS needs no trim and ANNOTATION is NULL, so neither is written. CHANNEL holds only
    // whitespace and becomes an empty string, not NULL.
    TrimFields(row, {QStringLiteral("NAME"), QStringLiteral("ADDRESS"), QStringLiteral("ANNOTATION"),
                     QStringLiteral("CHANNEL")});
    EXPECT_EQ(row.value(QStringLiteral("NAME")).toString(), QStringLiteral("Ann"));
    EXPECT_EQ(row.value(QStringLiteral("CHANNEL")).toString(), QString());
    EXPECT_TRUE(row.value(QStringLiteral("ANNOTATION")).isNull());
    EXPECT_EQ(row.written, QStringList({QStringLiteral("NAME"), QStringLiteral("CHANNEL")}));
}

TEST(PaymentSaveRule, TheMandatorGridKeepsProviderAndAnnotationTheArtistGridTrimsThem)
{
    // The local currency is EUR and there is no API key. A EUR payment needs no conversion, so the
    // missing key does not matter.
    const CurrencySettings settings{QStringLiteral("EUR"), QString()};
    ScriptedConverter converter;

    Row mandatorGrid(newPayment(QStringLiteral("eur")));
    EXPECT_FALSE(ApplyPaymentSaveRule(mandatorGrid, PaymentTrim::None, settings, converter).localAmountMissing());
    EXPECT_EQ(mandatorGrid.value(QStringLiteral("PAYPROV")).toString(), QStringLiteral(" PayPal "));
    EXPECT_EQ(mandatorGrid.value(QStringLiteral("ANNOTATION")).toString(), QStringLiteral(" thanks "));
    EXPECT_EQ(mandatorGrid.value(QStringLiteral("CURRENCY")).toString(), QStringLiteral("EUR"));
    // A payment made in the local currency has its amount copied to AMOUNT_LOCAL, and
    // AMOUNT_VERIFIED is set to false.
    EXPECT_EQ(mandatorGrid.value(QStringLiteral("AMOUNT_LOCAL")).toDouble(), 10.0) << "local currency: copied";
    EXPECT_EQ(mandatorGrid.value(QStringLiteral("AMOUNT_VERIFIED")).toBool(), false);

    Row artistGrid(newPayment(QStringLiteral("eur")));
    ApplyPaymentSaveRule(artistGrid, PaymentTrim::ProviderAndAnnotation, settings, converter);
    EXPECT_EQ(artistGrid.value(QStringLiteral("PAYPROV")).toString(), QStringLiteral("PayPal"));
    EXPECT_EQ(artistGrid.value(QStringLiteral("ANNOTATION")).toString(), QStringLiteral("thanks"));
    // Neither grid calls the converter for a payment that is already in the local currency.
    EXPECT_TRUE(converter.calls.isEmpty());
}

TEST(PaymentSaveRule, ARefusedCurrencyStopsBeforeAnyConversion)
{
    ScriptedConverter converter;
    Row row(newPayment(QStringLiteral("EU")));
    EXPECT_EQ(messageOf([&] {
                  ApplyPaymentSaveRule(row, PaymentTrim::None, {QStringLiteral("EUR"), QStringLiteral("key")},
                                       converter);
              }),
              kCurrencyMessage);
    // The currency check throws before the local amount is handled, so no conversion is attempted
    // and AMOUNT_LOCAL stays NULL.
    EXPECT_TRUE(converter.calls.isEmpty());
    EXPECT_TRUE(row.value(QStringLiteral("AMOUNT_LOCAL")).isNull());
}

TEST(PaymentSaveRule, ConvertsAtThePaymentsDateAndReportsAMissingLocalAmount)
{
    ScriptedConverter converter;
    Row converted(newPayment(QStringLiteral("usd")));
    EXPECT_FALSE(ApplyPaymentSaveRule(converted, PaymentTrim::None, {QStringLiteral("EUR"), QStringLiteral("key")},
                                      converter)
                     .localAmountMissing());
    // The scripted rate of 2.0 turns 10 USD into 20 EUR.
    EXPECT_EQ(converted.value(QStringLiteral("AMOUNT_LOCAL")).toDouble(), 20.0);
    ASSERT_EQ(converter.calls.size(), 1);
    EXPECT_EQ(converter.calls.first(), QStringLiteral("10 USD->EUR at 45352")) << "2024-03-01 is day 45352";

    // No key: nothing can be converted, and the window is told so.
    Row noKey(newPayment(QStringLiteral("USD")));
    EXPECT_TRUE(ApplyPaymentSaveRule(noKey, PaymentTrim::None, {QStringLiteral("EUR"), QString()}, converter)
                    .localAmountMissing());
    EXPECT_TRUE(noKey.value(QStringLiteral("AMOUNT_LOCAL")).isNull());

    // A negative status makes the converter report failure without writing a result. The rule then
    // leaves the local amount empty and reports ClearedNotConverted.
    converter.status = -1;
    Row failed(newPayment(QStringLiteral("USD")));
    const PaymentSaveResult result =
        ApplyPaymentSaveRule(failed, PaymentTrim::None, {QStringLiteral("EUR"), QStringLiteral("key")}, converter);
    EXPECT_TRUE(result.localAmountMissing());
    EXPECT_EQ(result.localAmount, LocalAmountResult::ClearedNotConverted);
}

TEST(PaymentSaveRule, AnEditedAmountLosesItsFormerLocalAmountWhenNoNewOneCanBeMade)
{
    ScriptedConverter converter;
    const CurrencySettings noKey{QStringLiteral("EUR"), QString()};
    QVariantMap stored = newPayment(QStringLiteral("USD"));
    stored[QStringLiteral("AMOUNT_LOCAL")] = 9.0;
    stored[QStringLiteral("AMOUNT_VERIFIED")] = false;

    // Only the annotation changed: the local amount stands and nothing is reported.
    QVariantMap annotated = stored;
    annotated[QStringLiteral("ANNOTATION")] = QStringLiteral("later");
    // The second map is the row as stored. The rule reads it through valueBeforeEdit to see
    // whether AMOUNT changed, and here it did not.
    Row untouched(annotated, stored);
    EXPECT_FALSE(ApplyPaymentSaveRule(untouched, PaymentTrim::None, noKey, converter).localAmountMissing());
    EXPECT_EQ(untouched.value(QStringLiteral("AMOUNT_LOCAL")).toDouble(), 9.0);

    QVariantMap raised = stored;
    raised[QStringLiteral("AMOUNT")] = 12.0;
    // AMOUNT is raised from 10 to 12 and there is no key to convert the new amount. The stored 9.0
    // cannot stand, so the rule clears it and reports ClearedNoApiKey.
    Row changed(raised, stored);
    const PaymentSaveResult result = ApplyPaymentSaveRule(changed, PaymentTrim::None, noKey, converter);
    EXPECT_TRUE(result.localAmountMissing());
    EXPECT_EQ(result.localAmount, LocalAmountResult::ClearedNoApiKey);
    EXPECT_TRUE(changed.value(QStringLiteral("AMOUNT_LOCAL")).isNull()) << "the figure of 10 USD is not that of 12";
}

TEST(PaymentSaveRule, ReadsTheSettingsFromTheDatabase)
{
    // This overload reads LOCAL_CURRENCY from the book's settings. A chf payment then counts as
    // local, so its amount is copied without any key.
    test::Book book;
    book.setConfig(QStringLiteral("LOCAL_CURRENCY"), QStringLiteral("CHF"));
    Row row(newPayment(QStringLiteral("chf")));
    EXPECT_FALSE(ApplyPaymentSaveRule(book.connection(), row, PaymentTrim::ProviderAndAnnotation).localAmountMissing());
    EXPECT_EQ(row.value(QStringLiteral("AMOUNT_LOCAL")).toDouble(), 10.0);
    EXPECT_EQ(row.value(QStringLiteral("PAYPROV")).toString(), QStringLiteral("PayPal"));
}

TEST(ArtistEventSaveRule, StateFromTheListInItsSpellingAnnotationTrimmed)
{
    struct Case {
        QVariant typed;
        QString stored; // empty: refused
    };
    // States are matched without regard to case and stored in the list's own lower-case spelling.
    // A trailing space, an unknown word, an empty string and NULL are all refused.
    const Case cases[] = {
        {QStringLiteral("Born"), QStringLiteral("born")},
        {QStringLiteral("START COOP"), QStringLiteral("start coop")},
        {QStringLiteral("deceased"), QStringLiteral("deceased")},
        {QStringLiteral("birthday"), QString()},
        {QStringLiteral("born "), QString()},
        {QString(), QString()},
        {QVariant(), QString()},
    };
    for (const Case& c : cases) {
        Row row({{QStringLiteral("STATE"), c.typed}, {QStringLiteral("ANNOTATION"), QStringLiteral(" note ")}});
        if (c.stored.isEmpty()) {
            EXPECT_EQ(messageOf([&] { ApplyArtistEventSaveRule(row); }), kEventMessage)
                << c.typed.toString().toStdString();
        } else {
            ApplyArtistEventSaveRule(row);
            EXPECT_EQ(row.value(QStringLiteral("STATE")).toString(), c.stored);
            EXPECT_EQ(row.value(QStringLiteral("ANNOTATION")).toString(), QStringLiteral("note"));
        }
    }
    // The list is compared in order, so reordering the states fails this test.
    EXPECT_EQ(ArtistEventStates(),
              QStringList({QStringLiteral("annot"), QStringLiteral("offer"), QStringLiteral("start coop"),
                           QStringLiteral("end coop"), QStringLiteral("stopped"), QStringLiteral("hiatus"),
                           QStringLiteral("inactive"), QStringLiteral("recover"), QStringLiteral("born"),
                           QStringLiteral("deceased")}));
}

} // namespace
