#pragma once

#include <memory>

#include <QString>

// What the start-up needs to know of the system: whether the database engine
// is usable, and the user's regional currency. Tests replace the
// system's answers with a FakePlatformProbes.
namespace kestrum {

class PlatformProbes {
public:
    virtual ~PlatformProbes() = default;
    virtual bool localDbInstalled() const = 0;
    virtual bool oleDbProviderInstalled() const = 0;
    // Currency symbol of the user's LC_MONETARY locale ("€", "$", "kr."), or empty.
    virtual QString regionalCurrencySymbol() const = 0;
    // International currency code of that locale ("EUR", "DKK"), or empty.
    virtual QString regionalCurrencyCode() const = 0;
};

// The answers of this Linux system.
class SystemPlatformProbes : public PlatformProbes {
public:
    // STRICT tables need 3.37; the views' window functions 3.25, DROP COLUMN 3.35.
    static constexpr int kMinimumSqliteVersion = 3037000;

    bool localDbInstalled() const override;
    bool oleDbProviderInstalled() const override;
    QString regionalCurrencySymbol() const override;
    QString regionalCurrencyCode() const override;
};

// Fixed answers for tests.
class FakePlatformProbes : public PlatformProbes {
public:
    bool localDb = true;
    bool oleDbProvider = true;
    QString currencySymbol;
    QString currencyCode;

    bool localDbInstalled() const override { return localDb; }
    bool oleDbProviderInstalled() const override { return oleDbProvider; }
    QString regionalCurrencySymbol() const override { return currencySymbol; }
    QString regionalCurrencyCode() const override { return currencyCode; }
};

// The probes in use: the system's unless a test installed others.
PlatformProbes& CurrentPlatformProbes();

// Installs probes for the lifetime of the scope, then restores the previous.
class ScopedPlatformProbes {
public:
    explicit ScopedPlatformProbes(PlatformProbes& probes);
    ~ScopedPlatformProbes();
    ScopedPlatformProbes(const ScopedPlatformProbes&) = delete;
    ScopedPlatformProbes& operator=(const ScopedPlatformProbes&) = delete;

private:
    PlatformProbes* m_previous;
};

bool LocalDbInstalled();
bool OleDbProviderInstalled();

} // namespace kestrum
