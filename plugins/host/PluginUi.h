#pragma once

#include <QString>
#include <QUuid>

namespace kestrum {

struct TKestrumPluginClickResponse;

// What the plug-in host asks of the user interface. The program installs the
// implementation over its windows; tests install a fake, so the host runs
// without a single widget.
class PluginUi {
public:
    virtual ~PluginUi() = default;

    // The error of one plug-in: a warning box with the application title.
    virtual void showPluginError(const QString& text) = 0;
    // No plug-in handled a click.
    virtual void beep() = 0;
    // craObject: the record window of the row, when the row exists.
    virtual void openDbObject(const QString& tableName, const QUuid& id) = 0;
    // craStatistics: the open Statistics window with this identity brought to
    // the front, or a new one connected with connectionString.
    virtual void showStatistics(const QString& connectionString, const QUuid& mandatorId,
                                const TKestrumPluginClickResponse& response) = 0;

    // The installed implementation; without one, errors go to the log and
    // nothing opens.
    static PluginUi& instance();
    // Not owned; nullptr restores the default.
    static void setInstance(PluginUi* ui);
};

} // namespace kestrum
