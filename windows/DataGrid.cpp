/*
 * A QTableView over a DataSetModel whose current cell and the DataSet's current row follow each
 * other. The set's signals move the view through followDataSet, and currentChanged moves the set,
 * with m_following stopping the echo. Keys and double-clicks become data-set actions (insert,
 * delete, moves, cancel, open), each run through guarded. GridDelegate creates line edits or
 * editable combos and records the open one in m_editor, so commitEditor can flush it before any
 * move. It writes back only changed text. Free functions paint cells with sorted, read-only and
 * deleted marks, size columns, flip sort tags and hide columns.
 */
#include "windows/DataGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QValidator>

#include "windows/Guard.h"
#include "windows/core/DataSet.h"
#include "windows/core/DataSetModel.h"
#include "windows/core/RowOps.h"

namespace kestrum {

namespace {

const QColor kCream(255, 251, 240);
const QColor kCyan(0, 255, 255);
const QColor kDeletedText(128, 128, 128);

bool plain(Qt::KeyboardModifiers modifiers)
{
    // The keypad flag is ignored, so the keypad's arrows and Enter count as unmodified.
    return (modifiers & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// Stops typing at the column's size. The database counts characters (code
// points), not the UTF-16 units QLineEdit::setMaxLength would count, so a name
// with emoji gets its full length.
class TextLengthValidator final : public QValidator {
public:
    TextLengthValidator(int maxLength, QObject* parent) : QValidator(parent), m_maxLength(maxLength) {}
    State validate(QString& input, int&) const override
    {
        // An emoji is one code point but two UTF-16 units. With a size of 10, ten emoji are
        // accepted, where setMaxLength would stop at five.
        return input.toUcs4().size() <= m_maxLength ? Acceptable : Invalid;
    }

private:
    int m_maxLength;
};

void limitLength(QLineEdit* edit, const QModelIndex& index)
{
    // A size of zero, or none given, leaves typing unlimited.
    const int maxLength = index.data(DataSetModel::MaxLengthRole).toInt();
    if (edit && maxLength > 0)
        edit->setValidator(new TextLengthValidator(maxLength, edit));
}

} // namespace

RowMarkHeader::RowMarkHeader(QWidget* parent) : QHeaderView(Qt::Vertical, parent)
{
    setSectionResizeMode(QHeaderView::Fixed);
    setHighlightSections(false);
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
    // Room for the widest mark and the section's frame, whatever the row count.
    setFixedWidth(std::max(fontMetrics().horizontalAdvance(QStringLiteral("*I")), 12) + 8);
}

void RowMarkHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    QHeaderView::paintSection(painter, rect, logicalIndex); // frame and the "I" or "*"
    if (!model())
        return;
    const auto mark = DataSetModel::RowMark(
        model()->headerData(logicalIndex, Qt::Vertical, DataSetModel::RowMarkRole).toInt());
    // Only the current row gets the arrow drawn on top of the standard section.
    if (mark != DataSetModel::RowMark::Current)
        return;
    QStyleOption option;
    option.initFrom(this);
    // The arrow square is the smallest of the section less 4 pixels each way and the font height,
    // centred in the section.
    const int side = std::min({rect.width() - 4, rect.height() - 4, fontMetrics().height()});
    option.rect = QRect(0, 0, side, side);
    option.rect.moveCenter(rect.center());
    painter->save();
    painter->setClipRect(rect); // the section painter leaves a clip of its own behind
    style()->drawPrimitive(QStyle::PE_IndicatorArrowRight, &option, painter, this);
    painter->restore();
}

DataGrid::DataGrid(DataSetModel* model, QWidget* parent)
    : QTableView(parent), m_model(model)
{
    setVerticalHeader(new RowMarkHeader(this));
    setModel(model);
    setItemDelegate(new GridDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // No edit on a click into the current cell: its delay would swallow the first typed key.
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::DoubleClicked);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    setSortingEnabled(false);

    DataSet* set = model->dataSet();
    // A move or a reload of the data set puts the view's current cell on the set's current row.
    connect(set, &DataSet::currentRowChanged, this, [this] { followDataSet(); });
    connect(set, &DataSet::reset, this, [this] { followDataSet(); });
}

DataSet* DataGrid::dataSet() const
{
    return m_model->dataSet();
}

void DataGrid::setSortedColumn(int column)
{
    m_sortedColumn = column;
    viewport()->update();
}

int DataGrid::pageRows() const
{
    // Example: viewport 200, rows 20 high, first row 20 gives (200-20)/20 = 9 rows. A zero row
    // height gives 0.
    const int rowHeight = verticalHeader()->defaultSectionSize();
    const int firstRow = model()->rowCount() > 0 ? this->rowHeight(0) : rowHeight;
    return rowHeight > 0 ? (viewport()->height() - firstRow) / rowHeight : 0;
}

void DataGrid::followDataSet()
{
    const int row = dataSet()->currentRow();
    // No current row, or one the model does not yet have, leaves the view as it is.
    if (row < 0 || row >= model()->rowCount())
        return;
    // Keeps the current column; without one, the first visible column is used.
    int column = currentIndex().isValid() ? currentIndex().column() : -1;
    if (column < 0) {
        for (int c = 0; c < model()->columnCount() && column < 0; ++c) {
            if (!isColumnHidden(c))
                column = c;
        }
    }
    if (column < 0)
        return;
    // Set while the view moves itself, so currentChanged and edit do not treat this move as the
    // user's.
    m_following = true;
    setCurrentIndex(model()->index(row, column));
    scrollTo(currentIndex());
    m_following = false;
}

void DataGrid::commitEditor()
{
    // Only an open editor recorded by the delegate is committed and closed.
    if (state() != QAbstractItemView::EditingState || !m_editor)
        return;
    QWidget* editor = m_editor;
    commitData(editor);
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void DataGrid::appendRow()
{
    commitEditor();
    guarded([&] { dataSet()->append(); }, this);
    // Focus comes back to the grid so the new row can be typed into at once.
    if (focusPolicy() != Qt::NoFocus && isEnabled() && isVisible())
        setFocus();
}

bool DataGrid::forwardKey(int key, Qt::KeyboardModifiers modifiers)
{
    DataSet* set = dataSet();
    if (!set->isOpen())
        return false;
    // Ctrl+Delete deletes the current row. Plain Delete falls to the default case and goes back to
    // the view.
    if (key == Qt::Key_Delete && (modifiers & ~Qt::KeypadModifier) == Qt::ControlModifier) {
        commitEditor();
        guarded([&] { set->deleteRow(); }, this);
        viewport()->update();
        return true;
    }
    if (!plain(modifiers))
        return false;
    switch (key) {
    case Qt::Key_Escape:
        // Escape acts only while the row is in edit. The editor closes first without committing,
        // then the row's changes are cancelled.
        if (!set->isEditing())
            return false;
        if (state() == QAbstractItemView::EditingState && m_editor)
            QTableView::closeEditor(m_editor, QAbstractItemDelegate::NoHint);
        guarded([&] { set->cancel(); }, this);
        return true;
    case Qt::Key_Insert:
        appendRow();
        return true;
    case Qt::Key_Home:
        commitEditor();
        guarded([&] { set->first(); }, this);
        return true;
    case Qt::Key_End:
        commitEditor();
        guarded([&] { set->last(); }, this);
        return true;
    case Qt::Key_PageDown:
        commitEditor();
        guarded([&] { set->moveBy(pageRows()); }, this);
        return true;
    case Qt::Key_PageUp:
        commitEditor();
        guarded([&] { set->moveBy(-pageRows()); }, this);
        return true;
    case Qt::Key_Up:
        commitEditor();
        guarded([&] {
            // Up from an unsaved new row goes through checkBrowseMode and then to the last row,
            // not to the row above.
            if (set->state() == DataSetState::Insert) {
                set->checkBrowseMode();
                set->last();
            } else {
                set->prior();
            }
        }, this);
        return true;
    case Qt::Key_Down:
        commitEditor();
        // Down on a new row does nothing, so holding Down does not pile up blank rows.
        if (set->state() == DataSetState::Insert)
            return true;
        // Down on the last row, or in an empty set, appends a new row.
        if (set->isEmpty() || set->atLastRow()) {
            appendRow();
        } else {
            guarded([&] { set->next(); }, this);
        }
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter goes to the view unless an open handler is set.
        if (!onOpen)
            return false;
        commitEditor();
        guarded(onOpen, this);
        return true;
    default:
        return false;
    }
}

void DataGrid::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    bool handled = false;
    // F5 is consumed even when no refresh handler is set.
    if (key == Qt::Key_F5 && plain(modifiers)) {
        if (onRefresh)
            guarded(onRefresh, this);
        handled = true;
    } else if (key == Qt::Key_Insert && plain(modifiers)) {
        // Insert appends only when insertKeyAppends is set; otherwise the view gets the key.
        if (insertKeyAppends) {
            appendRow();
            handled = true;
        }
    } else if ((key == Qt::Key_Home || key == Qt::Key_End) && modifiers == Qt::ControlModifier) {
        handled = forwardKey(key, Qt::NoModifier);
    } else if (key == Qt::Key_Delete || key == Qt::Key_Escape || key == Qt::Key_Up || key == Qt::Key_Down
               || key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
        handled = forwardKey(key, modifiers);
    }
    if (handled)
        event->accept();
    else
        QTableView::keyPressEvent(event);
}

void DataGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // With an open handler a double-click opens the row instead of editing the cell. The move can
    // be refused, so onOpen runs only if the clicked row became current.
    if (onOpen && index.isValid()) {
        commitEditor();
        guarded([&] {
            dataSet()->setCurrentRow(index.row());
            if (dataSet()->currentRow() == index.row())
                onOpen();
        }, this);
        event->accept();
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

bool DataGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    DataSet* set = dataSet();
    const bool wasEditing = state() == QAbstractItemView::EditingState;
    const bool wanted = trigger == QAbstractItemView::AllEditTriggers || (editTriggers() & trigger);
    // Triggers not enabled, and edits during a reshape or a self-move, go straight to the view.
    if (!wanted || set->isReshaping() || m_following)
        return QTableView::edit(index, trigger, event);
    // A click into another row first moves the data set there. If that is refused, the view snaps
    // back to the set's row and no editor opens.
    if (!wasEditing && index.isValid() && index.row() != set->currentRow()
        && (m_model->flags(index) & Qt::ItemIsEditable)) {
        const bool moved = guarded([&] { set->setCurrentRow(index.row()); }, this);
        if (!moved || set->currentRow() != index.row()) {
            followDataSet();
            return false;
        }
    }
    if (!QTableView::edit(index, trigger, event))
        return false;
    // Already editing, no editor opened, or the row already in edit: no further set->edit() call
    // is needed.
    if (wasEditing || state() != QAbstractItemView::EditingState || set->isEditing())
        return true;
    // The data set decides whether this row may be edited at all (a deleted
    // row may not); a refusal closes the editor again without a trace.
    if (!guarded([&] { set->edit(); }, this)) {
        if (m_editor)
            QTableView::closeEditor(m_editor, QAbstractItemDelegate::NoHint);
        m_editor = nullptr;
        return false;
    }
    return true;
}

void DataGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (editor == m_editor)
        m_editor = nullptr;
    QTableView::closeEditor(editor, hint);
    // RevertModelCache, which Qt sends when editing is aborted with Escape, cancels the row's
    // pending changes too.
    if (hint == QAbstractItemDelegate::RevertModelCache && dataSet()->isEditing())
        guarded([&] { dataSet()->cancel(); }, this);
}

void DataGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    DataSet* set = dataSet();
    if (m_following || !current.isValid() || set->isReshaping())
        return;
    if (current.row() == set->currentRow())
        return;
    const bool moved = guarded([&] { set->setCurrentRow(current.row()); }, this);
    if (!moved || set->currentRow() != current.row())
        QMetaObject::invokeMethod(this, [this] { followDataSet(); }, Qt::QueuedConnection);
}

