#pragma once

#include <QString>
#include <QUuid>

#include "db/Connection.h"

// The views behind Sumbrook's statistics, over vw_COMMISSION and vw_ARTIST.
namespace kestrum::sumbrook {

// The SELECT of a statistic's view named `name` (the sums hash the name into
// their row IDs). Empty for a GUID that is not Sumbrook's.
QString ViewSelect(const QUuid& statistic, const QString& name);

// Creates the statistic's view anew under its object name, in one short
// transaction (the drop and the create), so a reader never finds it missing.
void CreateStatisticView(Connection& connection, const QUuid& statistic);

} // namespace kestrum::sumbrook
