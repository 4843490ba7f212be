#include "platform/PlatformProbes.h"

#include <langinfo.h>
#include <locale.h>
#include <sqlite3.h>

#include <cwchar>
#include <memory>
#include <string>
#include <type_traits>

#include <QByteArray>
#include <QStandardPaths>

#include "common/Errors.h"
#include "platform/SectorSize.h"
#include "platform/UserFolders.h"

namespace kestrum {

namespace {

PlatformProbes* g_override = nullptr;

struct LocaleFreer {
    void operator()(locale_t loc) const { freelocale(loc); }
};
using LocaleHandle = std::unique_ptr<std::remove_pointer_t<locale_t>, LocaleFreer>;

// Makes a locale the calling thread's for the scope; the process-wide locale
// that Qt and the C library share is never touched.
class ThreadLocaleScope {
public:
    explicit ThreadLocaleScope(locale_t loc) : m_previous(uselocale(loc)) {}
    ~ThreadLocaleScope() { uselocale(m_previous); }
    ThreadLocaleScope(const ThreadLocaleScope&) = delete;
    ThreadLocaleScope& operator=(const ThreadLocaleScope&) = delete;

private:
    locale_t m_previous;
};

// The locale name the C library resolves for LC_MONETARY from the
// environment: LC_ALL, then LC_MONETARY, then LANG.
QByteArray monetaryLocaleName()
{
    for (const char* variable : {"LC_ALL", "LC_MONETARY", "LANG"}) {
        const QByteArray value = qgetenv(variable);
        if (!value.isEmpty())
            return value;
    }
    return QByteArrayLiteral("C");
}

// A text of the user's monetary locale, decoded with that locale's own
// character set. The character set belongs to LC_CTYPE, which may come from
// another locale or none (LC_MONETARY=de_DE.UTF-8 with LANG unset leaves it
// "C"), so both categories are opened from the monetary locale's name.
QString monetaryText(nl_item item)
{
    const QByteArray name = monetaryLocaleName();
    LocaleHandle loc(newlocale(LC_MONETARY_MASK | LC_CTYPE_MASK, name.constData(), nullptr));
    if (!loc)
        return {};
    const char* text = nl_langinfo_l(item, loc.get());
    if (!text || !*text)
        return {};
    ThreadLocaleScope scope(loc.get());
    std::mbstate_t state{};
    const char* source = text;
    const std::size_t length = std::mbsrtowcs(nullptr, &source, 0, &state);
    if (length == static_cast<std::size_t>(-1))
        return {};
    std::wstring wide(length, L'\0');
    source = text;
    state = std::mbstate_t{};
    std::mbsrtowcs(wide.data(), &source, length, &state);
    return QString::fromStdWString(wide);
}

} // namespace

bool SystemPlatformProbes::localDbInstalled() const
{
    return sqlite3_libversion_number() >= kMinimumSqliteVersion;
}

bool SystemPlatformProbes::oleDbProviderInstalled() const
{
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3_close_v2(raw);
    return rc == SQLITE_OK;
}

QString SystemPlatformProbes::regionalCurrencySymbol() const
{
    return monetaryText(CURRENCY_SYMBOL);
}

QString SystemPlatformProbes::regionalCurrencyCode() const
{
    // int_curr_symbol is the code followed by its separator ("DKK ").
    return monetaryText(INT_CURR_SYMBOL).trimmed();
}

bool SystemPlatformProbes::desktopHandlerInstalled() const
{
    return !QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty();
}

QString SystemPlatformProbes::sectorInfo() const
{
    return SectorInfoForPath(GetDataDirectory());
}

void SystemPlatformProbes::setForcedSectorSize()
{
    throw Error(QStringLiteral("This system needs no forced sector size."));
}

PlatformProbes& CurrentPlatformProbes()
{
    static SystemPlatformProbes system;
    return g_override ? *g_override : system;
}

ScopedPlatformProbes::ScopedPlatformProbes(PlatformProbes& probes)
    : m_previous(g_override)
{
    g_override = &probes;
}

ScopedPlatformProbes::~ScopedPlatformProbes()
{
    g_override = m_previous;
}

bool LocalDbInstalled()
{
    return CurrentPlatformProbes().localDbInstalled();
}

bool OleDbProviderInstalled()
{
    return CurrentPlatformProbes().oleDbProviderInstalled();
}

bool DesktopHandlerInstalled()
{
    return CurrentPlatformProbes().desktopHandlerInstalled();
}

} // namespace kestrum
