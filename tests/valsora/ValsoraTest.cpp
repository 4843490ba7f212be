// The converter library through its two C exports, against a loopback server.

#include <cmath>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "LoopbackRateServer.h"
#include "ValsoraTestSupport.h"
#include "valsora/Valsora.h"

namespace kestrum::test {
namespace {

// The fixture's server answers only requests that carry this key, and the cache test checks that
// these bytes never reach the cache file.
const std::string kKey = "k3y-Secret-0042";
// serialOf turns it into the day count since 1899-12-30 plus 0.5, so conversions at this day ask
// for noon of 2024-03-01.
const QDate kRateDay(2024, 3, 1); // served by the loopback server

// Status and both outputs of one ConvertExW call, gathered so a test can check all three at once.
struct Converted {
    int status = 0;
    double value = 0;
    double rate = 0;
};

// Fills the value with a sentinel before the call, so a failing call that wrote the result would
// show something other than -12345; the rate output starts at 0.
Converted convert(double amount, const char16_t* from, const char16_t* to, int flags, double date)
{
    Converted converted;
    converted.value = -12345; // must stay untouched on failure
    converted.status = ConvertExW(amount, from, to, 86400, flags, date, &converted.value, &converted.rate);
    return converted;
}

class ValsoraTest : public ::testing::Test {
protected:
    // Stores the server's key before each test so that online conversions are accepted; tests that
    // need another key overwrite it afterwards.
    void SetUp() override
    {
        const std::u16string key(kKey.begin(), kKey.end());
        ASSERT_EQ(WriteAPIKeyW(key.c_str(), 2, 0), VALSORA_OK);
    }

