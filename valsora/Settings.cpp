/*
 * Builds Settings from environment variables, trimming each value and falling back to defaults
 * when a value is empty or unusable.
 */
#include "valsora/Settings.h"

#include <QDir>

namespace kestrum::valsora {

namespace {

QString environment(const char* name)
{
    return qEnvironmentVariable(name).trimmed();
}

long positiveMilliseconds(const char* name, long fallback)
{
    bool ok = false;
    const long value = environment(name).toLong(&ok);
    // Text that is not a number, and values of zero or below, fall back to the default.
    return ok && value > 0 ? value : fallback;
}

QString defaultCacheDir()
{
    QString base = environment("XDG_CACHE_HOME");
    // The XDG rules say a relative value is to be ignored.
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
        const QString home = QDir::homePath();
        // With no usable home folder the cache folder stays empty, which turns caching off.
        if (home.isEmpty() || home == QDir::rootPath())
            return {};
        base = home + QStringLiteral("/.cache");
    }
    return base + QStringLiteral("/kestrum2/rates");
}

} // namespace

Settings Settings::fromEnvironment()
{
    Settings settings;
    settings.baseUrl = environment("VALSORA_BASE_URL");
    if (settings.baseUrl.isEmpty())
        settings.baseUrl = QStringLiteral("http://api.currencylayer.com");
    settings.cacheDir = environment("VALSORA_CACHE_DIR");
    if (settings.cacheDir.isEmpty())
        settings.cacheDir = defaultCacheDir();
    settings.connectTimeoutMs = positiveMilliseconds("VALSORA_CONNECT_TIMEOUT_MS", settings.connectTimeoutMs);
    settings.totalTimeoutMs = positiveMilliseconds("VALSORA_TIMEOUT_MS", settings.totalTimeoutMs);
    return settings;
}

} // namespace kestrum::valsora
