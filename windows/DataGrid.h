#pragma once

#include <functional>

#include <QHeaderView>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>

namespace kestrum {

class DataSet;
class DataSetModel;

// The grid of one data set. Row movement goes through the data set, so
// leaving a changed row saves it; keys follow the data windows' rules
// (forwardKey, which the search box uses too, plus F5 and Insert of the grid itself).
class DataGrid : public QTableView {
    Q_OBJECT
public:
    DataGrid(DataSetModel* model, QWidget* parent = nullptr);

    DataSet* dataSet() const;
    DataSetModel* gridModel() const { return m_model; }

    QString keyField = QStringLiteral("ID"); // for deleted-row marks
    // Signed 1-based number of the last title-clicked column: + ascending, - descending.
    int sortTag = 0;
    int sortedColumn() const { return m_sortedColumn; } // painted cyan; -1 none
    void setSortedColumn(int column);

    std::function<void()> onOpen;    // double-click, Enter
    std::function<void()> onRefresh; // F5
    bool insertKeyAppends = true;

    // The keys the search box passes on. Returns true when the key was consumed.
    bool forwardKey(int key, Qt::KeyboardModifiers modifiers);
    // Rows one Page Up/Down moves.
    int pageRows() const;
    // Shows the data set's current row as the grid's current row.
    void followDataSet();
    // Appends a row and takes the focus.
    void appendRow();
    // Stores the text of an open cell editor in the row and closes the editor.
    void commitEditor();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Typing into a cell that cannot be edited does nothing (no jump to a matching row).
    void keyboardSearch(const QString&) override {}
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    friend class GridDelegate;
    DataSetModel* m_model;
    QPointer<QWidget> m_editor; // the open cell editor
    int m_sortedColumn = -1;
    bool m_following = false;
};

// Paints a cell: selected in the highlight colour, the sorted column cyan,
// read-only cells cream; a deleted row gray and struck out; numbers right-aligned.
void DrawGridCell(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                  const DataGrid& grid);

// The grid's row header: no row numbers, but the mark of the current row
// (the style's right-arrow triangle), of a row being edited ("I") and of a new
// row ("*"), so the user sees when a row holds changes not yet saved.
class RowMarkHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit RowMarkHeader(QWidget* parent = nullptr);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};

// The grid's cell painter and editors (pick lists as editable combo boxes).
// A text editor takes no more characters than the column stores.
class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit GridDelegate(DataGrid* grid);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    DataGrid* m_grid;
};

// Widths from the titles and every row's text (min applies only without rows).
int AutoSizeColumns(DataGrid* grid, int minWidth, int maxWidth);
// Marks the clicked column cyan and toggles the grid's sort tag; true = ascending.
bool ToggleSortColumn(DataGrid* grid, int column);
void HideColumnsByPrefix(DataGrid* grid, const QString& prefix);

} // namespace kestrum