void DrawGridCell(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                  const DataGrid& grid)
{
    const DataSetModel* model = grid.gridModel();
    const DataSet* set = model->dataSet();
    const QPalette& palette = option.palette;
    QColor background;
    QColor text = palette.color(QPalette::Text);
    if (option.state & QStyle::State_Selected) {
        background = palette.color(QPalette::Highlight);
        text = palette.color(QPalette::HighlightedText);
    } else if (index.column() == grid.sortedColumn()) {
        background = kCyan;
    } else if (index.data(DataSetModel::ReadOnlyRole).toBool()) {
        background = kCream;
    } else {
        background = palette.color(QPalette::Base);
    }
    QFont font = option.font;
    // Rows the set marks as deleted, keyed by the grid's keyField, are drawn grey and struck
    // through.
    if (set->deletedRows().contains(DeletedRowKey(*set, grid.keyField, index.row()))) {
        text = kDeletedText;
        font.setStrikeOut(true);
    }
    painter->save();
    painter->fillRect(option.rect, background);
    painter->setFont(font);
    painter->setPen(text);
    // Right alignment comes from the model's alignment role; everything else is drawn
    // left-aligned.
    const bool right = index.data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight;
    const QRect area = option.rect.adjusted(2, 2, -2, 0);
    // Clipped to the cell so long text does not run into its neighbours.
    painter->setClipRect(option.rect);
    painter->drawText(area, (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop | Qt::TextSingleLine,
                      index.data(Qt::DisplayRole).toString());
    painter->restore();
}

GridDelegate::GridDelegate(DataGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    DrawGridCell(painter, opt, index, *m_grid);
}

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QStringList pickList = index.data(DataSetModel::PickListRole).toStringList();
    // A pick list or a boolean field gets a combo; every other field gets a frameless line edit.
    if (pickList.isEmpty() && index.data(DataSetModel::FieldKindRole).toInt() != int(FieldKind::Boolean)) {
        auto* edit = new QLineEdit(parent);
        edit->setFrame(false);
        limitLength(edit, index);
        m_grid->m_editor = edit;
        return edit;
    }
    // Suggestions only: any text may be typed.
    auto* combo = new QComboBox(parent);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    // A boolean without a pick list offers True and False.
    combo->addItems(pickList.isEmpty() ? QStringList{QStringLiteral("True"), QStringLiteral("False")} : pickList);
    const int rows = m_grid->gridModel()->columns().at(index.column()).dropDownRows;
    // Without a row count from the column, seven rows show in the drop-down.
    combo->setMaxVisibleItems(rows > 0 ? rows : 7);
    limitLength(combo->lineEdit(), index);
    m_grid->m_editor = combo;
    return combo;
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const QString text = index.data(Qt::EditRole).toString();
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        combo->setCurrentText(text);
    else if (auto* edit = qobject_cast<QLineEdit*>(editor))
        edit->setText(text);
}

