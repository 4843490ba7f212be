#pragma once

#include <QAbstractTableModel>
#include <QList>

#include "windows/core/GridDecl.h"

namespace kestrum {

class DataSet;

// Table model over a data set, one model column per grid column. Edits go to
// the data set's current row; the model never shows a dialog: a refused or
// failed edit makes setData return false and emits editFailed.
//
// The vertical header carries the row-state mark instead of a row number:
// RowMarkRole tells the current row and whether it is being edited or is new;
// the display text is the mark's character where it has one ("I", "*").
class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        ReadOnlyRole = Qt::UserRole + 1, // bool: cell painted cream
        FieldKindRole,                   // int(FieldKind)
        PickListRole,                    // QStringList
        HasFieldRole,                    // bool: the column's field exists
        PlainTextRole,                   // QString: the value without display format
        MaxLengthRole,                   // int: most characters the column stores; 0 = no limit
        RowMarkRole,                     // int(RowMark), vertical header only
    };
    enum class RowMark { None, Current, Editing, Inserting };

    DataSetModel(DataSet* dataSet, QList<GridColumn> columns, QObject* parent = nullptr);

    DataSet* dataSet() const { return m_dataSet; }
    const QList<GridColumn>& columns() const { return m_columns; }
    GridColumn& column(int index) { return m_columns[index]; }
    // Columns known only once the query ran (a view chosen at run time).
    void setColumns(QList<GridColumn> columns);
    // A cell the rule refuses is read-only.
    void setCellRule(CellRule rule) { m_cellRule = std::move(rule); }
    int fieldOfColumn(int column) const; // -1 when the field is missing
    FieldKind kindOfColumn(int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    // An Error raised while storing a typed value; SilentAbort is not reported.
    void editFailed(const QString& message);

private:
    RowMark rowMark(int row) const;
    void markRowChanged(); // the header repaints the old and the new marked row

    DataSet* m_dataSet;
    QList<GridColumn> m_columns;
    int m_markedRow = -1;
    CellRule m_cellRule;
};

} // namespace kestrum
