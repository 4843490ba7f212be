// The converter's core, where the diagnostics that never leave the library
// can be checked: the key must not appear in any of them.

#include <gtest/gtest.h>

#include "LoopbackRateServer.h"
#include "ValsoraTestSupport.h"
#include "valsora/Converter.h"
#include "valsora/RateTable.h"
#include "valsora/Valsora.h"

namespace kestrum::test {
namespace {

using valsora::ConversionRequest;
using valsora::Settings;

// The connect timeout is fixed at 1000 ms; only the total timeout varies, 1500 ms unless a test
// shortens it.
Settings settingsFor(const std::string& baseUrl, const QString& cacheDir, long timeoutMs = 1500)
{
    Settings settings;
    settings.baseUrl = QString::fromStdString(baseUrl);
    settings.cacheDir = cacheDir;
    settings.connectTimeoutMs = 1000;
    settings.totalTimeoutMs = timeoutMs;
    return settings;
}

// Only the amount (100) and the two currency codes are set; every other field keeps
// ConversionRequest's defaults.
ConversionRequest latest(const char* from, const char* to)
{
    ConversionRequest request;
    request.amount = 100;
    request.from = QString::fromLatin1(from);
    request.to = QString::fromLatin1(to);
    return request;
}

TEST(ConverterCoreTest, KeyIsSentEncodedAndNeverQuotedInAMessage)
{
    // Each of &, =, space, + and % would change the query's meaning if the client sent the key
    // unencoded.
    const QString key = QStringLiteral("a&b=c d+e%f");
    LoopbackRateServer server([&](const LoopbackRateServer::Request& request) {
        // A hostile or careless service quoting the key back.
        const std::string echoed = request.query.count("access_key") ? request.query.at("access_key") : "";
        // The error's info text echoes the key as the server decoded it, so the test can check
        // that the message drops it.
        return LoopbackRateServer::Response{
            200, R"({"success":false,"error":{"code":101,"info":"bad key )" + echoed + R"("}})", 0, false};
    });
    QTemporaryDir cache;
    const auto conversion = valsora::convert(settingsFor(server.baseUrl(), cache.path()), key, latest("EUR", "USD"));
    EXPECT_EQ(conversion.status, VALSORA_E_REFUSED);
    ASSERT_EQ(server.requestCount(), 1u);
    // The server URL-decodes query values, so an exact match shows that the client encoded every
    // special character.
    EXPECT_EQ(server.requests()[0].query.at("access_key"), key.toStdString());
    EXPECT_EQ(server.requests()[0].query.count("b"), 0u); // the key's "&" did not split the query
    EXPECT_FALSE(conversion.message.contains(key)) << conversion.message.toStdString();
    // The service's error code still reaches the message even though the key is removed from it.
    EXPECT_TRUE(conversion.message.contains(QStringLiteral("101")));
}

TEST(ConverterCoreTest, NetworkFailuresNameTheCauseButNotTheAddress)
{
    const QString key = QStringLiteral("KEY123456");
    LoopbackRateServer slow([](const LoopbackRateServer::Request&) {
        // The answer waits 3000 ms, while the conversion at 778 allows only 200 ms in total, so it
        // must time out.
        return LoopbackRateServer::Response{200, "{}", 3000, false};
    });
    QTemporaryDir cache;
    const auto timedOut = valsora::convert(settingsFor(slow.baseUrl(), cache.path(), 200), key, latest("EUR", "USD"));
    EXPECT_EQ(timedOut.status, VALSORA_E_NETWORK);
    EXPECT_TRUE(timedOut.message.contains(QStringLiteral("Timeout"), Qt::CaseInsensitive)) << timedOut.message.toStdString();
    EXPECT_FALSE(timedOut.message.contains(key));
    EXPECT_FALSE(timedOut.message.contains(QStringLiteral("access_key")));

    // Nothing listens on this port, so the connection is refused instead of timing out.
    const std::string dead = "http://127.0.0.1:" + std::to_string(LoopbackRateServer::unusedPort());
    const auto refused = valsora::convert(settingsFor(dead, cache.path()), key, latest("EUR", "USD"));
    EXPECT_EQ(refused.status, VALSORA_E_NETWORK);
    EXPECT_FALSE(refused.message.contains(key));
}

TEST(ConverterCoreTest, NoKeyMeansNoRequest)
{
    // The server would accept the key "k", so a missing request can only come from the empty key.
    LoopbackRateServer server(LoopbackRateServer::currencyLayer("k"));
    QTemporaryDir cache;
    const auto conversion = valsora::convert(settingsFor(server.baseUrl(), cache.path()), QString(), latest("EUR", "USD"));
    EXPECT_EQ(conversion.status, VALSORA_E_NO_KEY);
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST(ConverterCoreTest, WorksWithoutACacheFolder)
{
    LoopbackRateServer server(LoopbackRateServer::currencyLayer("k"));
    // With an empty cacheDir nothing is kept, so both conversions reach the server and the count
    // is 2.
    const auto settings = settingsFor(server.baseUrl(), QString());
    EXPECT_EQ(valsora::convert(settings, QStringLiteral("k"), latest("USD", "EUR")).status, VALSORA_OK);
    EXPECT_EQ(valsora::convert(settings, QStringLiteral("k"), latest("USD", "EUR")).status, VALSORA_OK);
    EXPECT_EQ(server.requestCount(), 2u);
}

TEST(RateTableTest, ConvertsThroughASourceOtherThanUsd)
{
    // With EUR as source, only EURUSD and EURGBP end up as rates: the table holds 2, so USDJPY and
    // EURXX both stay out.
    const auto parsed = valsora::parseServiceAnswer(
        R"({"success":true,"source":"EUR","quotes":{"EURUSD":1.1,"EURGBP":0.85,"USDJPY":150,"EURXX":2}})");
    ASSERT_EQ(parsed.status, VALSORA_OK);
    EXPECT_EQ(parsed.table.source, QStringLiteral("EUR"));
    // The source itself converts at exactly 1.0 without being one of the stored rates.
    EXPECT_EQ(parsed.table.rateOf(QStringLiteral("EUR")), 1.0);
    EXPECT_EQ(parsed.table.rateOf(QStringLiteral("USD")), 1.1);
    EXPECT_FALSE(parsed.table.rateOf(QStringLiteral("JPY"))); // a pair of another source is no rate of this table
    EXPECT_EQ(parsed.table.rates.size(), 2u);

    // A table written by serialiseTable must parse back to the same source and rates.
    const auto again = valsora::parseServiceAnswer(valsora::serialiseTable(parsed.table));
    ASSERT_EQ(again.status, VALSORA_OK);
    EXPECT_EQ(again.table.rates, parsed.table.rates);
    EXPECT_EQ(again.table.source, parsed.table.source);
}

TEST(RateTableTest, SerialDatesMapToCalendarDays)
{
    // The fraction is dropped (45352.75 is still a whole day), serial 1 is 1899-12-31, and zero,
    // infinity and 1e12 give no day.
    EXPECT_EQ(valsora::dayFromSerial(45352.75), QDate(2024, 3, 1));
    EXPECT_EQ(valsora::dayFromSerial(1.0), QDate(1899, 12, 31));
    EXPECT_FALSE(valsora::dayFromSerial(0.0));
    EXPECT_FALSE(valsora::dayFromSerial(std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(valsora::dayFromSerial(1e12));
}

} // namespace
} // namespace kestrum::test
