#pragma once

#include <QFileInfo>
#include <QString>

#include "plugins/host/PluginFiles.h"

namespace kestrum::test {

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
