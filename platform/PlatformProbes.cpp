#include "platform/PlatformProbes.h"

#include <langinfo.h>
#include <locale.h>
#include <sqlite3.h>

#include <memory>
#include <type_traits>

#include <QStringDecoder>

namespace kestrum {

namespace {

PlatformProbes* g_override = nullptr;

struct LocaleFreer {
    void operator()(locale_t loc) const { freelocale(loc); }
};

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
    // The user's monetary locale from the environment, without touching the
    // process-wide locale that Qt and the C library share.
    std::unique_ptr<std::remove_pointer_t<locale_t>, LocaleFreer> loc(
        newlocale(LC_MONETARY_MASK | LC_CTYPE_MASK, "", nullptr));
    if (!loc)
        return {};
    const char* symbol = nl_langinfo_l(CURRENCY_SYMBOL, loc.get());
    const char* codeset = nl_langinfo_l(CODESET, loc.get());
    if (!symbol || !*symbol)
        return {};
    QStringDecoder decoder(codeset && *codeset ? codeset : "UTF-8");
    if (!decoder.isValid())
        return QString::fromLocal8Bit(symbol);
    return decoder.decode(QByteArrayView(symbol));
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

} // namespace kestrum
