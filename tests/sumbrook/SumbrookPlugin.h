#pragma once

#include <QFileInfo>
#include <QString>
#include <QUuid>

#include "plugins/host/PluginFiles.h"

namespace kestrum::test {

// Sumbrook's statistics by the IDs the books store them under, written out
// here so that a changed ID in the plug-in shows as a failure.
inline const QUuid kRunning = QUuid::fromString(u"{6F7E0568-3612-4BD0-BEA6-B23560A5F594}");
inline const QUuid kYears = QUuid::fromString(u"{08F3D4C0-8DBD-4F3E-8891-241858779E49}");
inline const QUuid kMonths = QUuid::fromString(u"{2A7F1225-08A6-4B55-9EF7-75C7933DFBCA}");
inline const QUuid kWait = QUuid::fromString(u"{7A913ECF-16F1-493E-AEBA-5C41711068E2}");
inline const QUuid kTodo = QUuid::fromString(u"{1D9DB7D5-A5FD-405D-9AFF-7C1781D6E1C6}");
inline const QUuid kTop = QUuid::fromString(u"{636CD096-DB61-4ECF-BA79-00445AEB8798}");
inline const QUuid kYearDrill = QUuid::fromString(u"{8B46FC53-21E8-4E8C-AB60-AC9811B8D8B4}");
inline const QUuid kMonthDrill = QUuid::fromString(u"{804E25DD-5756-47E8-9727-5849DCF63E32}");

// Sumbrook.spl as the build put it beside the program.
inline QString sumbrookPlugin() { return QStringLiteral(SUMBROOK_PLUGIN); }

// Points the host at the program's own build folder, where the shipped
// plug-ins lie, for the life of the object.
class ShippedPluginFolder {
public:
    ShippedPluginFolder() : m_scope(QFileInfo(sumbrookPlugin()).absolutePath()) {}

private:
    ScopedPluginFolder m_scope;
};

} // namespace kestrum::test
