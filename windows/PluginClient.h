#pragma once

#include <QString>
#include <QUuid>

namespace kestrum {

class Connection;

// What the record windows ask of the plug-in host: the installed plug-ins
// register their statistics (table STATISTICS), and a double-click on a
// statistic is answered by the plug-in that offers it.
//
// The host that loads plug-ins implements this and installs itself with
// setPluginClient. Until one is installed there are no plug-ins: the
// statistics list shows whatever STATISTICS holds, and opening a statistic
// says that no plug-in host is available instead of pretending to open it.
class PluginClient {
public:
    virtual ~PluginClient() = default;

    // Every plug-in registers its statistics anew (a Mandator window's start-up).
    virtual void InitAllPlugins(Connection& connection) = 0;
    // The plug-in offering the statistic is asked what the click opens
    // (ClickEvent), and the answer is carried out (HandleClickResponse):
    // usually the Statistics window of that mandator.
    virtual void OpenStatistic(Connection& connection, const QUuid& mandatorId, const QUuid& statisticId) = 0;
};

// The installed host, or nullptr while the program has none. Not owned.
PluginClient* pluginClient();
void setPluginClient(PluginClient* client);

// What opening a statistic says while no host is installed.
QString NoPluginHostText();

} // namespace kestrum
