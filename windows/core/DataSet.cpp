/*
 * Holds a query's rows in memory and edits one row at a time, writing changes back to a single
 * base table. open runs the SQL, works out each column's kind, base column and read-only flag,
 * then swaps the new rows in and emits reset; the cursor, the Browse/Edit/Insert state and
 * m_original (the row as it was when editing began) drive edit, insert, post and cancel. post runs
 * beforePost, then writeRow issues an UPDATE of only changed columns by the original key or an
 * INSERT returning the key, then rereads the row through the grid's own SQL.
 */
#include "windows/core/DataSet.h"

#include <QRegularExpression>
#include <QScopedValueRollback>

#include "common/Errors.h"
#include "db/ColumnLimits.h"
#include "db/ConnHelper.h"
#include "db/Connection.h"

namespace kestrum {

namespace {

// Checked by substring in this order, so "BIGINT" is Integer and "DOUBLE PRECISION" is Money;
// anything else, an empty type included, is Text.
FieldKind kindOfDeclaredType(const QString& declared)
{
    const QString type = declared.toUpper();
    if (type.contains(u"INT"))
        return FieldKind::Integer;
    // Every REAL column of the schema holds money (at most four decimals).
    if (type.contains(u"REAL") || type.contains(u"FLOA") || type.contains(u"DOUB"))
        return FieldKind::Money;
    return FieldKind::Text;
}

// Two nulls are equal; a null and a non-null value are always different, whatever their contents.
bool sameValue(const QVariant& a, const QVariant& b)
{
    if (a.isNull() != b.isNull())
        return false;
    return a.isNull() || a == b;
}

// The SQL text of a grid without a trailing semicolon, to wrap as a subquery.
QString withoutTerminator(QString sql)
{
    // Example: "select 1;; " becomes "select 1".
    sql = sql.trimmed();
    while (sql.endsWith(u';'))
        sql.chop(1);
    return sql;
}

} // namespace

DataSet::DataSet(Connection& connection, const QString& name, QObject* parent)
    : QObject(parent), m_connection(connection)
{
    setObjectName(name);
}

DataSet::~DataSet() = default;

// Name and function are kept in the same order, so calculated field i after the query fields calls
// m_calcFunctions[i]; the field itself appears only from the next open.
void DataSet::addCalculatedField(const QString& name, FieldKind kind, CalcFunction function)
{
    m_kindMarks.emplace_back(name, kind);
    m_calcFunctions.push_back(std::move(function));
    m_calcNames.append(name);
}

void DataSet::setFieldReadOnly(const QString& field, bool readOnly)
{
    // Removed first so the mark is never held twice; the next open applies the kept marks.
    m_readOnlyMarks.removeAll(field);
    if (readOnly)
        m_readOnlyMarks.append(field);
    const int index = fieldIndex(field);
    if (index >= 0 && !m_fields[size_t(index)].calculated)
        m_fields[size_t(index)].readOnly = readOnly || m_fields[size_t(index)].baseColumn.isEmpty();
}

void DataSet::setFieldKind(const QString& field, FieldKind kind)
{
    // Marks accumulate and are applied in order at open, so the last one for a field wins.
    m_kindMarks.emplace_back(field, kind);
    const int index = fieldIndex(field);
    if (index >= 0)
        m_fields[size_t(index)].kind = kind;
}

// Case-insensitive; the first field with that name is returned.
int DataSet::fieldIndex(const QString& name) const
{
    for (size_t i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

int DataSet::requireField(const QString& field) const
{
    const int index = fieldIndex(field);
    if (index < 0)
        throw Error(QStringLiteral("%1: Field '%2' not found").arg(name(), field));
    return index;
}

QVariant DataSet::value(int row, int field) const
{
    if (row < 0 || row >= rowCount() || field < 0 || field >= fieldCount())
        return {};
    // Indices past the query columns are calculated fields, computed from the row on every read.
    if (field >= m_queryFieldCount)
        return m_calcFunctions[size_t(field - m_queryFieldCount)](*this, row);
    return m_rows[size_t(row)].at(field);
}

QVariant DataSet::value(int row, const QString& field) const
{
    return value(row, fieldIndex(field));
}

QVariant DataSet::fieldValue(const QString& field) const
{
    return value(m_current, requireField(field));
}

// Returns all rows; with describe it also prepares the field descriptions in m_pendingFields and
// m_pendingQueryFieldCount, which only open installs, after the query succeeded.
std::vector<QVariantList> DataSet::runQuery(const QString& sql, const QVariantList& params, bool describe)
{
    Statement statement(m_connection, sql);
    statement.bindAll(params);
    const int columns = statement.columnCount();
    std::vector<FieldInfo> fields;
    if (describe) {
        QStringList tableColumns; // only needed when the engine lacks column metadata
        // With column metadata a column's base column comes from its origin; without it, names are
        // matched against the base table's columns from SQLite's table info.
        const bool metadata = Statement::hasColumnMetadata();
        if (!metadata && !m_baseTable.isEmpty()) {
            const auto table = GetTable(m_connection, QStringLiteral("select name from pragma_table_info(%1)")
                                                          .arg(SqlQuote(m_baseTable)));
            for (int r = 0; r < table->rowCount(); ++r)
                tableColumns.append(table->value(r, 0).toString());
        }
        for (int c = 0; c < columns; ++c) {
            FieldInfo info;
            info.name = statement.columnName(c);
            if (metadata) {
                const Statement::Origin origin = statement.origin(c);
                // Only a column taken from the base table of the main database becomes writable;
                // columns of joined tables get no base column.
                if (!m_baseTable.isEmpty() && origin.table.compare(m_baseTable, Qt::CaseInsensitive) == 0
                    && origin.database == u"main")
                    info.baseColumn = origin.column;
            } else {
                // Any name match counts, so an alias equal to a table column is treated as that
                // column.
                for (const QString& column : tableColumns) {
                    if (column.compare(info.name, Qt::CaseInsensitive) == 0)
                        info.baseColumn = column;
                }
            }
            info.kind = kindOfDeclaredType(statement.declaredType(c));
            fields.push_back(info);
        }
    }
    std::vector<QVariantList> rows;
    while (statement.step()) {
        QVariantList row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c)
            row.append(statement.value(c));
        rows.push_back(std::move(row));
    }
    if (describe) {
        for (int c = 0; c < columns; ++c) {
            FieldInfo& info = fields[size_t(c)];
            // A computed column has no declared type: judge by its values.
            if (statement.declaredType(c).isNull()) {
                for (const QVariantList& row : rows) {
                    const QVariant& v = row.at(c);
                    if (v.isNull())
                        continue;
                    info.kind = v.typeId() == QMetaType::Double      ? FieldKind::Float
                                : v.typeId() == QMetaType::LongLong ? FieldKind::Integer
                                                                    : FieldKind::Text;
                    break;
                }
            }
            info.readOnly = info.baseColumn.isEmpty();
            if (!info.baseColumn.isEmpty())
                info.maxLength = m_textLimits.value(info.baseColumn.toUpper(), 0);
            // Dates are TEXT in the database; a text column holding only dates is shown as dates.
            if (info.kind == FieldKind::Text) {
                static const QRegularExpression dateTime(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
                bool sawDate = false;
                bool allDates = true;
                for (const QVariantList& row : rows) {
                    const QVariant& v = row.at(c);
                    if (v.isNull())
                        continue;
                    // One value that is not text of the form YYYY-MM-DD hh:mm:ss keeps the whole
                    // column Text; an all-null column stays Text because sawDate is never set.
                    if (v.typeId() != QMetaType::QString || !dateTime.match(v.toString()).hasMatch()) {
                        allDates = false;
                        break;
                    }
                    sawDate = true;
                }
                if (sawDate && allDates)
                    info.kind = FieldKind::Date;
            }
        }
        // Calculated fields follow all query columns and are always read-only.
        for (int i = 0; i < m_calcNames.size(); ++i) {
            FieldInfo info;
            info.name = m_calcNames.at(i);
            info.calculated = true;
            info.readOnly = true;
            fields.push_back(info);
        }
        // Marks are applied last, so they override what was derived above.
        for (FieldInfo& info : fields) {
            for (const QString& mark : m_readOnlyMarks) {
                if (mark.compare(info.name, Qt::CaseInsensitive) == 0)
                    info.readOnly = true;
            }
            for (const auto& [fieldName, kind] : m_kindMarks) {
                if (fieldName.compare(info.name, Qt::CaseInsensitive) == 0)
                    info.kind = kind;
            }
        }
        m_pendingFields = std::move(fields);
        m_pendingQueryFieldCount = columns;
    }
    return rows;
}

void DataSet::open()
{
    // The schema's length checks, read once per base table: editors stop there.
    if (m_limitsTable.compare(m_baseTable, Qt::CaseInsensitive) != 0) {
        m_textLimits = m_baseTable.isEmpty() ? QMap<QString, int>() : TextLengthLimits(m_connection, m_baseTable);
        m_limitsTable = m_baseTable;
    }
    // Read everything first, so a failing query leaves the data set as it was.
    std::vector<QVariantList> rows = runQuery(m_sql, {}, true);
    // aboutToReset follows a successful query, so views never see a half-done reset.
    emit aboutToReset();
    m_fields = std::move(m_pendingFields);
    m_queryFieldCount = m_pendingQueryFieldCount;
    m_rows = std::move(rows);
    m_original.clear();
    m_modified = false;
    m_rowNotFound = false;
    // The first row becomes current, or -1 for an empty result; afterScroll runs in both cases.
    m_current = m_rows.empty() ? -1 : 0;
    m_state = DataSetState::Browse;
    emit reset();
    emit stateChanged(m_state);
    emit currentRowChanged(m_current);
    if (afterScroll)
        afterScroll(*this);
}

void DataSet::close()
{
    // A closed data set emits nothing.
    if (!isOpen())
        return;
    emit aboutToReset();
    m_rows.clear();
    m_fields.clear();
    m_queryFieldCount = 0;
    m_original.clear();
    m_modified = false;
    m_rowNotFound = false;
    m_current = -1;
    m_state = DataSetState::Inactive;
    emit reset();
    emit stateChanged(m_state);
}

void DataSet::requery()
{
    bool dropped = false;
    // A modified edit is saved before re-reading; anything else goes through checkBrowseMode,
    // which saves a modified insert and drops the rest.
    if (m_state == DataSetState::Edit && m_modified) {
        // Set by an earlier failed post, which would fail again, so the edit is dropped without a
        // second message.
        if (m_rowNotFound) {
            cancel(); // the failed post already told the user
        } else {
            try {
                post();
            } catch (const RowNotFoundError&) {
                cancel();
                dropped = true;
            }
        }
    } else {
        checkBrowseMode();
    }
    open();
    if (dropped)
        throw Error(QStringLiteral("The row being edited cannot be found any more; another window may have "
                                   "deleted it. Its changes were not saved."));
}

void DataSet::setState(DataSetState state)
{
    // stateChanged is emitted only on a real change.
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void DataSet::moveTo(int row)
{
    m_current = row;
    emit currentRowChanged(row);
    if (afterScroll)
        afterScroll(*this);
}

void DataSet::setCurrentRow(int row)
{
    moveCursor(row, false);
}

// leavesRow comes from first, last, next, prior and moveBy: then an edit is ended even when the
// target is the current row, as with Next on the last row.
void DataSet::moveCursor(int row, bool leavesRow)
{
    if (!isOpen() || m_rows.empty())
        return;
    // Example: Next on row 4 of 5 asks for 5 and is clamped back to 4.
    row = std::clamp(row, 0, rowCount() - 1);
    if (row == m_current && !leavesRow)
        return;
    if (isEditing()) {
        const int leaving = m_current;
        // Ending an untouched insert removes its row, so targets below it move up one. Example:
        // blank row inserted at 2, moving to 3 (old row 2) lands on 2, the same row.
        const bool dropsRow = m_state == DataSetState::Insert && !m_modified;
        checkBrowseMode();
        if (dropsRow && row > leaving)
            --row;
        // The dropped insert may have been the only row.
        if (m_rows.empty())
            return;
        row = std::clamp(row, 0, rowCount() - 1);
    }
    // After the edit ends the cursor may already be on the target, which needs no scroll.
    if (row == m_current)
        return;
    if (beforeScroll)
        beforeScroll(*this);
    moveTo(row);
}

void DataSet::first()
{
    moveCursor(0, true);
}

void DataSet::last()
{
    moveCursor(rowCount() - 1, true);
}

void DataSet::next()
{
    moveCursor(m_current + 1, true);
}

void DataSet::prior()
{
    moveCursor(m_current - 1, true);
}

void DataSet::moveBy(int rows)
{
    moveCursor(m_current + rows, true);
}

// Compares each row's plain text exactly with text; the first match becomes current. Returns false
// without moving when nothing matches; an unknown field throws.
bool DataSet::locate(const QString& field, const QString& text)
{
    const int index = requireField(field);
    for (int row = 0; row < rowCount(); ++row) {
        if (plainText(value(row, index), m_fields[size_t(index)].kind) == text) {
            setCurrentRow(row);
            return true;
        }
    }
    return false;
}

void DataSet::edit()
{
    if (!isOpen())
        throw Error(QStringLiteral("%1: Cannot perform this operation on a closed dataset").arg(name()));
    if (isEditing())
        return;
    // An empty data set has no row to edit, so an insert starts instead.
    if (m_rows.empty()) {
        insert();
        return;
    }
    if (beforeEdit)
        beforeEdit(*this);
    // The snapshot serves cancel, the changed-column check in writeRow and the key the UPDATE
    // looks for.
    m_original = m_rows[size_t(m_current)];
    m_modified = false;
    m_rowNotFound = false;
    setState(DataSetState::Edit);
}

void DataSet::insert()
{
    insertAt(-1);
}

void DataSet::append()
{
    insertAt(rowCount());
}

void DataSet::insertAt(int row)
{
    if (!isOpen())
        throw Error(QStringLiteral("%1: Cannot perform this operation on a closed dataset").arg(name()));
    // A pending edit is saved or dropped first, which may shift m_current.
    checkBrowseMode();
    if (beforeInsert)
        beforeInsert(*this);
    if (beforeScroll)
        beforeScroll(*this);
    // row < 0 inserts at the cursor, or at 0 with no cursor; append passes rowCount().
    if (row < 0)
        row = m_current < 0 ? 0 : m_current;
    // dropInsertedRow returns the cursor here.
    m_rowBeforeInsert = m_current;
    QVariantList blank;
    for (int c = 0; c < m_queryFieldCount; ++c)
        blank.append(QVariant());
    {
        // The cursor and state are right before views hear of the new row.
        const QScopedValueRollback reshaping(m_reshaping, true);
        emit rowAboutToBeInserted(row);
        m_rows.insert(m_rows.begin() + row, blank);
        m_original = blank;
        m_current = row;
        m_state = DataSetState::Insert;
        m_modified = false;
        emit rowInserted(row);
    }
    emit stateChanged(m_state);
    try {
        // A throw from newRecord removes the blank row again and rethrows.
        if (newRecord)
            newRecord(*this);
    } catch (...) {
        dropInsertedRow();
        throw;
    }
    // Values from newRecord do not count as changes, so an untouched new row is dropped, not
    // saved, when the cursor leaves it.
    m_modified = false;
    emit rowChanged(row);
    // Emits currentRowChanged and runs afterScroll although m_current already equals row.
    moveTo(row);
}

void DataSet::dropInsertedRow()
{
    // The current row must be the inserted one.
    const int row = m_current;
    {
        const QScopedValueRollback reshaping(m_reshaping, true);
        emit rowAboutToBeRemoved(row);
        m_rows.erase(m_rows.begin() + row);
        m_modified = false;
        m_original.clear();
        m_state = DataSetState::Browse;
        // Indices are those before the insert again.
        m_current = m_rows.empty() ? -1 : std::clamp(m_rowBeforeInsert, 0, rowCount() - 1);
        emit rowRemoved(row);
    }
    emit stateChanged(m_state);
    emit currentRowChanged(m_current);
    if (afterScroll)
        afterScroll(*this);
}

void DataSet::cancel()
{
    if (m_state == DataSetState::Insert) {
        dropInsertedRow();
    } else if (m_state == DataSetState::Edit) {
        // The snapshot is written back over the row.
        m_rows[size_t(m_current)] = m_original;
        m_original.clear();
        m_modified = false;
        m_rowNotFound = false;
        setState(DataSetState::Browse);
        emit rowChanged(m_current);
    }
}

void DataSet::checkBrowseMode()
{
    if (!isEditing())
        return;
    // An unmodified edit or insert is dropped, so an untouched insert never reaches the table.
    if (m_modified)
        post();
    else
        cancel();
}

void DataSet::post()
{
    if (!isEditing())
        return;
    // A throw from beforePost or writeRow leaves state, m_modified and m_original unchanged, so
    // the user can correct or cancel.
    if (beforePost)
        beforePost(*this);
    writeRow();
    m_modified = false;
    m_rowNotFound = false;
    m_original.clear();
    setState(DataSetState::Browse);
    emit rowChanged(m_current);
    if (afterPost)
        afterPost(*this);
}

void DataSet::writeRow()
{
    if (m_baseTable.isEmpty())
        throw Error(QStringLiteral("%1: no table to save into.").arg(name()));
    const QString table = SqlObjectName(m_baseTable, QStringLiteral("dbo"));
    const QVariantList& row = m_rows[size_t(m_current)];
    QStringList columns;
    QVariantList values;
    for (int c = 0; c < m_queryFieldCount; ++c) {
        const FieldInfo& info = m_fields[size_t(c)];
        // Columns without a base column, and a second query column for the same base column, are
        // skipped; the first occurrence wins.
        if (info.baseColumn.isEmpty() || columns.contains(info.baseColumn, Qt::CaseInsensitive))
            continue;
        // Insert writes every non-null value; Edit writes only values that differ from m_original.
        // Example: only NAME changed gives UPDATE t SET [NAME] = ? WHERE [key] = ?.
        const bool wanted = m_state == DataSetState::Insert ? !row.at(c).isNull()
                                                            : !sameValue(row.at(c), m_original.at(c));
        if (!wanted)
            continue;
        columns.append(info.baseColumn);
        values.append(row.at(c));
    }

    QVariant key;
    if (m_state == DataSetState::Edit) {
        // An edit that changed nothing writable sends no statement and rereads nothing.
        if (columns.isEmpty())
            return;
        QStringList assignments;
        for (const QString& column : columns)
            assignments.append(SqlBracket(column) + QStringLiteral(" = ?"));
        // The row is found by the key it had when editing began.
        const int keyIndex = [&] {
            for (int c = 0; c < m_queryFieldCount; ++c) {
                if (m_fields[size_t(c)].baseColumn.compare(m_keyColumn, Qt::CaseInsensitive) == 0)
                    return c;
            }
            throw Error(QStringLiteral("%1: the query has no key column %2, so the row cannot be saved.")
                            .arg(name(), m_keyColumn));
        }();
        const QVariant originalKey = m_original.at(keyIndex);
        Statement update(m_connection, QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                                           .arg(table, assignments.join(QStringLiteral(", ")),
                                                SqlBracket(m_keyColumn)));
        values.append(originalKey);
        update.bindAll(values);
        update.step();
        // No row carried the original key; the flag lets requery drop the edit without another
        // message.
        if (m_connection.changes() == 0) {
            m_rowNotFound = true;
            throw RowNotFoundError(QStringLiteral("The row cannot be found any more; another window may have "
                                                  "deleted it. Refresh the grid and try again."));
        }
        // The key the row has now, which differs from the original when the key column itself was
        // edited.
        key = row.at(keyIndex);
    } else {
        QString sql;
        if (columns.isEmpty()) {
            // With no non-null values the table's defaults fill the new row.
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES RETURNING %2").arg(table, SqlBracket(m_keyColumn));
        } else {
            QStringList bracketed;
            QStringList marks;
            for (const QString& column : columns) {
                bracketed.append(SqlBracket(column));
                marks.append(QStringLiteral("?"));
            }
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING %4")
                      .arg(table, bracketed.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")),
                           SqlBracket(m_keyColumn));
        }
        Statement insert(m_connection, sql);
        insert.bindAll(values);
        // The first returned row carries the new key, which stays null if none comes; the loop
        // below drains the statement.
        if (insert.step())
            key = insert.value(0);
        while (insert.step()) {
        }
    }
    rereadRow(m_current, key);
}

void DataSet::rereadRow(int row, const QVariant& key)
{
    // No break: the last query column mapped to the key column is used.
    int keyField = -1;
    for (int c = 0; c < m_queryFieldCount; ++c) {
        if (m_fields[size_t(c)].baseColumn.compare(m_keyColumn, Qt::CaseInsensitive) == 0)
            keyField = c;
    }
    if (keyField < 0)
        return;
    // Stored first, so the row has its key even when the reread fails or finds nothing.
    m_rows[size_t(row)][keyField] = key;
    // The view computes some columns; read this one row again to show them.
    // A row that no longer matches the grid's condition keeps what was written.
    try {
        // The grid's SQL becomes a subquery filtered by the key field's name in the query, not its
        // base column name.
        Statement reread(m_connection, QStringLiteral("SELECT * FROM (\n%1\n) WHERE %2 = ?")
                                           .arg(withoutTerminator(m_sql), SqlBracket(m_fields[size_t(keyField)].name)));
        reread.bind(1, key);
        // Values are replaced only when the row still matches and has the same column count.
        if (reread.step() && reread.columnCount() == m_queryFieldCount) {
            for (int c = 0; c < m_queryFieldCount; ++c)
                m_rows[size_t(row)][c] = reread.value(c);
        }
    } catch (const DatabaseError&) {
        // The write succeeded; showing the written values is the best left to do.
    }
}

void DataSet::deleteRow()
{
    if (!isOpen() || m_rows.empty())
        return;
    // Deleting an unsaved insert just drops its row.
    if (m_state == DataSetState::Insert) {
        cancel();
        return;
    }
    // The window's hook does the delete; without one nothing is deleted.
    if (beforeDelete)
        beforeDelete(*this);
}

// For editors: refuses read-only fields (calculated ones and those without a base column
// included), starts an edit when needed, and marks the row modified only on a real change.
void DataSet::setFieldByUser(int field, const QVariant& value)
{
    if (field < 0 || field >= fieldCount())
        throw Error(QStringLiteral("%1: Field not found").arg(name()));
    if (m_fields[size_t(field)].readOnly)
        throw Error(QStringLiteral("Field '%1' cannot be modified").arg(m_fields[size_t(field)].name));
    // On an empty set edit starts an insert, so a current row exists below.
    if (!isEditing())
        edit();
    if (sameValue(m_rows[size_t(m_current)].at(field), value))
        return;
    m_rows[size_t(m_current)][field] = value;
    m_modified = true;
    emit rowChanged(m_current);
}

bool DataSet::hasField(const QString& field) const
{
    return fieldIndex(field) >= 0;
}

QVariant DataSet::value(const QString& field) const
{
    return fieldValue(field);
}

// In Edit the snapshot's value; in Insert null, as the row had no earlier value; otherwise the
// current value.
QVariant DataSet::valueBeforeEdit(const QString& field) const
{
    const int index = requireField(field);
    if (m_state == DataSetState::Edit && index < m_original.size())
        return m_original.at(index);
    if (m_state == DataSetState::Insert)
        return {};
    return value(m_current, index);
}

// Unlike setFieldByUser this ignores the read-only flag and refuses only calculated fields, so
// window code can fill columns the user cannot edit.
void DataSet::setValue(const QString& field, const QVariant& value)
{
    const int index = requireField(field);
    if (m_fields[size_t(index)].calculated)
        throw Error(QStringLiteral("Field '%1' cannot be modified").arg(field));
    if (!isEditing())
        edit();
    if (sameValue(m_rows[size_t(m_current)].at(index), value))
        return;
    m_rows[size_t(m_current)][index] = value;
    m_modified = true;
    emit rowChanged(m_current);
}

} // namespace kestrum