    // Declared before m_environment so the server is listening and its base URL known when the
    // environment is built; members are destroyed in reverse, so the environment's variables are
    // unset before the server stops.
    LoopbackRateServer m_server{LoopbackRateServer::currencyLayer(kKey)};
    ValsoraEnvironment m_environment{m_server.baseUrl()};
};

// The expected value goes from EUR to USD by dividing by 0.92, then to GBP by multiplying by 0.79:
// 100 / 0.92 * 0.79 ≈ 85.87, with a rate of 0.79 / 0.92 ≈ 0.8587. A single historical request
// carries both the day and the key in its query.
TEST_F(ValsoraTest, ConvertsAtTheRowsDateThroughTheSourceCurrency)
{
    const Converted converted = convert(100, u"EUR", u"GBP", VALSORA_FLAG_AT_DATE | VALSORA_FLAG_ONLINE, serialOf(kRateDay));
    ASSERT_EQ(converted.status, VALSORA_OK);
    EXPECT_DOUBLE_EQ(converted.value, 100 / 0.92 * 0.79);
    EXPECT_DOUBLE_EQ(converted.rate, 0.79 / 0.92);

    const auto requests = m_server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/historical");
    EXPECT_EQ(requests[0].query.at("date"), "2024-03-01");
    EXPECT_EQ(requests[0].query.at("access_key"), kKey);
}

TEST_F(ValsoraTest, LatestRatesComeFromLive)
{
    // With date 0 the conversion uses the latest table: 100 USD gives 90 EUR, and the one request
    // goes to /live.
    const Converted converted = convert(100, u"USD", u"EUR", VALSORA_FLAG_ONLINE, 0.0);
    ASSERT_EQ(converted.status, VALSORA_OK);
    EXPECT_DOUBLE_EQ(converted.value, 90);
    ASSERT_EQ(m_server.requestCount(), 1u);
    EXPECT_EQ(m_server.requests()[0].path, "/live");
}

TEST_F(ValsoraTest, TodayOrLaterIsServedFromTheLatestRates)
{
    // The UTC date is used; both today and three days ahead are answered at the live CHF quote,
    // where 10 gives 8.8, and the second pass reuses the live table, so only one request is seen.
    const QDate today = QDateTime::currentDateTimeUtc().date();
    for (const QDate& day : {today, today.addDays(3)}) {
        const Converted converted = convert(10, u"USD", u"CHF", 3, serialOf(day));
        EXPECT_EQ(converted.status, VALSORA_OK);
        EXPECT_DOUBLE_EQ(converted.value, 8.8);
    }
    ASSERT_EQ(m_server.requestCount(), 1u);
    EXPECT_EQ(m_server.requests()[0].path, "/live");
}

TEST_F(ValsoraTest, OneDaysRatesAreFetchedOnce)
{
    // Three conversions on one day share one request; the second is at 0.75 of the day rather than
    // 0.5, so the cache is keyed by the calendar day, not by the exact time.
    const double date = serialOf(kRateDay);
    EXPECT_EQ(convert(100, u"EUR", u"GBP", 3, date).status, VALSORA_OK);
    EXPECT_EQ(convert(50, u"CHF", u"EUR", 3, date + 0.25).status, VALSORA_OK);
    EXPECT_EQ(convert(7, u"GBP", u"USD", 3, date).status, VALSORA_OK);
    EXPECT_EQ(m_server.requestCount(), 1u);

    // The latest rates are a table of their own, and cached as well.
    EXPECT_EQ(convert(1, u"USD", u"EUR", 2, 0.0).status, VALSORA_OK);
    EXPECT_EQ(convert(2, u"GBP", u"EUR", 2, 0.0).status, VALSORA_OK);
    EXPECT_EQ(m_server.requestCount(), 2u);

    // The cache is on disk: a service that has gone away still answers from it.
    m_server.setHandler([](const LoopbackRateServer::Request&) {
        // Fields are status, body, delayMs and hangUp in order, so every later request would get
        // HTTP 500.
        return LoopbackRateServer::Response{500, "down", 0, false};
    });
    const Converted cached = convert(100, u"EUR", u"GBP", 3, date);
    EXPECT_EQ(cached.status, VALSORA_OK);
    EXPECT_DOUBLE_EQ(cached.value, 100 / 0.92 * 0.79);
    // The count stays at two because the cached day is read from disk without asking the failing
    // server.
    EXPECT_EQ(m_server.requestCount(), 2u);
}

TEST_F(ValsoraTest, CacheIsOwnerOnlyAndNeverHoldsTheKey)
{
    // Masking with 0777 compares only the permission bits; listing with QDir::Hidden makes a
    // leftover dot-file count against the single expected file.
    ASSERT_EQ(convert(100, u"EUR", u"GBP", 3, serialOf(kRateDay)).status, VALSORA_OK);
    struct stat folder {};
    ASSERT_EQ(::stat(QFile::encodeName(m_environment.cacheDir()).constData(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);

    const QFileInfoList files = QDir(m_environment.cacheDir()).entryInfoList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(files.size(), 1); // no temporary file left behind
    EXPECT_EQ(files[0].fileName(), QStringLiteral("historical-2024-03-01.json"));
    struct stat file {};
    ASSERT_EQ(::stat(QFile::encodeName(files[0].filePath()).constData(), &file), 0);
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    QFile content(files[0].filePath());
    ASSERT_TRUE(content.open(QIODevice::ReadOnly));
    const QByteArray text = content.readAll();
    // The raw bytes are searched for the key, while the quote name USDGBP shows that the rates did
    // get written.
    EXPECT_FALSE(text.contains(QByteArray::fromStdString(kKey)));
    EXPECT_TRUE(text.contains("USDGBP"));
}

TEST_F(ValsoraTest, CorruptCacheFileIsFetchedAgain)
{
    // A truncated JSON document is written under the name the cache uses for that day; the
    // conversion still succeeds with exactly one request, so an unreadable file is fetched again
    // rather than trusted.
    QDir().mkpath(m_environment.cacheDir());
    QFile broken(m_environment.cacheDir() + QStringLiteral("/historical-2024-03-01.json"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("{\"success\":tr");
    broken.close();
    const Converted converted = convert(100, u"EUR", u"GBP", 3, serialOf(kRateDay));
    EXPECT_EQ(converted.status, VALSORA_OK);
    EXPECT_EQ(m_server.requestCount(), 1u);
}

TEST_F(ValsoraTest, EqualCurrenciesNeedNoNetwork)
{
    // This second environment points at a port where nothing listens and replaces the variables,
    // so success here shows that equal codes, compared without regard to case, return the amount
    // without any fetch.
    ValsoraEnvironment offline("http://127.0.0.1:" + std::to_string(LoopbackRateServer::unusedPort()));
    const Converted converted = convert(123.45, u"eur", u"EUR", 3, serialOf(kRateDay));
    EXPECT_EQ(converted.status, VALSORA_OK);
    EXPECT_DOUBLE_EQ(converted.value, 123.45);
    EXPECT_EQ(m_server.requestCount(), 0u);
}

TEST_F(ValsoraTest, OfflineFlagAnswersOnlyFromTheCache)
{
    // Without the online flag nothing is fetched and the answer is E_NETWORK; once an online call
    // has filled the cache, the same offline call succeeds and the count stays at one.
    const double date = serialOf(kRateDay);
    EXPECT_EQ(convert(100, u"EUR", u"GBP", VALSORA_FLAG_AT_DATE, date).status, VALSORA_E_NETWORK);
    EXPECT_EQ(m_server.requestCount(), 0u);
    EXPECT_EQ(convert(100, u"EUR", u"GBP", VALSORA_FLAG_AT_DATE | VALSORA_FLAG_ONLINE, date).status, VALSORA_OK);
    EXPECT_EQ(convert(100, u"EUR", u"GBP", VALSORA_FLAG_AT_DATE, date).status, VALSORA_OK);
    EXPECT_EQ(m_server.requestCount(), 1u);
}

TEST_F(ValsoraTest, InvalidArgumentsAreRefusedWithoutARequest)
{
    const double date = serialOf(kRateDay);
    double value = 0;
    // Every call below is refused before any fetch: both outputs null, a null currency, a
    // two-letter code, a code holding a digit, a NaN amount, a zero or negative date, and keys
    // that are null, blank or contain a newline.
    EXPECT_EQ(ConvertExW(1, u"EUR", u"USD", 86400, 3, date, nullptr, nullptr), VALSORA_E_ARGUMENT);
    EXPECT_EQ(ConvertExW(1, nullptr, u"USD", 86400, 3, date, &value, nullptr), VALSORA_E_ARGUMENT);
    EXPECT_EQ(convert(1, u"EU", u"USD", 3, date).status, VALSORA_E_ARGUMENT);
    EXPECT_EQ(convert(1, u"E1R", u"USD", 3, date).status, VALSORA_E_ARGUMENT);
    EXPECT_EQ(convert(std::nan(""), u"EUR", u"USD", 3, date).status, VALSORA_E_ARGUMENT);
    EXPECT_EQ(convert(1, u"EUR", u"USD", 3, 0.0).status, VALSORA_E_ARGUMENT); // a date was asked for, none given
    EXPECT_EQ(convert(1, u"EUR", u"USD", 3, -5.0).status, VALSORA_E_ARGUMENT);
    EXPECT_EQ(WriteAPIKeyW(nullptr, 2, 0), VALSORA_E_ARGUMENT);
    EXPECT_EQ(WriteAPIKeyW(u"   ", 2, 0), VALSORA_E_ARGUMENT);
    EXPECT_EQ(WriteAPIKeyW(u"ab\ncd", 2, 0), VALSORA_E_ARGUMENT);
    EXPECT_EQ(m_server.requestCount(), 0u);
}

TEST_F(ValsoraTest, AnAddressThatIsNotHttpIsRefused)
{
    for (const char* address : {"file:///etc/passwd", "ftp://127.0.0.1/", "not an address"}) {
        // Each environment lives for one pass of the loop, so its destructor clears the variables
        // before the next address is set; streaming the address makes a failure name it.
        ValsoraEnvironment elsewhere(address);
        EXPECT_EQ(convert(1, u"EUR", u"USD", 2, 0.0).status, VALSORA_E_ARGUMENT) << address;
    }
}

TEST_F(ValsoraTest, BaseAddressMayCarryAPath)
{
    // The trailing slash of /api/ is joined without doubling, giving /api/live.
    ValsoraEnvironment prefixed(m_server.baseUrl() + "/api/");
    EXPECT_EQ(convert(100, u"USD", u"EUR", 2, 0.0).status, VALSORA_OK);
    ASSERT_EQ(m_server.requestCount(), 1u);
    EXPECT_EQ(m_server.requests()[0].path, "/api/live");
}

TEST_F(ValsoraTest, RefusedKeyIsNotCached)
{
    // The refused answer leaves nothing cached, so after the right key is stored the same
    // conversion asks again, making two requests in all.
    ASSERT_EQ(WriteAPIKeyW(u"wrong-key", 2, 0), VALSORA_OK);
    EXPECT_EQ(convert(100, u"USD", u"EUR", 2, 0.0).status, VALSORA_E_REFUSED);
    const std::u16string key(kKey.begin(), kKey.end());
    ASSERT_EQ(WriteAPIKeyW(key.c_str(), 2, 0), VALSORA_OK);
    EXPECT_EQ(convert(100, u"USD", u"EUR", 2, 0.0).status, VALSORA_OK);
    EXPECT_EQ(m_server.requestCount(), 2u);
}

TEST_F(ValsoraTest, UnknownCurrencyFailsFromTheCachedDayWithoutAnotherRequest)
{
    // Both failures come from one day's table: the first call fetches and caches it, and the
    // second is answered from it.
    const double date = serialOf(kRateDay);
    EXPECT_EQ(convert(100, u"EUR", u"XYZ", 3, date).status, VALSORA_E_UNKNOWN_CURRENCY);
    EXPECT_EQ(convert(100, u"JPY", u"EUR", 3, date).status, VALSORA_E_UNKNOWN_CURRENCY); // live knows JPY, 2024-03-01 does not
    EXPECT_EQ(m_server.requestCount(), 1u);
}

// Answers that must each end in a negative status, leave the result alone and
// cache nothing.
struct FailureCase {
    const char* name;
    // Returned unchanged by the server's handler for every request.
    LoopbackRateServer::Response response;
    // The status ConvertExW must return for this answer.
    int status;
};

// Lets gtest print a case by its name, HTTP status and expected status.
void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name << " (HTTP " << c.response.status << ", status " << c.status << ")";
}

class ValsoraFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ValsoraFailureTest, FailsWithoutTouchingTheResult)
{
    const FailureCase& failure = GetParam();
    // The handler captures the case by reference; GetParam's object stays alive for the whole
    // test.
    LoopbackRateServer server([&](const LoopbackRateServer::Request&) { return failure.response; });
    // A 300 ms time-out makes the 3000 ms SlowAnswer case fail quickly as a network error.
    ValsoraEnvironment environment(server.baseUrl(), "300");
    // No fixture here, so a key is stored directly; whether it is accepted depends only on each
    // case's answer.
    ASSERT_EQ(WriteAPIKeyW(u"some-key", 2, 0), VALSORA_OK);

    const Converted converted = convert(100, u"EUR", u"USD", 3, serialOf(kRateDay));
    EXPECT_EQ(converted.status, failure.status);
    // -12345 is the sentinel set by convert, so this shows that a failure never writes the value.
    EXPECT_EQ(converted.value, -12345);
    EXPECT_EQ(server.requestCount(), 1u);
    // Hidden files are included, so neither a cache file nor a temporary one may remain.
    EXPECT_TRUE(QDir(environment.cacheDir()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// ServerError pairs HTTP 500 with a well-formed success body, so the HTTP status decides before
// the body does; RatesNotNumbers holds a string, a negative and a zero quote. The name generator
// turns each case's name into its test name.
INSTANTIATE_TEST_SUITE_P(
    Answers, ValsoraFailureTest,
    ::testing::Values(
        FailureCase{"BadKey", {200, R"({"success":false,"error":{"code":101,"info":"Invalid key."}})", 0, false}, VALSORA_E_REFUSED},
        FailureCase{"DateRefused", {200, R"({"success":false,"error":{"code":302,"info":"invalid date"}})", 0, false}, VALSORA_E_REFUSED},
        FailureCase{"ServerError", {500, R"({"success":true,"quotes":{"USDEUR":0.9}})", 0, false}, VALSORA_E_NETWORK},
        FailureCase{"NotFound", {404, "", 0, false}, VALSORA_E_NETWORK},
        FailureCase{"Garbage", {200, "<html>rate limit</html>", 0, false}, VALSORA_E_BAD_ANSWER},
        FailureCase{"EmptyBody", {200, "", 0, false}, VALSORA_E_BAD_ANSWER},
        FailureCase{"NoQuotes", {200, R"({"success":true,"source":"USD"})", 0, false}, VALSORA_E_BAD_ANSWER},
        FailureCase{"RatesNotNumbers", {200, R"({"success":true,"quotes":{"USDEUR":"0.9","USDGBP":-1,"USDCHF":0}})", 0, false}, VALSORA_E_BAD_ANSWER},
        FailureCase{"FailureWithoutDetails", {200, R"({"success":false})", 0, false}, VALSORA_E_BAD_ANSWER},
        FailureCase{"SlowAnswer", {200, R"({"success":true,"quotes":{"USDEUR":0.9}})", 3000, false}, VALSORA_E_NETWORK},
        FailureCase{"HangUp", {200, "", 0, true}, VALSORA_E_NETWORK}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST(ValsoraNetworkTest, NoServerFails)
{
    // Plain TEST without the fixture: nothing listens on the port, so the call fails as a network
    // error, leaves the value at 7 and accepts a null rate pointer.
    ValsoraEnvironment environment("http://127.0.0.1:" + std::to_string(LoopbackRateServer::unusedPort()));
    ASSERT_EQ(WriteAPIKeyW(u"some-key", 2, 0), VALSORA_OK);
    double value = 7;
    EXPECT_EQ(ConvertExW(100, u"EUR", u"USD", 86400, 2, 0.0, &value, nullptr), VALSORA_E_NETWORK);
    EXPECT_EQ(value, 7);
}

} // namespace
} // namespace kestrum::test
