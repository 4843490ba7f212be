#pragma once

#include <memory>

#include <QString>

// What the start-up needs to know of the system: whether the database engine
// is usable, whether the desktop handler is there, the user's regional
// currency, and the disk setting the installer run looks at. Tests replace
// the system's answers with a FakePlatformProbes.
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
    // xdg-open, which opens web links, mail addresses and folders, is on the PATH.
    virtual bool desktopHandlerInstalled() const = 0;

    // Sector facts of the disk holding the data folder, as lines such as
    // "PhysicalBytesPerSector : 4096" (see SectorSize.h).
    virtual QString sectorInfo() const = 0;
    // Whether disks with sectors above 4096 bytes need the forced-size setting.
    virtual bool largeSectorsNeedSetting() const = 0;
    virtual bool forcedSectorSizeSet() const = 0;
    virtual void setForcedSectorSize() = 0;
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
    bool desktopHandlerInstalled() const override;
    // The data folder's disk, from sysfs. SQLite works on any sector size,
    // so no setting is ever needed and none is written.
    QString sectorInfo() const override;
    bool largeSectorsNeedSetting() const override { return false; }
    bool forcedSectorSizeSet() const override { return false; }
    void setForcedSectorSize() override;
};

// The system's answers, except that the desktop handler counts as present:
// for tests and tools that drive the windows on a machine without a desktop,
// where the start-up would otherwise offer to install it.
class HeadlessPlatformProbes : public SystemPlatformProbes {
public:
    bool desktopHandlerInstalled() const override { return true; }
};

// Fixed answers for tests.
class FakePlatformProbes : public PlatformProbes {
public:
    bool localDb = true;
    bool oleDbProvider = true;
    QString currencySymbol;
    QString currencyCode;
    bool desktopHandler = true;
    // The sector setting behaves as on a platform that needs it.
    QString sectorText;
    bool sectorSettingNeeded = true;
    bool forcedSectorSize = false;
    int forcedSectorSizeWrites = 0;

    bool localDbInstalled() const override { return localDb; }
    bool oleDbProviderInstalled() const override { return oleDbProvider; }
    QString regionalCurrencySymbol() const override { return currencySymbol; }
    QString regionalCurrencyCode() const override { return currencyCode; }
    bool desktopHandlerInstalled() const override { return desktopHandler; }
    QString sectorInfo() const override { return sectorText; }
    bool largeSectorsNeedSetting() const override { return sectorSettingNeeded; }
    bool forcedSectorSizeSet() const override { return forcedSectorSize; }
    void setForcedSectorSize() override
    {
        forcedSectorSize = true;
        ++forcedSectorSizeWrites;
    }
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
bool DesktopHandlerInstalled();

} // namespace kestrum
