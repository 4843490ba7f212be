#pragma once

#include <QString>

namespace kestrum::valsora {

// Where the library finds the rate service and its cache. Read from the
// environment on every conversion, so a test or a user of another compatible
// service can redirect it without rebuilding:
//   VALSORA_BASE_URL           default http://api.currencylayer.com
//   VALSORA_CACHE_DIR          default $XDG_CACHE_HOME/kestrum2/rates or ~/.cache/kestrum2/rates
//   VALSORA_CONNECT_TIMEOUT_MS default 5000
//   VALSORA_TIMEOUT_MS         default 15000 (the whole request)
struct Settings {
    QString baseUrl;
    QString cacheDir; // empty: no cache
    long connectTimeoutMs = 5000;
    long totalTimeoutMs = 15000;

    static Settings fromEnvironment();
};

} // namespace kestrum::valsora
