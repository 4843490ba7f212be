/*
 * Helpers for a grid window's rows: new-row IDs and dates, a row count label, requerying without
 * losing the cursor, and the cascading delete with its record of deleted rows. Deleted rows are
 * remembered by a text key made of window, data set, key field and key value. DeleteRowCascade
 * adds to that set and CheckRowNotDeleted reads it, so both rely on DeletedRowKey building the key
 * the same way.
 */
#include "windows/core/RowOps.h"

#include <QDate>

#include "common/Errors.h"
#include "db/ConnHelper.h"
#include "db/Connection.h"
#include "windows/core/DataSet.h"

namespace kestrum {

void SetNewRowIds(DataSet& row, Connection& connection, const QString& parentField, const QString& parentKey)
{
    row.setValue(QStringLiteral("ID"), GuidToSql(NewSequentialGuid(connection)));
    if (!parentField.isEmpty())
        row.setValue(parentField, parentKey);
}

QString NewRowDate()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
}

QString RowCountText(const DataSet& dataSet)
{
    const int count = dataSet.rowCount();
    if (count == 0)
        return {};
    return (count == 1 ? QStringLiteral("%1 row") : QStringLiteral("%1 rows")).arg(count);
}

namespace {

// Empty when there is no key field name, no row, or the data set has no such field; otherwise the
// value's plainText in the field's kind.
QString keyText(const DataSet& dataSet, const QString& keyFieldName, int row)
{
    if (keyFieldName.isEmpty() || row < 0)
        return {};
    const int index = dataSet.fieldIndex(keyFieldName);
    if (index < 0)
        return {};
    return plainText(dataSet.value(row, index), dataSet.field(index).kind);
}

QString keyText(const DataSet& dataSet, const QString& keyFieldName)
{
    return keyText(dataSet, keyFieldName, dataSet.currentRow());
}

} // namespace

void RequeryKeepPosition(DataSet& dataSet, const QString& keyFieldName)
{
    // Read before the requery, because afterwards the current row may be a different one.
    const QString key = keyText(dataSet, keyFieldName);
    try {
        dataSet.requery();
    } catch (...) {
        // After a failed requery the cursor is moved back only if the data set is still open and
        // not editing, and the error then goes on to the caller.
        if (!key.isEmpty() && dataSet.isOpen() && !dataSet.isEditing())
            dataSet.locate(keyFieldName, key);
        throw;
    }
    if (!key.isEmpty())
        dataSet.locate(keyFieldName, key);
}

QString DeletedRowKey(const DataSet& dataSet, const QString& keyFieldName)
{
    return dataSet.ownerName() + u'.' + dataSet.name() + u':' + keyFieldName + u':'
           + keyText(dataSet, keyFieldName);
}

QString DeletedRowKey(const DataSet& dataSet, const QString& keyFieldName, int row)
{
    return dataSet.ownerName() + u'.' + dataSet.name() + u':' + keyFieldName + u':'
           + keyText(dataSet, keyFieldName, row);
}

void CheckRowNotDeleted(const DataSet& dataSet, const QString& keyFieldName)
{
    if (dataSet.deletedRows().contains(DeletedRowKey(dataSet, keyFieldName)))
        throw SilentAbort();
}

bool DeleteRowCascade(DataSet& dataSet, const QString& keyFieldName, const QString& tableName,
                      const QString& tableKeyColumn, const DeleteCallbacks& callbacks)
{
    if (dataSet.currentRow() < 0)
        return false;
    const QString key = DeletedRowKey(dataSet, keyFieldName);
    if (dataSet.deletedRows().contains(key))
        return false;
    if (!callbacks.confirm || !callbacks.confirm())
        return false;

    // The bare key value, bound as the statement's parameter, not the composite deleted-row key.
    const QString id = keyText(dataSet, keyFieldName);
    Connection& connection = dataSet.connection();
    QList<WindowToClose> affected;
    {
        Transaction transaction(connection);
        if (callbacks.dependents)
            affected = callbacks.dependents(id);
        Statement remove(connection, QStringLiteral("delete from %1 where %2 = ?")
                                         .arg(SqlObjectName(tableName, QStringLiteral("dbo")), SqlBracket(tableKeyColumn)));
        remove.bind(1, id);
        remove.step();
        transaction.commit();
    }
    if (callbacks.closeWindows)
        callbacks.closeWindows(affected);
    // Marked only after the commit, so a delete that throws leaves the row unmarked and still
    // deletable.
    dataSet.deletedRows().add(key);
    // Unsaved changes of the row are gone with it; saving them on the way to
    // the next row could only fail.
    if (dataSet.state() == DataSetState::Edit)
        dataSet.cancel();
    // At the last row the cursor steps back, otherwise forward, so it leaves the deleted row
    // whenever another row exists.
    if (dataSet.atLastRow())
        dataSet.prior();
    else
        dataSet.next();
    return true;
}

} // namespace kestrum
