// The rule as the save handlers call it: settings from CONFIG, conversion by
// libvalsora.so against a loopback rate server; and the money it writes
// passing the tables' four-decimals CHECK.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "FakeRow.h"
#include "LoopbackRateServer.h"
#include "ValsoraTestSupport.h"
#include "common/Errors.h"
#include "currency/LocalAmount.h"
#include "currency/Money.h"
#include "db/ConnHelper.h"

namespace kestrum::test {
namespace {

// ScratchDatabase is a database file in a temporary folder holding only a CONFIG table. The folder
// is declared first, so it exists when the connection opens and is removed only after the
// connection is destroyed.
class ScratchDatabase {
public:
    ScratchDatabase()
    {
        m_connection.open(QStringLiteral("Data Source=") + m_folder.path() + QStringLiteral("/test.db"), true);
        ExecSql(m_connection, QStringLiteral("create table CONFIG (NAME text primary key, VALUE text);"));
    }
    Connection& connection() { return m_connection; }
    void setConfig(const QString& name, const QString& value)
    {
        // The name and value are quoted with SqlQuote, so a value with an apostrophe, such as the
        // key in the first test, is stored intact.
        ExecSql(m_connection, QStringLiteral("insert or replace into CONFIG (NAME, VALUE) values (") + SqlQuote(name) +
                                  QStringLiteral(", ") + SqlQuote(value) + QStringLiteral(");"));
    }

private:
    QTemporaryDir m_folder;
    Connection m_connection;
};

// This builds the current values of a new row, amount and currency only; the tests pass an empty
// map as the values before the edit.
QVariantMap newRow(double amount, const char* currency)
{
    return {{QStringLiteral("AMOUNT"), amount}, {QStringLiteral("CURRENCY"), QString::fromLatin1(currency)}};
}

TEST(CurrencySettingsTest, ReadsConfigWithMissingValuesEmpty)
{
    ScratchDatabase database;
    CurrencySettings settings = ReadCurrencySettings(database.connection());
    EXPECT_TRUE(settings.localCurrency.isEmpty());
    EXPECT_TRUE(settings.apiKey.isEmpty());

    // Values come back exactly as stored; ReadCurrencySettings does not trim the blanks around the
    // key.
    database.setConfig(QStringLiteral("LOCAL_CURRENCY"), QStringLiteral("CHF"));
    database.setConfig(QStringLiteral("CURRENCY_LAYER_API_KEY"), QStringLiteral(" it's-a-key "));
    settings = ReadCurrencySettings(database.connection());
    EXPECT_EQ(settings.localCurrency, QStringLiteral("CHF"));
    EXPECT_EQ(settings.apiKey, QStringLiteral(" it's-a-key "));
}

TEST(LocalAmountThroughLibraryTest, ConvertsAtTheDateThenFallsBackAndReusesTheDay)
{
    LoopbackRateServer server(LoopbackRateServer::currencyLayer("loop-key"));
    ValsoraEnvironment environment(server.baseUrl());
    ScratchDatabase database;
    database.setConfig(QStringLiteral("LOCAL_CURRENCY"), QStringLiteral("USD"));
    database.setConfig(QStringLiteral("CURRENCY_LAYER_API_KEY"), QStringLiteral(" loop-key "));
    const QDateTime rateDay(QDate(2024, 3, 1), QTime(14, 30));

    FakeRow payment(paymentFields(), {}, newRow(100, "EUR"));
    UpdateLocalAmount(database.connection(), payment, rateDay);
    EXPECT_EQ(payment.value(QStringLiteral("AMOUNT_LOCAL")).toDouble(), 108.6957); // 100 / 0.92
    // A payment also gets AMOUNT_VERIFIED set to false. A quote has no such field, and FakeRow
    // would throw if it were written.
    EXPECT_EQ(payment.value(QStringLiteral("AMOUNT_VERIFIED")), QVariant(false));

    // The service has no rates for this day, so the latest ones are used.
    FakeRow quote(quoteFields(), {}, newRow(100, "GBP"));
    UpdateLocalAmount(database.connection(), quote, QDateTime(QDate(2020, 1, 1), QTime(9, 0)));
    EXPECT_EQ(quote.value(QStringLiteral("AMOUNT_LOCAL")).toDouble(), 125.0); // 100 / 0.8

    // Another payment of the first day is answered from the cache.
    FakeRow second(paymentFields(), {}, newRow(50, "CHF"));
    UpdateLocalAmount(database.connection(), second, rateDay);
    EXPECT_EQ(second.value(QStringLiteral("AMOUNT_LOCAL")).toDouble(), 56.8182); // 50 / 0.88

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].path, "/historical");
    EXPECT_EQ(requests[0].query.at("date"), "2024-03-01");
    EXPECT_EQ(requests[1].path, "/historical");
    EXPECT_EQ(requests[2].path, "/live");
}

