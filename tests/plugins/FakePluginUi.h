/*
 * Stands in for the host's user interface in plug-in tests. While an object exists it is the
 * registered PluginUi instance. It appends every request it receives to a public list or counter
 * that the tests inspect.
 */
#pragma once

#include <QList>
#include <QStringList>
#include <QUuid>

#include "plugins/host/PluginUi.h"
#include "plugins/share/PluginRecords.h"

namespace kestrum::test {

// Records what the host asks of the user interface, installed for the life
// of the object.
class FakePluginUi : public PluginUi {
public:
    // Destroying one resets the instance to null, not to any interface registered before it.
    FakePluginUi() { PluginUi::setInstance(this); }
    ~FakePluginUi() override { PluginUi::setInstance(nullptr); }

    void showPluginError(const QString& text) override { errors.append(text); }
    void beep() override { ++beeps; }
    void openDbObject(const QString& tableName, const QUuid& id) override { opened.append({tableName, id}); }
    void showStatistics(const QString& connectionString, const QUuid& mandatorId,
                        const TKestrumPluginClickResponse& response) override
    {
        statistics.append({connectionString, mandatorId, response});
    }

    struct Statistics {
        QString connectionString;
        QUuid mandatorId;
        TKestrumPluginClickResponse response;
    };
    QStringList errors;
    int beeps = 0;
    QList<QPair<QString, QUuid>> opened;
    QList<Statistics> statistics;
};

} // namespace kestrum::test
