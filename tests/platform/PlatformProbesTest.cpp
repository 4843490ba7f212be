#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QByteArray>

#include "platform/PlatformProbes.h"

using namespace kestrum;

TEST(PlatformProbes, TheSystemHasAUsableEngine)
{
    SystemPlatformProbes system;
    EXPECT_EQ(system.localDbInstalled(), sqlite3_libversion_number() >= SystemPlatformProbes::kMinimumSqliteVersion);
    EXPECT_TRUE(system.localDbInstalled()); // Debian 12 ships 3.40
    EXPECT_TRUE(system.oleDbProviderInstalled());
    EXPECT_TRUE(LocalDbInstalled());
    EXPECT_TRUE(OleDbProviderInstalled());
}

TEST(PlatformProbes, AFakeAnswersForItsScopeOnly)
{
    FakePlatformProbes fake;
    fake.localDb = false;
    fake.oleDbProvider = false;
    fake.currencySymbol = QStringLiteral("€");
    {
        ScopedPlatformProbes scope(fake);
        EXPECT_FALSE(LocalDbInstalled());
        EXPECT_FALSE(OleDbProviderInstalled());
        EXPECT_EQ(CurrentPlatformProbes().regionalCurrencySymbol(), QStringLiteral("€"));
    }
    EXPECT_TRUE(LocalDbInstalled());
}

TEST(PlatformProbes, TheCLocaleHasNoCurrencySymbol)
{
    const QByteArray previous = qgetenv("LC_ALL");
    qputenv("LC_ALL", "C");
    EXPECT_EQ(SystemPlatformProbes().regionalCurrencySymbol(), QString());
    if (previous.isNull())
        qunsetenv("LC_ALL");
    else
        qputenv("LC_ALL", previous);
}
