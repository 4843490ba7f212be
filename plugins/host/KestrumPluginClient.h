#pragma once

#include <QStringList>
#include <QUuid>

#include "plugins/share/PluginRecords.h"

namespace kestrum {

class Connection;

// The three walks over the plug-in files. Each file is loaded for the one
// operation and unloaded at once; an error of one plug-in is shown through
// PluginUi and the walk goes on with the next file; a SilentAbort ends the
// walk and reaches the caller. None is called while the caller's connection
// has a transaction open.
class TKestrumPluginClient {
public:
    // Appends the description lines of every valid plug-in (the About box).
    static void GetVersionInfoOfPlugins(QStringList& outSL);
    // Empties STATISTICS and lets every plug-in register its statistics.
    static void InitAllPlugins(Connection& AdoConn);
    // Asks the plug-ins in turn until one handles the click; beeps when none does.
    // A plug-in answering craAbort ends the action with a SilentAbort.
    static TKestrumPluginClickResponse ClickEvent(Connection& AdoConn, const QUuid& MandatorGuid,
                                                  const QUuid& StatGuid, const QUuid& ItemGuid);
};

// Carries out a plug-in's answer: opens a record window (craObject) or a
// Statistics window (craStatistics), ends the action (craAbort), or nothing.
void HandleClickResponse(Connection& connection, const QUuid& mandatorId, const TKestrumPluginClickResponse& response);

} // namespace kestrum
