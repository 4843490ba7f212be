#pragma once

#include <QByteArray>
#include <QString>

namespace kestrum::valsora {

struct HttpResult {
    bool ok = false;       // a complete answer with HTTP status 200 arrived
    long httpStatus = 0;   // 0 when no answer arrived
    QByteArray body;
    QString error;         // why it failed; never contains the address, which carries the key
};

// One GET over libcurl. Redirects are not followed, because the address
// carries the API key and must not be handed on to another host.
HttpResult httpGet(const QByteArray& url, long connectTimeoutMs, long totalTimeoutMs);

} // namespace kestrum::valsora
