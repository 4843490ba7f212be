/*
 * Adapts a DataSet to a Qt table model whose cells read straight from the data set's stored
 * values, formatted by the column's kind. Each grid column names its field by text, and the name
 * is resolved again on every call. The data set's signals drive the model's begin/end
 * notifications and the vertical-header repaints. Edits are gated by flags, so the read-only
 * checks that decide painting also decide storing.
 */
#include "windows/core/DataSetModel.h"

#include "common/Errors.h"
#include "windows/core/DataSet.h"

namespace kestrum {

DataSetModel::DataSetModel(DataSet* dataSet, QList<GridColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), m_dataSet(dataSet), m_columns(std::move(columns))
{
    // Each about-to signal opens a begin call that its matching signal closes, so the data set
    // must emit them in pairs or the views' row bookkeeping breaks.
    connect(dataSet, &DataSet::aboutToReset, this, [this] { beginResetModel(); });
    connect(dataSet, &DataSet::reset, this, [this] { endResetModel(); });
    connect(dataSet, &DataSet::rowAboutToBeInserted, this, [this](int row) { beginInsertRows({}, row, row); });
    connect(dataSet, &DataSet::rowInserted, this, [this] { endInsertRows(); });
    connect(dataSet, &DataSet::rowAboutToBeRemoved, this, [this](int row) { beginRemoveRows({}, row, row); });
    connect(dataSet, &DataSet::rowRemoved, this, [this] { endRemoveRows(); });
    // The bounds check skips rows outside the model and a model without columns, where index()
    // would give invalid indexes.
    connect(dataSet, &DataSet::rowChanged, this, [this](int row) {
        if (row >= 0 && row < rowCount() && columnCount() > 0)
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
    // Both a cursor move and a change of state move or change the row mark.
    connect(dataSet, &DataSet::currentRowChanged, this, [this] { markRowChanged(); });
    connect(dataSet, &DataSet::stateChanged, this, [this] { markRowChanged(); });
    // This slot is connected after the endResetModel slot, so it runs once the reset is done. It
    // only records the cursor, because the reset already repaints the whole header.
    connect(dataSet, &DataSet::reset, this, [this] { m_markedRow = m_dataSet->currentRow(); });
}

DataSetModel::RowMark DataSetModel::rowMark(int row) const
{
    if (row < 0 || row != m_dataSet->currentRow())
        return RowMark::None;
    switch (m_dataSet->state()) {
    case DataSetState::Edit:
        return RowMark::Editing;
    case DataSetState::Insert:
        return RowMark::Inserting;
    default:
        return RowMark::Current;
    }
}

void DataSetModel::markRowChanged()
{
    // Rows come and go while a new row is added or dropped; the data set tells
    // the current row again once they have settled.
    if (m_dataSet->isReshaping())
        return;
    const int count = rowCount();
    const int previous = m_markedRow;
    m_markedRow = m_dataSet->currentRow();
    // Example: the cursor moves from row 3 to row 5, so rows 3 and 5 repaint, while a state change
    // on row 5 repaints row 5 alone. A previous row now beyond the row count is skipped.
    if (previous >= 0 && previous < count && previous != m_markedRow)
        emit headerDataChanged(Qt::Vertical, previous, previous);
    if (m_markedRow >= 0 && m_markedRow < count)
        emit headerDataChanged(Qt::Vertical, m_markedRow, m_markedRow);
}

void DataSetModel::setColumns(QList<GridColumn> columns)
{
    beginResetModel();
    m_columns = std::move(columns);
    endResetModel();
}

int DataSetModel::fieldOfColumn(int column) const
{
    // An unknown field name gives -1, and callers treat that as a missing field.
    if (column < 0 || column >= m_columns.size())
        return -1;
    return m_dataSet->fieldIndex(m_columns.at(column).field);
}

FieldKind DataSetModel::kindOfColumn(int column) const
{
    const GridColumn& columnDef = m_columns.at(column);
    // Kinds are chosen in this order: the column's own kind, then Money for a localAmount column,
    // then the field's kind, and Text when the field is missing. The column must be a valid index,
    // since at() is used.
    if (columnDef.kind != FieldKind::Auto)
        return columnDef.kind;
    if (columnDef.localAmount)
        return FieldKind::Money;
    const int field = fieldOfColumn(column);
    return field < 0 ? FieldKind::Text : m_dataSet->field(field).kind;
}

int DataSetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_dataSet->rowCount();
}

int DataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const GridColumn& columnDef = m_columns.at(index.column());
    const int field = fieldOfColumn(index.column());
    const FieldKind kind = kindOfColumn(index.column());
    switch (role) {
    case Qt::DisplayRole:
        if (field < 0)
            return QStringLiteral("(NULL)");
        if (columnDef.blankWhenNull && m_dataSet->value(index.row(), field).isNull())
            return QString();
        return displayText(m_dataSet->value(index.row(), field), kind, columnDef.displayFormat);
    case Qt::EditRole: {
        if (field < 0)
            return QString();
        const QVariant value = m_dataSet->value(index.row(), field);
        // With an edit format, a numeric cell is edited as formatted text, and valueFromText
        // strips the commas that format may add. Otherwise the cell is edited as unformatted text.
        if (!columnDef.editFormat.isEmpty() && !value.isNull() && isNumericKind(kind))
            return formatNumber(value.toDouble(), columnDef.editFormat);
        return displayText(value, kind, QString());
    }
    case PlainTextRole:
        return field < 0 ? QString() : plainText(m_dataSet->value(index.row(), field), kind);
    case Qt::TextAlignmentRole:
        return int((isNumericKind(kind) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    case ReadOnlyRole:
        // The cell is read-only when the column, a missing field, the field itself or the cell
        // rule says so; flags, and through it setData, use this answer.
        return columnDef.readOnly || field < 0 || m_dataSet->field(field).readOnly
               || (m_cellRule && !m_cellRule(*m_dataSet, index.row(), columnDef.field));
    case FieldKindRole:
        return int(kind);
    case PickListRole:
        return columnDef.pickList;
    case HasFieldRole:
        return field >= 0;
    case MaxLengthRole:
        // Only Text fields report a length limit.
        return field < 0 || kind != FieldKind::Text ? 0 : m_dataSet->field(field).maxLength;
    default:
        return {};
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        const RowMark mark = rowMark(section);
        switch (role) {
        case RowMarkRole:
            return int(mark);
        case Qt::DisplayRole:
            // Plain characters every font has; the current row's triangle is drawn by the grid.
            return mark == RowMark::Editing     ? QStringLiteral("I")
                   : mark == RowMark::Inserting ? QStringLiteral("*")
                                                : QString();
        case Qt::TextAlignmentRole:
            return int(Qt::AlignCenter);
        default:
            return {};
        }
    }
    // Horizontal headers carry only the caption.
    if (role != Qt::DisplayRole)
        return {};
    if (section < 0 || section >= m_columns.size())
        return {};
    return m_columns.at(section).caption();
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!data(index, ReadOnlyRole).toBool())
        result |= Qt::ItemIsEditable;
    return result;
}

bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    try {
        // Moving the cursor first posts or drops a change pending on another row. An Error from
        // that post is caught below, and the typed value is then not stored.
        if (index.row() != m_dataSet->currentRow())
            m_dataSet->setCurrentRow(index.row());
        const FieldKind kind = kindOfColumn(index.column());
        // Editor text is parsed by the column's kind and throws Error on bad input; other values
        // are stored unchanged.
        const QVariant stored = value.typeId() == QMetaType::QString ? valueFromText(value.toString(), kind) : value;
        m_dataSet->setFieldByUser(fieldOfColumn(index.column()), stored);
        return true;
    } catch (const Error& error) {
        emit editFailed(error.message());
    } catch (const SilentAbort&) {
    }
    return false;
}

} // namespace kestrum
