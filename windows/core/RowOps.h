#pragma once

#include <functional>

#include <QList>
#include <QString>
#include <QStringList>

#include "books/DeleteCascade.h"

namespace kestrum {

class Connection;
class DataSet;

// A row the user starts gets a new time-ordered ID and, in a grid of a
// record's rows, the ID of that record (parentField empty: no parent).
void SetNewRowIds(DataSet& row, Connection& connection, const QString& parentField = QString(),
                  const QString& parentKey = QString());
// The date a new payment or event gets: today, without a time, as the tables
// hold dates ("YYYY-MM-DD 00:00:00").
QString NewRowDate();

// "" for no rows, "1 row", "n rows".
QString RowCountText(const DataSet& dataSet);

// Requeries and returns to the row with the same key, also when the requery failed.
void RequeryKeepPosition(DataSet& dataSet, const QString& keyFieldName);

// "<window>.<data set>:<key field>:<key value>".
QString DeletedRowKey(const DataSet& dataSet, const QString& keyFieldName);
QString DeletedRowKey(const DataSet& dataSet, const QString& keyFieldName, int row); // of any row
// Silent abort when the current row is marked deleted in its data set (a deleted row is never edited).
void CheckRowNotDeleted(const DataSet& dataSet, const QString& keyFieldName);

struct DeleteCallbacks {
    std::function<bool()> confirm; // true only for "Yes"
    // Inside the delete's transaction, before the row goes: the windows that
    // show what the delete takes with it.
    std::function<QList<WindowToClose>(const QString& id)> dependents;
    std::function<void(const QList<WindowToClose>&)> closeWindows; // once the delete is committed
};

// The confirmed cascading delete of the current row: asks, deletes the row in
// one transaction (the schema's cascading keys remove the rest), closes the
// windows that showed deleted data, marks the row deleted in its data set and
// moves the cursor on. The row stays in the grid, struck out, until the next
// requery. False when nothing was deleted (a row already marked, no row, any
// answer but Yes); a failing delete throws and changes nothing.
bool DeleteRowCascade(DataSet& dataSet, const QString& keyFieldName, const QString& tableName,
                      const QString& tableKeyColumn, const DeleteCallbacks& callbacks);

} // namespace kestrum
