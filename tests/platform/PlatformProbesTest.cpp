#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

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

namespace {

// Sets an environment variable for the scope, then restores it.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value)
        : m_name(name), m_previous(qgetenv(name)), m_wasSet(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (m_wasSet)
            qputenv(m_name, m_previous);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    QByteArray m_previous;
    bool m_wasSet;
};

} // namespace

TEST(PlatformProbes, TheCLocaleHasNoCurrencySymbol)
{
    ScopedEnv all("LC_ALL", "C");
    EXPECT_EQ(SystemPlatformProbes().regionalCurrencySymbol(), QString());
}

TEST(PlatformProbes, TheMonetaryLocaleGivesItsSymbol)
{
    // The machine may carry no compiled locales; build one in a private folder.
    const QString localedef = QStandardPaths::findExecutable(QStringLiteral("localedef"));
    if (localedef.isEmpty())
        GTEST_SKIP() << "localedef is not installed";
    QTemporaryDir dir;
    QProcess build;
    build.start(localedef, {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"), QStringLiteral("UTF-8"),
                            dir.filePath(QStringLiteral("de_DE.UTF-8"))});
    ASSERT_TRUE(build.waitForFinished(60000));
    if (build.exitCode() != 0)
        GTEST_SKIP() << "no de_DE locale source";
    ScopedEnv path("LOCPATH", QFile::encodeName(dir.path()));
    ScopedEnv all("LC_ALL", QByteArray());
    qunsetenv("LC_ALL");
    ScopedEnv monetary("LC_MONETARY", "de_DE.UTF-8");
    ScopedEnv ctype("LC_CTYPE", "de_DE.UTF-8");
    EXPECT_EQ(SystemPlatformProbes().regionalCurrencySymbol(), QStringLiteral("€"));
}
