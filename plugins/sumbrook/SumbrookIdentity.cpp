#include "plugins/sumbrook/SumbrookIdentity.h"

namespace kestrum::sumbrook {

TZynPluginAuthorInfo AuthorInfo()
{
    TZynPluginAuthorInfo info;
    info.PluginName = QStringLiteral("Sumbrook Plugin");
    info.PluginAuthor = QStringLiteral("the Kestrum2 developers");
    info.PluginVersion = QStringLiteral("1.1");
    info.PluginCopyright = QStringLiteral("Copyright the Kestrum2 developers");
    info.PluginLicense = QStringLiteral("Apache 2.0");
    return info;
}

} // namespace kestrum::sumbrook
