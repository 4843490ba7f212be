/*
 * Converts an amount between two currencies through one day's rate table, which comes from the
 * on-disk cache when present and otherwise from the rate service, and is then cached. convert
 * normalises and checks the request, chooses the live or historical kind and the day, loads or
 * fetches the table, and converts through the table's source currency. fetch checks the key and
 * the address, builds the request address, runs the GET and parses the answer. Before any message
 * leaves fetch, the key is scrubbed out of it.
 */
#include "valsora/Converter.h"

#include <cmath>

#include <QDateTime>
#include <QUrl>

#include "valsora/HttpClient.h"
#include "valsora/RateCache.h"
#include "valsora/RateTable.h"
#include "valsora/Valsora.h"

namespace kestrum::valsora {

namespace {

Conversion failure(int status, const QString& message)
{
    Conversion conversion;
    conversion.status = status;
    conversion.message = message;
    return conversion;
}

struct Fetched {
    int status = 0;
    RateTable table;
    QString message;
};

// Both the raw and the percent-encoded key are masked, because the request address carries the
// encoded form and an error text may quote either. Only a non-empty key is replaced.
QString scrubbed(QString text, const QString& key)
{
    if (!key.isEmpty()) {
        text.replace(key, QStringLiteral("***"));
        text.replace(QString::fromLatin1(QUrl::toPercentEncoding(key)), QStringLiteral("***"));
    }
    return text;
}

// requestUrl appends a path and its own query to this text, so a base that already had a query or
// fragment would not give a usable address.
bool isServiceAddress(const QString& baseUrl)
{
    const QUrl url(baseUrl, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty() &&
           !url.hasQuery() && !url.hasFragment();
}

QByteArray requestUrl(const QString& baseUrl, const QString& apiKey, const std::optional<QDate>& historicalDay)
{
    QByteArray url = baseUrl.toUtf8();
    while (url.endsWith('/'))
        url.chop(1);
    url += historicalDay ? "/historical" : "/live";
    url += "?access_key=" + QUrl::toPercentEncoding(apiKey);
    if (historicalDay)
        url += "&date=" + historicalDay->toString(Qt::ISODate).toLatin1();
    return url;
}

// The key is checked first, so a missing key reports VALSORA_E_NO_KEY even when the address is
// also bad. A parsed answer's status, whether success or failure, passes through unchanged.
Fetched fetch(const Settings& settings, const QString& apiKey, const std::optional<QDate>& historicalDay)
{
    Fetched fetched;
    if (apiKey.isEmpty()) {
        fetched.status = VALSORA_E_NO_KEY;
        fetched.message = QStringLiteral("No API key has been given for the rate service.");
        return fetched;
    }
    if (!isServiceAddress(settings.baseUrl)) {
        fetched.status = VALSORA_E_ARGUMENT;
        fetched.message = QStringLiteral("The rate service address is not an http or https address.");
        return fetched;
    }
    const HttpResult http = httpGet(requestUrl(settings.baseUrl, apiKey, historicalDay), settings.connectTimeoutMs,
                                    settings.totalTimeoutMs);
    if (!http.ok) {
        fetched.status = VALSORA_E_NETWORK;
        fetched.message = scrubbed(http.error, apiKey);
        return fetched;
    }
    const ParsedAnswer parsed = parseServiceAnswer(http.body);
    fetched.status = parsed.status;
    fetched.table = parsed.table;
    // A service may quote the request back in its error text.
    fetched.message = scrubbed(parsed.message, apiKey);
    return fetched;
}

} // namespace

QDate todayUtc()
{
    return QDateTime::currentDateTimeUtc().date();
}

std::optional<QDate> dayFromSerial(double serial)
{
    // 2958466 is 1 January 10000, past the last day a QDate text can carry here.
    if (!std::isfinite(serial) || serial < 1.0 || serial >= 2958466.0)
        return std::nullopt;
    // The fraction is dropped by floor. For example, 1 gives 31 December 1899, and 45352.75 gives
    // 45352 days on, which is 1 March 2024.
    return QDate(1899, 12, 30).addDays(qint64(std::floor(serial)));
}

Conversion convert(const Settings& settings, const QString& apiKey, const ConversionRequest& request)
{
    const QString from = request.from.toUpper();
    const QString to = request.to.toUpper();
    if (!isCurrencyCode(from) || !isCurrencyCode(to) || !std::isfinite(request.amount))
        return failure(VALSORA_E_ARGUMENT, QStringLiteral("A currency code or the amount is not valid."));
    // Equal codes return the amount at rate 1 with status 0 (VALSORA_OK), touching neither the
    // cache nor the network, so they work even with no key.
    if (from == to) {
        Conversion same;
        same.value = request.amount;
        same.rate = 1.0;
        return same;
    }

    const QDate today = todayUtc();
    // A day of today or later is served from today's live table.
    const bool historical = request.day && *request.day < today;
    const QString kind = historical ? QStringLiteral("historical") : QStringLiteral("live");
    const QDate day = historical ? *request.day : today;
    const RateCache cache(settings.cacheDir);

    std::optional<RateTable> table = cache.load(kind, day);
    if (!table) {
        // Offline requests never fetch, so a cache miss ends here.
        if (!request.online)
            return failure(VALSORA_E_NETWORK, QStringLiteral("The rates of %1 are not cached.").arg(day.toString(Qt::ISODate)));
        Fetched fetched = fetch(settings, apiKey, historical ? std::optional<QDate>(day) : std::nullopt);
        if (fetched.status != VALSORA_OK)
            return failure(fetched.status, fetched.message);
        // The store result is ignored; the fetched table is used either way.
        cache.store(kind, day, fetched.table);
        table = std::move(fetched.table);
    }

    const std::optional<double> fromRate = table->rateOf(from);
    const std::optional<double> toRate = table->rateOf(to);
    if (!fromRate || !toRate)
        return failure(VALSORA_E_UNKNOWN_CURRENCY,
                       QStringLiteral("The rates of %1 do not know %2.").arg(day.toString(Qt::ISODate), !fromRate ? from : to));
    Conversion conversion;
    // Both rates are relative to the source currency. With source USD, EUR 0.9 and GBP 0.8,
    // converting EUR to GBP gives rate 0.8/0.9 ≈ 0.889, and 100 EUR gives 100/0.9*0.8 ≈ 88.89.
    conversion.rate = *toRate / *fromRate;
    conversion.value = request.amount / *fromRate * *toRate;
    // Rates are positive and finite, but a very large amount can still overflow.
    if (!std::isfinite(conversion.value))
        return failure(VALSORA_E_BAD_ANSWER, QStringLiteral("The rates give no finite amount."));
    return conversion;
}

} // namespace kestrum::valsora
