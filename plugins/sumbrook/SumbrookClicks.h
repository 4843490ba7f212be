#pragma once

#include <QString>
#include <QUuid>

#include "plugins/share/PluginRecords.h"

// What Sumbrook answers to InitW and ClickEventW. Bad arguments and a failed
// connection leave as PluginResult, every other failure as an exception.
namespace kestrum::sumbrook {

// Registers the six statistics in STATISTICS.
void RegisterStatistics(const QString& connectionString);

// The answer to opening or refreshing a statistic (item is one of the two
// item GUIDs) or to a double-click on a row (item is the row's __ID).
TKestrumPluginClickResponse ClickEvent(const QString& connectionString, const QUuid& mandator, const QUuid& statistic,
                                       const QUuid& item);

} // namespace kestrum::sumbrook
