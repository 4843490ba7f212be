#pragma once

#include <functional>

#include "plugins/host/PluginUi.h"

namespace kestrum {

class DataWindow;
class WindowHost;

// The plug-in host's user interface in the program: message boxes and the
// beep through Dialogs, record windows through the main window's
// OpenDbObject, Statistics windows found by their identity or started anew.
class StatisticsWindowUi : public PluginUi {
public:
    // Connects a new data window with the connection string, places,
    // initialises and shows it; nullptr when it closed again during its start.
    using StartWindow = std::function<DataWindow*(DataWindow* window, const QString& connectionString)>;
    StatisticsWindowUi(WindowHost& host, StartWindow start);

    void showPluginError(const QString& text) override;
    void beep() override;
    void openDbObject(const QString& tableName, const QUuid& id) override;
    void showStatistics(const QString& connectionString, const QUuid& mandatorId,
                        const TKestrumPluginClickResponse& response) override;

private:
    WindowHost& m_host;
    StartWindow m_start;
};

} // namespace kestrum