void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    QString text;
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        text = combo->currentText();
    else if (auto* edit = qobject_cast<QLineEdit*>(editor))
        text = edit->text();
    if (text == index.data(Qt::EditRole).toString())
        return; // an unchanged cell does not make the row changed
    model->setData(index, text, Qt::EditRole);
}

// Each visible column's width is its caption plus three spaces, or its widest value plus 50,
// capped at maxWidth. minWidth applies only to an open, empty set. Returns how far the columns
// overrun the viewport: widths 300 and 250 in a 500-pixel viewport give 50, and a negative result
// means room is left over.
int AutoSizeColumns(DataGrid* grid, int minWidth, int maxWidth)
{
    const DataSetModel* model = grid->gridModel();
    const QFontMetrics metrics(grid->font());
    const int columns = model->columnCount();
    QList<int> widths(columns, 0);
    for (int c = 0; c < columns; ++c) {
        if (!grid->isColumnHidden(c))
            widths[c] = metrics.horizontalAdvance(model->columns().at(c).caption() + QStringLiteral("   "));
    }
    const DataSet* set = model->dataSet();
    if (set->isOpen()) {
        if (set->isEmpty()) {
            for (int& width : widths)
                width = std::max(width, minWidth);
        }
        for (int row = 0; row < model->rowCount(); ++row) {
            for (int c = 0; c < columns; ++c) {
                if (grid->isColumnHidden(c))
                    continue;
                const QString text = model->data(model->index(row, c), Qt::EditRole).toString();
                widths[c] = std::max(widths[c], metrics.horizontalAdvance(text) + 50);
            }
        }
    }
    int sum = 0;
    for (int c = 0; c < columns; ++c) {
        widths[c] = std::min(widths[c], maxWidth);
        if (!grid->isColumnHidden(c)) {
            grid->setColumnWidth(c, widths[c]);
            sum += widths[c];
        }
    }
    return sum - grid->viewport()->width();
}

