/*
 * Tests the platform probes: the system implementation's database and provider checks, a fake
 * installed for a scope through ScopedPlatformProbes, and the currency symbol and code read from
 * the locale environment. The monetary tests compile real locales with localedef into one
 * temporary folder shared by the suite. They point LOCPATH at that folder, set the locale
 * variables around each probe and restore them afterwards. Tests skip when localedef or a locale
 * source is missing.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <initializer_list>
#include <string>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "platform/PlatformProbes.h"

using namespace kestrum;

TEST(PlatformProbes, TheSystemHasAUsableEngine)
{
    SystemPlatformProbes system;
    // The system answer must agree with comparing the linked SQLite library's version against the
    // minimum.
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
    // Once the scope ends, the system probes answer again.
    EXPECT_TRUE(LocalDbInstalled());
}

namespace {

// Sets an environment variable for the scope, or unsets it (a null value),
// then restores it.
class ScopedEnv {
public:
    // The previous value and whether it existed are both taken before the change, since qgetenv
    // alone cannot tell unset from set to empty.
    ScopedEnv(const char* name, const QByteArray& value)
        : m_name(name), m_previous(qgetenv(name)), m_wasSet(qEnvironmentVariableIsSet(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnv()
    {
        // A variable that was unset is removed again rather than restored as empty.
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
    // LC_ALL overrides every other category, so the probes see the C locale whatever the machine
    // sets.
    ScopedEnv all("LC_ALL", "C");
    EXPECT_EQ(SystemPlatformProbes().regionalCurrencySymbol(), QString());
    EXPECT_EQ(SystemPlatformProbes().regionalCurrencyCode(), QString());
}

// A locale to compile: its source, character map and the name it goes by.
struct LocaleSource {
    const char* source;
    const char* charmap;
    const char* name;
};

// Real monetary locales. The machine may carry no compiled locales, so each
// test builds the few it needs in a private folder (once per process).
class MonetaryLocale : public ::testing::Test {
protected:
    static void TearDownTestSuite()
    {
        // s_dir is shared by all tests of the suite and removed once, after the last.
        delete s_dir;
        s_dir = nullptr;
    }

    // Empty when every locale is there, else why not.
    static std::string build(std::initializer_list<LocaleSource> locales)
    {
        const QString localedef = QStandardPaths::findExecutable(QStringLiteral("localedef"));
        if (localedef.isEmpty())
            return "localedef is not installed";
        if (!s_dir)
            s_dir = new QTemporaryDir;
        for (const LocaleSource& l : locales) {
            const QString target = s_dir->filePath(QString::fromLatin1(l.name));
            // Already compiled by an earlier test in this process.
            if (QFileInfo::exists(target))
                continue;
            QProcess process;
            process.start(localedef, {QStringLiteral("-i"), QString::fromLatin1(l.source), QStringLiteral("-f"),
                                      QString::fromLatin1(l.charmap), target});
            // Each locale gets up to two minutes; a timeout, a crash or a non-zero exit counts as
            // a missing source.
            if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
                process.exitCode() != 0)
                return std::string("no locale source for ") + l.name;
        }
        return {};
    }

    // The environment of a user who set only some categories.
    struct Environment {
        // A default QByteArray is null, so a field left as {} unsets that variable rather than
        // setting it empty.
        QByteArray lcAll, lcMonetary, lcCtype, lang;
    };
    static QString symbolUnder(const Environment& e) { return under(e, &SystemPlatformProbes::regionalCurrencySymbol); }
    static QString codeUnder(const Environment& e) { return under(e, &SystemPlatformProbes::regionalCurrencyCode); }

private:
    static QString under(const Environment& e, QString (SystemPlatformProbes::*probe)() const)
    {
        // LOCPATH points locale lookups at the private folder.
        ScopedEnv path("LOCPATH", QFile::encodeName(s_dir->path()));
        ScopedEnv all("LC_ALL", e.lcAll);
        ScopedEnv monetary("LC_MONETARY", e.lcMonetary);
        ScopedEnv ctype("LC_CTYPE", e.lcCtype);
        ScopedEnv lang("LANG", e.lang);
        // A fresh probe object is built after the variables are set, and the ScopedEnv objects
        // restore them in reverse order on return.
        return (SystemPlatformProbes().*probe)();
    }

    static inline QTemporaryDir* s_dir = nullptr;
};

constexpr LocaleSource kGermanUtf8{"de_DE", "UTF-8", "de_DE.UTF-8"};

TEST_F(MonetaryLocale, TheMonetaryLocaleGivesItsSymbol)
{
    if (const std::string missing = build({kGermanUtf8}); !missing.empty())
        GTEST_SKIP() << missing;
    // The fields are LC_ALL, LC_MONETARY, LC_CTYPE and LANG, in that order.
    EXPECT_EQ(symbolUnder({{}, "de_DE.UTF-8", "de_DE.UTF-8", {}}), QStringLiteral("€"));
    EXPECT_EQ(codeUnder({{}, "de_DE.UTF-8", "de_DE.UTF-8", {}}), QStringLiteral("EUR"));
}

// The symbol is decoded with the monetary locale's own character set, not
// with LC_CTYPE's: a user who set only LC_MONETARY (or set LC_CTYPE to
// another locale) gets "€", never three replacement characters.
TEST_F(MonetaryLocale, TheSymbolIsDecodedWithTheMonetaryLocalesCharacterSet)
{
    const std::string missing = build({kGermanUtf8,
                                       {"da_DK", "UTF-8", "da_DK.UTF-8"},
                                       {"de_DE@euro", "ISO-8859-15", "de_DE.ISO-8859-15@euro"}});
    if (!missing.empty())
        GTEST_SKIP() << missing;
    // Rows vary one category at a time: LC_CTYPE as C or another character set, an ISO-8859-15
    // monetary locale, and LANG as the only source. The Danish rows show LC_MONETARY and LC_ALL
    // overriding LANG and LC_MONETARY, and no locale or an unknown one gives empty strings.
    const struct {
        Environment environment;
        const char* symbol;
        const char* code;
    } cases[] = {
        {{{}, "de_DE.UTF-8", {}, {}}, "€", "EUR"},
        {{{}, "de_DE.UTF-8", "C", {}}, "€", "EUR"},
        {{{}, "de_DE.UTF-8", "de_DE.ISO-8859-15@euro", {}}, "€", "EUR"},
        {{{}, "de_DE.ISO-8859-15@euro", {}, {}}, "€", "EUR"},
        {{{}, "de_DE.ISO-8859-15@euro", "de_DE.UTF-8", {}}, "€", "EUR"},
        {{{}, {}, {}, "de_DE.UTF-8"}, "€", "EUR"},
        {{{}, "da_DK.UTF-8", {}, "de_DE.UTF-8"}, "kr.", "DKK"},
        {{"da_DK.UTF-8", "de_DE.UTF-8", {}, {}}, "kr.", "DKK"},
        {{{}, {}, {}, {}}, "", ""},
        {{{}, "xx_YY.UTF-8", {}, {}}, "", ""},
    };
    for (const auto& c : cases) {
        const Environment& e = c.environment;
        // The label names the environment of a failing row.
        const std::string label = "LC_ALL=" + e.lcAll.toStdString() + " LC_MONETARY=" + e.lcMonetary.toStdString() +
                                  " LC_CTYPE=" + e.lcCtype.toStdString() + " LANG=" + e.lang.toStdString();
        EXPECT_EQ(symbolUnder(e), QString::fromUtf8(c.symbol)) << label;
        EXPECT_EQ(codeUnder(e), QString::fromUtf8(c.code)) << label;
    }
}
