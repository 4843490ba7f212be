#pragma once

#include <cstdlib>
#include <string>

#include <QDate>
#include <QTemporaryDir>

#include "LoopbackRateServer.h"

namespace kestrum::test {

// Points the converter library at a loopback server and a cache folder of its
// own for the life of a test, with a short time-out so a slow answer costs little.
class ValsoraEnvironment {
public:
    explicit ValsoraEnvironment(const std::string& baseUrl, const char* timeoutMs = "1500")
    {
        ::setenv("no_proxy", "*", 1);
        ::setenv("VALSORA_BASE_URL", baseUrl.c_str(), 1);
        ::setenv("VALSORA_CACHE_DIR", cacheDir().toLocal8Bit().constData(), 1);
        ::setenv("VALSORA_TIMEOUT_MS", timeoutMs, 1);
        ::setenv("VALSORA_CONNECT_TIMEOUT_MS", "1000", 1);
    }
    ~ValsoraEnvironment()
    {
        for (const char* name : {"VALSORA_BASE_URL", "VALSORA_CACHE_DIR", "VALSORA_TIMEOUT_MS", "VALSORA_CONNECT_TIMEOUT_MS"})
            ::unsetenv(name);
    }
    QString cacheDir() const { return m_root.path() + QStringLiteral("/cache/rates"); }

private:
    QTemporaryDir m_root;
};

inline double serialOf(const QDate& day, double timeOfDay = 0.5)
{
    return double(QDate(1899, 12, 30).daysTo(day)) + timeOfDay;
}

} // namespace kestrum::test