// The save goes on; the local amount of the former amount is not kept.
TEST(LocalAmountThroughLibraryTest, UnreachableServiceClearsTheFormerLocalAmount)
{
    // Nothing listens on the unused port, so the conversion cannot reach a rate service.
    ValsoraEnvironment environment("http://127.0.0.1:" + std::to_string(LoopbackRateServer::unusedPort()));
    ScratchDatabase database;
    database.setConfig(QStringLiteral("LOCAL_CURRENCY"), QStringLiteral("USD"));
    database.setConfig(QStringLiteral("CURRENCY_LAYER_API_KEY"), QStringLiteral("k"));
    QVariantMap stored = newRow(10, "EUR");
    stored[QStringLiteral("AMOUNT_LOCAL")] = 11.0;
    stored[QStringLiteral("AMOUNT_VERIFIED")] = false;
    QVariantMap edited = stored;
    edited[QStringLiteral("AMOUNT")] = 20.0;
    FakeRow payment(paymentFields(), stored, edited);
    // The result starts as Unchanged so that the check shows UpdateLocalAmount really set it.
    LocalAmountResult result = LocalAmountResult::Unchanged;
    EXPECT_NO_THROW(result = UpdateLocalAmount(database.connection(), payment,
                                               QDateTime(QDate(2024, 3, 1), QTime(12, 0))));
    // The stored 11.0 belonged to the old amount of 10, so it is cleared rather than kept for the
    // new amount of 20.
    EXPECT_EQ(result, LocalAmountResult::ClearedNotConverted);
    EXPECT_TRUE(payment.value(QStringLiteral("AMOUNT_LOCAL")).isNull());
    EXPECT_EQ(payment.value(QStringLiteral("AMOUNT_VERIFIED")), QVariant(false));
}

TEST(MoneyTest, RoundedAmountsPassTheFourDecimalsCheck)
{
    ScratchDatabase database;
    // The CHECK allows at most four decimals by comparing X with round(X, 4), and strict typing
    // refuses values of other types.
    ExecSql(database.connection(), QStringLiteral("create table M (X real check (X = round(X, 4))) strict;"));
    Statement insert(database.connection(), QStringLiteral("insert into M (X) values (?)"));
    // The values include binary fractions, a large magnitude and 1e-9, which rounds to 0 at four
    // decimals.
    for (const double raw : {100 / 0.92, 50 / 0.88, 0.1 + 0.2, 1.00005, -2.67499999, 123456789.123456789, 1e-9, 7.0}) {
        insert.reset();
        insert.bind(1, RoundMoney(raw));
        EXPECT_NO_THROW(insert.step()) << raw;
    }
    EXPECT_EQ(RoundMoney(100 / 0.92), 108.6957);
    // -2.67499999 rounds to -2.675, which still passes the check.
    EXPECT_EQ(RoundMoney(-2.67499999), -2.675);

    // The check is real: an unrounded amount is refused.
    insert.reset();
    // Bound without RoundMoney, 100 / 0.92 has more than four decimals, so step throws
    // DatabaseError.
    insert.bind(1, 100 / 0.92);
    EXPECT_THROW(insert.step(), DatabaseError);
}

TEST(MoneyTest, DatesBecomeDaysSince1899)
{
    // Day 0 is 1899-12-30: 1899-12-31 gives 1.0, 18:00 adds 0.75 of a day, and a null QDateTime
    // gives 0.
    EXPECT_EQ(DateTimeToSerial(QDateTime(QDate(2024, 3, 1), QTime(18, 0))), 45352.75);
    EXPECT_EQ(DateTimeToSerial(QDateTime(QDate(1899, 12, 31), QTime(0, 0))), 1.0);
    EXPECT_EQ(DateTimeToSerial(QDateTime()), 0.0);
}

} // namespace
} // namespace kestrum::test
