/*
 * Performs a single HTTP GET with libcurl and reports the outcome as an HttpResult. collect is
 * curl's write callback; it fills a Download and stops the transfer once the body would pass
 * kMaxBody. httpGet sets the options, performs the request and then classifies the outcome in a
 * fixed order: too large, transport error, non-200 status, success.
 */
#include "valsora/HttpClient.h"

#include <memory>
#include <mutex>

#include <curl/curl.h>

namespace kestrum::valsora {

namespace {

// A rate table of every currency is some kilobytes; anything far larger is not
// an answer of a rate service.
constexpr qsizetype kMaxBody = 4 * 1024 * 1024;

struct CurlCleanup {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

struct Download {
    QByteArray body;
    bool tooLarge = false;
};

size_t collect(char* data, size_t size, size_t count, void* user)
{
    auto* download = static_cast<Download*>(user);
    const size_t bytes = size * count;
    // Returning fewer bytes than given makes curl abort. The tooLarge flag lets httpGet report the
    // size limit instead of a generic write error.
    if (download->body.size() + qsizetype(bytes) > kMaxBody) {
        download->tooLarge = true;
        return 0; // makes curl stop with a write error
    }
    download->body.append(data, qsizetype(bytes));
    return bytes;
}

void initialiseCurlOnce()
{
    static std::once_flag once;
    // curl_global_init is not thread-safe, so call_once runs it once per process.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

HttpResult httpGet(const QByteArray& url, long connectTimeoutMs, long totalTimeoutMs)
{
    initialiseCurlOnce();
    HttpResult result;
    std::unique_ptr<CURL, CurlCleanup> curl(curl_easy_init());
    if (!curl) {
        result.error = QStringLiteral("The HTTP client could not be started.");
        return result;
    }
    Download download;
    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, url.constData());
    // Only http and https may be used.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    // NOSIGNAL keeps curl from using signals for its time-outs, which matters when it runs outside
    // the main thread.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, connectTimeoutMs);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, totalTimeoutMs);
    curl_easy_setopt(handle, CURLOPT_USERAGENT, "libvalsora/1.0");
    // An empty string asks for every encoding curl supports and has curl decode the body.
    curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &download);

    const CURLcode code = curl_easy_perform(handle);
    // This is read even on failure; it stays 0 when no answer arrived.
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &result.httpStatus);
    // This is checked before the code, because an aborted write also yields a non-OK code.
    if (download.tooLarge) {
        result.error = QStringLiteral("The rate service sent an answer that is too large.");
        return result;
    }
    if (code != CURLE_OK) {
        // curl_easy_strerror gives the generic text of the code; the error
        // buffer could quote the address and with it the key.
        result.error = QStringLiteral("The rate service could not be reached: %1.")
                           .arg(QString::fromUtf8(curl_easy_strerror(code)));
        return result;
    }
    if (result.httpStatus != 200) {
        result.error = QStringLiteral("The rate service answered with HTTP status %1.").arg(result.httpStatus);
        return result;
    }
    result.ok = true;
    result.body = std::move(download.body);
    return result;
}

} // namespace kestrum::valsora
