#pragma once

#include <QString>
#include <QStringList>

namespace kestrum {

class Connection;

// The views in the order they must be created: vw_ARTIST reads
// vw_COMMISSION_EVENT and vw_ARTIST_EVENT.
const QStringList& viewScriptNames();

// Creates the tables and views of an empty database the way the installer
// leaves them (CONFIG with READ_ONLY and HIDDEN, no LEGACY_ID columns), but
// without configuration keys or mandators. Stands in for InstallSchema in the
// view tests and the view benchmark until the installer is merged.
void createViewSchema(Connection& connection);

// Drops and re-creates the twelve views from the compiled-in scripts.
void createViews(Connection& connection);

} // namespace kestrum
