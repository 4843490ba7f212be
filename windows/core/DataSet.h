#pragma once

#include <functional>
#include <vector>

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "common/EditableRow.h"
#include "common/Errors.h"
#include "windows/core/DeletedRows.h"
#include "windows/core/FieldValue.h"

namespace kestrum {

class Connection;

enum class DataSetState { Inactive, Browse, Edit, Insert };

struct FieldInfo {
    QString name;
    FieldKind kind = FieldKind::Text;
    bool calculated = false; // computed in the program, never stored
    bool readOnly = false;   // not a column of the base table, or marked so by the window
    QString baseColumn;      // the base table's column behind the field, empty when none
    int maxLength = 0;       // most characters the base column holds (its length check); 0 = no limit
};

// A post found no row to write to: another window or program deleted it.
class RowNotFoundError : public Error {
public:
    using Error::Error;
};

// The rows of one grid: the result of a SQL text read into memory, with the
// cursor, the browse/edit/insert states and the hooks the windows attach.
// Changes are written into the base table of the grid's view, identified by
// its key column, with bound parameters; only the base table's own columns
// are written. After a post the one changed row is read again so that the
// columns the view computes show their new values.
//
// The data set never removes a row itself: Delete runs the BeforeDelete hook,
// in which the window deletes (see DeleteRowCascade); a deleted row stays,
// marked in deletedRows(), until the next requery.
class DataSet : public QObject, public EditableRow {
    Q_OBJECT
public:
    using Hook = std::function<void(DataSet&)>;
    using CalcFunction = std::function<QVariant(const DataSet&, int row)>;

    DataSet(Connection& connection, const QString& name, QObject* parent = nullptr);
    ~DataSet() override;

    Connection& connection() const { return m_connection; }
    QString name() const { return objectName(); }
    // The name of the window that owns the data set (part of DeletedRowKey).
    QString ownerName() const { return m_ownerName; }
    void setOwnerName(const QString& name) { m_ownerName = name; }

    QString sql() const { return m_sql; }
    void setSql(const QString& sql) { m_sql = sql; }
    // Table that posts write into; usually the view's name without "vw_".
    QString baseTable() const { return m_baseTable; }
    void setBaseTable(const QString& table) { m_baseTable = table; }
    // Column identifying a row in the base table; default "ID".
    QString keyColumn() const { return m_keyColumn; }
    void setKeyColumn(const QString& column) { m_keyColumn = column; }

    // Display-only fields appended after the query's columns; read-only.
    void addCalculatedField(const QString& name, FieldKind kind, CalcFunction function);
    void setFieldReadOnly(const QString& field, bool readOnly = true);
    void setFieldKind(const QString& field, FieldKind kind);

    // Hooks, in the order the data set runs them. Any may throw: an Error
    // stops the action and keeps the state, a SilentAbort stops it quietly.
    Hook beforeEdit, beforeInsert, newRecord, beforePost, afterPost, beforeDelete, beforeScroll, afterScroll;

    // Rows deleted through this data set (painted struck out, never edited).
    DeletedRows& deletedRows() { return m_deletedRows; }
    const DeletedRows& deletedRows() const { return m_deletedRows; }

    void open();
    void close(); // drops a pending edit
    // Posts a pending change, then reads the rows anew. A changed row that no
    // longer exists cannot be saved: its changes are dropped so the grid can be
    // read again, and the caller hears of it once (an Error after the reread,
    // unless a failed post already said so).
    void requery();
    bool isOpen() const { return m_state != DataSetState::Inactive; }
    DataSetState state() const { return m_state; }
    bool isEditing() const { return m_state == DataSetState::Edit || m_state == DataSetState::Insert; }
    // A field was set since edit or insert began (NewRecord's defaults do not count).
    bool isModified() const { return m_modified; }

    int rowCount() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.empty(); }
    int fieldCount() const { return int(m_fields.size()); }
    const FieldInfo& field(int index) const { return m_fields.at(size_t(index)); }
    int fieldIndex(const QString& name) const; // case-insensitive; -1 when absent
    QVariant value(int row, int field) const;
    QVariant value(int row, const QString& field) const;

    // Cursor; -1 when there are no rows.
    int currentRow() const { return m_current; }
    QVariant fieldValue(const QString& field) const; // of the current row
    // The moves of the keys and the navigator. Moving away from a row posts it
    // when it was changed and drops it when not; so does a move that finds no
    // further row (Up or Home on the first row), as the user left the row.
    void first();
    void last();
    void next();
    void prior();
    void moveBy(int rows);
    // Goes to a row (a click, code); leaving the row posts or drops it as above,
    // staying on the same row changes nothing.
    void setCurrentRow(int row);
    bool atLastRow() const { return m_current == rowCount() - 1; }
    bool locate(const QString& field, const QString& text); // exact match of the value's text

    void edit();
    void insert(); // a new row at the cursor
    void append(); // a new row at the end
    void post();
    void cancel();
    void deleteRow();
    // Posts an edited or inserted row that was changed and drops one that was not.
    void checkBrowseMode();
    // True while rows are being added or removed; views must not move the cursor then.
    bool isReshaping() const { return m_reshaping; }

    // Sets a field of the current row as typed in the grid: starts editing,
    // refuses read-only fields.
    void setFieldByUser(int field, const QVariant& value);

    // EditableRow over the current row, for the save rules.
    bool hasField(const QString& field) const override;
    QVariant value(const QString& field) const override;
    QVariant valueBeforeEdit(const QString& field) const override;
    void setValue(const QString& field, const QVariant& value) override;

signals:
    void aboutToReset();
    void reset();
    void rowAboutToBeInserted(int row);
    void rowInserted(int row);
    void rowAboutToBeRemoved(int row);
    void rowRemoved(int row);
    void rowChanged(int row);
    void currentRowChanged(int row);
    void stateChanged(kestrum::DataSetState state);

private:
    std::vector<QVariantList> runQuery(const QString& sql, const QVariantList& params, bool describe);
    void insertAt(int row);
    void dropInsertedRow();
    void writeRow();
    void rereadRow(int row, const QVariant& key);
    void setState(DataSetState state);
    void moveTo(int row);
    void moveCursor(int row, bool leavesRow);
    int requireField(const QString& field) const;

    Connection& m_connection;
    QString m_ownerName;
    QString m_sql;
    QString m_baseTable;
    QString m_keyColumn = QStringLiteral("ID");
    std::vector<FieldInfo> m_fields;
    int m_queryFieldCount = 0;
    std::vector<CalcFunction> m_calcFunctions;
    QStringList m_calcNames;
    std::vector<FieldInfo> m_pendingFields;
    int m_pendingQueryFieldCount = 0;
    int m_rowBeforeInsert = -1;
    QStringList m_readOnlyMarks;
    std::vector<std::pair<QString, FieldKind>> m_kindMarks;
    std::vector<QVariantList> m_rows;
    QVariantList m_original; // the row when editing began
    int m_current = -1;
    DataSetState m_state = DataSetState::Inactive;
    bool m_modified = false;
    bool m_rowNotFound = false; // a post of the edited row found it deleted (and said so)
    QString m_limitsTable;      // base table whose length checks m_textLimits holds
    QMap<QString, int> m_textLimits;
    bool m_reshaping = false;
    DeletedRows m_deletedRows;
};

} // namespace kestrum
