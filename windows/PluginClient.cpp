/*
 * Holds the one installed plug-in host as a plain pointer, set and read through these functions.
 */
#include "windows/PluginClient.h"

#include <QString>

namespace kestrum {

namespace {
PluginClient* g_client = nullptr;
}

PluginClient* pluginClient()
{
    return g_client;
}

void setPluginClient(PluginClient* client)
{
    g_client = client;
}

QString NoPluginHostText()
{
    return QStringLiteral("Statistics cannot be opened: this version has no plug-in host yet.");
}

} // namespace kestrum
