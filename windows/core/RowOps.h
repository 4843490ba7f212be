#pragma once

#include <functional>

#include <QList>
#include <QString>
#include <QStringList>

namespace kestrum {

class Connection;
class DataSet;

// "" for no rows, "1 row", "n rows".
QString RowCountText(const DataSet& dataSet);

// Requeries and returns to the row with the same key, also when the requery failed.
void RequeryKeepPosition(DataSet& dataSet, const QString& keyFieldName);

// Process-wide registry of rows deleted in a grid but still shown struck out
// until the next requery. Looked up without regard to case; never pruned.
class DeletedRows {
public:
    static void add(const QString& key);
    static bool contains(const QString& key);
};

// "<window>.<data set>:<key field>:<key value>".
QString DeletedRowKey(const DataSet& dataSet, const QString& keyFieldName);
QString DeletedRowKey(const DataSet& dataSet, const QString& keyFieldName, int row); // of any row
// Silent abort when the current row was deleted (a deleted row is never edited).
void CheckRowNotDeleted(const DataSet& dataSet, const QString& keyFieldName);

// Record windows that show data a delete removes: per kind ("MANDATOR",
// "ARTIST", "COMMISSION", and "STATISTICS" for statistics of a mandator) the IDs.
struct AffectedWindows {
    QString kind;
    QStringList ids;
};
QList<AffectedWindows> AffectedWindowsOfDelete(Connection& connection, const QString& tableName,
                                               const QString& id);

struct DeleteCallbacks {
    std::function<bool()> confirm;                                  // true only for "Yes"
    std::function<void(const QList<AffectedWindows>&)> closeWindows; // before the row goes
};

// The confirmed cascading delete run by every BeforeDelete hook: asks, closes
// the windows that would show deleted data, deletes the row (the schema's
// cascading keys remove the rest), marks it deleted, moves the cursor on and
// always ends with SilentAbort so the data set does not delete the row itself.
[[noreturn]] void DeleteRowCascade(DataSet& dataSet, const QString& keyFieldName, const QString& tableName,
                                   const QString& tableKeyColumn, const DeleteCallbacks& callbacks);

} // namespace kestrum
