#pragma once

#include <optional>

#include <QString>
#include <QUuid>

#include "db/Connection.h"

// The views behind Sumbrook's statistics, over vw_COMMISSION and vw_ARTIST.
namespace kestrum::sumbrook {

// The SELECT of a statistic's view named `name` (the sums hash the name into
// their row IDs). Empty for a GUID that is not Sumbrook's.
QString ViewSelect(const QUuid& statistic, const QString& name);

// A row of the yearly or monthly sums: its direction ("IN", "OUT") and period
// (the year, or "YYYY-MM").
struct SumsRow {
    QString direction;
    QString period;
};

// The row `row` of the sums view named `name` for `mandator`, found without
// working the sums out; nullopt when the sums have no such row.
std::optional<SumsRow> FindSumsRow(Connection& connection, const QString& name, bool months, const QUuid& mandator,
                                   const QUuid& row);

// Creates the statistic's view anew under its object name, in one short
// transaction (the drop and the create), so a reader never finds it missing.
void CreateStatisticView(Connection& connection, const QUuid& statistic);

} // namespace kestrum::sumbrook
