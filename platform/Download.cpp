/*
 * Downloads a URL over HTTP or HTTPS with libcurl into a QSaveFile, following redirects itself.
 * The header callback reads each answer's status when its header block ends and opens the file
 * only for a 200 answer, refusing any other body; the body callback writes and reports progress,
 * and the progress callback sees a termination request even when no data arrive. DownloadFile
 * loops over redirects, resolving each Location against the current URL, and commits the file only
 * after a complete 200 transfer, so a failed download leaves an existing file untouched.
 */
#include "platform/Download.h"

#include <climits>
#include <memory>
#include <mutex>
#include <optional>

#include <curl/curl.h>

#include <QSaveFile>
#include <QUrl>

#include "common/Errors.h"
#include "platform/Termination.h"

namespace kestrum {

namespace {

// Redirects are counted in DownloadFile because curl's own following is switched off.
constexpr int kMaxRedirects = 5;
constexpr char kUserAgent[] =
    "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/128.0.0.0 Safari/537.36";
// A server that stops sending must not hold the program forever: below one
// byte per second for a minute counts as a broken connection.
constexpr long kConnectTimeoutSeconds = 30;
constexpr long kLowSpeedSeconds = 60;

struct CurlCleanup {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct SlistCleanup {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

void initialiseCurlOnce()
{
    static std::once_flag once;
    // curl_global_init is not thread-safe, so call_once runs it a single time for the process.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Example: 5000000 bytes >> 10 gives 4882 KiB; larger lengths clamp to INT_MAX for the int-based
// progress.
int toKib(curl_off_t bytes)
{
    const curl_off_t kib = bytes >> 10;
    return kib > INT_MAX ? INT_MAX : int(kib);
}

// One request: the status and headers decide whether the body is wanted;
// only a 200 answer's body reaches the file.
struct Transfer {
    CURL* curl = nullptr;
    QSaveFile* file = nullptr;
    DownloadProgress* progress = nullptr;
    long status = 0;
    bool headersDone = false;
    bool terminated = false;
    QString writeError;
    QByteArray location;
    // Body bytes received; only a 200 answer's body is counted, so redirects do not inflate it.
    curl_off_t received = 0;
};

// Called once per header line and with an empty line at the end of each header block; the status
// is read only then, since 1xx answers and redirects each end with their own empty line. Returning
// 0 makes curl abort the transfer.
size_t onHeader(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    if (transfer->headersDone)
        return bytes; // trailers after a chunked body
    const QByteArray line = QByteArray(data, qsizetype(bytes)).trimmed();
    if (!line.isEmpty()) {
        // Example: the line "Location: /next" stores "/next".
        if (line.size() > 9 && line.first(9).compare("location:", Qt::CaseInsensitive) == 0)
            transfer->location = line.mid(9).trimmed();
        return bytes;
    }
    long status = 0;
    curl_easy_getinfo(transfer->curl, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 100 && status < 200)
        return bytes; // an interim answer; the real one follows
    transfer->status = status;
    transfer->headersDone = true;
    // curl then reports a write error, but headersDone and status let DownloadFile handle it as a
    // redirect or an HTTP error.
    if (status != 200)
        return 0; // the body of a redirect or an error is not wanted
    // The file is opened only now, so no other answer creates or truncates anything.
    if (!transfer->file->open(QIODevice::WriteOnly)) {
        transfer->writeError = transfer->file->errorString();
        return 0;
    }
    if (transfer->progress) {
        curl_off_t length = -1;
        curl_easy_getinfo(transfer->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        // An unknown length (-1) gives a maximum of 0.
        transfer->progress->setMaximum(length >= 0 ? toKib(length) : 0);
    }
    return bytes;
}

size_t onBody(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    // A short write stops the transfer; DownloadFile reports writeError ahead of the curl code.
    if (transfer->file->write(data, qint64(bytes)) != qint64(bytes)) {
        transfer->writeError = transfer->file->errorString();
        return 0;
    }
    transfer->received += curl_off_t(bytes);
    if (transfer->progress)
        transfer->progress->setPosition(toKib(transfer->received));
    // Checked after each chunk, so a termination request also ends a fast download.
    if (TerminationRequested()) {
        transfer->terminated = true;
        return 0;
    }
    return bytes;
}

// Also called while no data arrive, so a request to end is seen on a stalled line.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* transfer = static_cast<Transfer*>(user);
    if (TerminationRequested()) {
        transfer->terminated = true;
        // A nonzero return makes curl abort the transfer; DownloadFile checks terminated before
        // anything else.
        return 1;
    }
    return 0;
}

// Prefers the detailed message curl left in the error buffer over the generic text of the code.
QString curlText(CURLcode code, const char* buffer)
{
    return QString::fromUtf8(buffer && *buffer ? buffer : curl_easy_strerror(code));
}

} // namespace

void DownloadFile(const QString& url, const QString& fileName, DownloadProgress* progress)
{
    initialiseCurlOnce();
    std::unique_ptr<CURL, CurlCleanup> curl(curl_easy_init());
    if (!curl)
        throw Error(formatMessage(QStringLiteral("Error initializing libcurl: %s"),
                                  {QStringLiteral("the HTTP client could not be created")}));
    // The cache-control lines make proxies fetch anew instead of answering from their store.
    std::unique_ptr<curl_slist, SlistCleanup> headers(curl_slist_append(nullptr, "Cache-Control: no-cache"));
    // The returned list head is taken back into headers, which frees the whole list at the end.
    headers.reset(curl_slist_append(headers.release(), "Pragma: no-cache"));

    QSaveFile file(fileName);
    Transfer transfer;
    transfer.curl = curl.get();
    transfer.file = &file;
    transfer.progress = progress;
    char errorBuffer[CURL_ERROR_SIZE];

    CURL* handle = curl.get();
    // Every redirect target is set again as CURLOPT_URL, so this limit to http and https applies
    // to each of them.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L); // counted here, see below
    // Keeps curl from using signals for its timeouts, which matters in threaded programs.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer);

    QByteArray current = url.toUtf8();
    int redirects = 0;
    for (;;) {
        // Per-attempt state is reset because the same Transfer serves every request of the
        // redirect chain.
        transfer.status = 0;
        transfer.headersDone = false;
        transfer.location.clear();
        errorBuffer[0] = '\0';
        curl_easy_setopt(handle, CURLOPT_URL, current.constData());
        const CURLcode code = curl_easy_perform(handle);
        if (transfer.terminated)
            throw SilentAbort();
        if (!transfer.writeError.isEmpty())
            throw Error(QStringLiteral("Cannot write the file %1: %2").arg(fileName, transfer.writeError));
        // No finished header block means the request failed before any answer, such as a
        // connection or TLS error.
        if (!transfer.headersDone)
            throw Error(formatMessage(QStringLiteral("Error opening request: %s"), {curlText(code, errorBuffer)}));
        // A 3xx answer without a Location falls through to the HTTP error below.
        if (transfer.status >= 300 && transfer.status <= 399 && !transfer.location.isEmpty()) {
            if (++redirects > kMaxRedirects)
                throw Error(QStringLiteral("Error: Too many redirects"));
            // A relative address counts from the one that answered.
            current = QUrl(QString::fromUtf8(current))
                          .resolved(QUrl::fromEncoded(transfer.location))
                          .toEncoded();
            continue;
        }
        if (transfer.status != 200)
            throw Error(formatMessage(QStringLiteral("HTTP Error %d with %s request %s"),
                                      {QString::number(transfer.status), QStringLiteral("GET"),
                                       QString::fromUtf8(current)}));
        // Checked after the status because a refused non-200 body also ends in a curl error; for a
        // 200 answer any error means the body is incomplete.
        if (code != CURLE_OK)
            throw Error(formatMessage(QStringLiteral("Error reading response: %s"), {curlText(code, errorBuffer)}));
        break;
    }
    // Only now does the downloaded file replace fileName.
    if (!file.commit())
        throw Error(QStringLiteral("Cannot write the file %1: %2").arg(fileName, file.errorString()));
}

} // namespace kestrum