bool ToggleSortColumn(DataGrid* grid, int column)
{
    DataSet* set = grid->dataSet();
    if (!set->isOpen())
        throw Error(QStringLiteral("%1: Cannot perform this operation on a closed dataset").arg(set->name()));
    grid->commitEditor();
    // A pending editor and row edit are saved before the sort changes.
    if (set->isEditing())
        set->post();
    grid->setSortedColumn(column);
    const int field = grid->gridModel()->fieldOfColumn(column);
    // Fields are numbered from 1; a column without a field is numbered after all fields. Example:
    // field 2 gives 3, so clicks give tag 3 (true), then -3 (false), then 3 (true) again.
    const int number = field >= 0 ? field + 1 : set->fieldCount() + column + 1;
    if (grid->sortTag == number) {
        grid->sortTag = -number;
        return false;
    }
    grid->sortTag = number;
    return true;
}

void HideColumnsByPrefix(DataGrid* grid, const QString& prefix)
{
    const QList<GridColumn>& columns = grid->gridModel()->columns();
    for (int c = 0; c < columns.size(); ++c) {
        // The prefix match ignores case; matching columns are only hidden, never shown again here.
        if (columns.at(c).field.startsWith(prefix, Qt::CaseInsensitive))
            grid->setColumnHidden(c, true);
    }
}

} // namespace kestrum
