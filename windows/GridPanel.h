#pragma once

#include <functional>
#include <tuple>
#include <vector>

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "windows/Navigator.h"
#include "windows/core/DataSet.h"
#include "windows/core/GridDecl.h"

class QLabel;
class QPushButton;
class QSplitter;
class QVBoxLayout;
class QTabWidget;

namespace kestrum {

class DataGrid;
class DataSetModel;
class DataWindow;
class GridPanel;

// One grid as a window declares it; see docs/ARCHITECTURE.md "Data windows".
struct GridDecl {
    QString name;        // "Payment": tsPayment, ttPayment, dbgPayment, navPayment, sbPayment, ...
    QString caption;     // tab caption
    // Where the grid goes: a tab of pageControl (default PageControl1), or,
    // when container is set, into that widget's layout without a tab.
    QTabWidget* pageControl = nullptr;
    QWidget* container = nullptr;
    QString tabName;     // default "ts" + name
    QString dataSetName; // default "tt" + name
    QString openName;    // default "open" + name
    QString refreshName; // default "refresh" + name
    QString baseTable;   // default: the view in query.select without "vw_"
    QString keyColumn = QStringLiteral("ID"); // key of the base table for posts
    QString keyField = QStringLiteral("ID");  // key for refresh, painting and deleted marks
    GridQuery query;
    QString sortStateName; // grids that share one sort state give the same name; default name
    QList<GridColumn> columns;
    // Run-time columns: after every opening the grid shows one column per
    // field of the query (a view whose columns are known only then). While
    // the fields stay the same the columns stay too, with their widths,
    // hidden columns, formats and sort mark.
    bool columnsFromQuery = false;
    QStringList readOnlyFields;
    std::vector<std::tuple<QString, FieldKind, DataSet::CalcFunction>> calculatedFields;
    int navButtons = NavAll;
    bool csvButton = true;
    bool refreshButton = true;
    bool statusPanel = true;
    bool startOnLastRow = false;
    bool insertKeyAppends = true; // the grid's Insert key
    bool refuseInsert = false;    // inserting ends in a silent abort
    bool guardDeletedRows = true; // BeforeEdit refuses rows deleted in this grid
    QString deleteTable;          // confirmed cascading delete from this table; empty: refused silently
    QString openTable;            // double-click opens the row's record window of this table
    QString mainField;            // closing posts a new row only when this is not empty
    std::function<bool(const DataSet&)> insertWorthKeeping; // replaces mainField where set

    // A rule on top of the read-only fields: a cell it answers false for is
    // read-only (painted cream, no editor). Per row: ignore the field.
    CellRule cellEditable;
    // Master and detail: the grid follows the current row of the named grid of
    // the same window (declared before it). Its query reads the master's row;
    // pending rows are saved before the master moves, and the grid is read
    // anew when the master's key changes (at once when shown, else when shown).
    QString master;
    // A detail on a tab of a nested tab control (pageControl) that belongs to
    // some master rows only (quotes under "quote" events): its tab is hidden
    // while the master's current row is another, and shown and made current
    // when the master comes to a row it belongs to or such a row is saved.
    // Unset: the tab always shows.
    std::function<bool(const DataSet& master)> shownFor;
    // Grids of the window that are read anew (keeping their row) after this
    // grid saved a row, for totals that the save changes.
    QStringList refreshAfterPost;
    // Which tables changed in another window make this grid stale; unset: any.
    std::function<bool(const QString& table)> showsChangesOf;

    // Window rules, run after the framework's own part of each hook.
    DataSet::Hook beforeEdit, beforeInsert, newRecord, beforePost, afterPost, beforeScroll, afterScroll;
    // Replaces the confirmed cascading delete (an Error refuses with its message).
    DataSet::Hook onDelete;
    // After every delete attempt, whether a row went or not.
    std::function<void(DataSet&, bool deleted)> afterDelete;
    // After every opening of the query: start-up, search, sort, refresh.
    std::function<void(GridPanel&)> afterOpen;
    // First step of a refresh (button and F5); an exception ends the refresh.
    std::function<void()> beforeRefresh;
    std::function<void()> onOpen; // replaces the openTable action
};

// One grid of a data window with everything that belongs to it: its query and
// sort state, the navigator, the status line with its buttons, and the search
// text last run on it. The panel is the tab page ts<G> (or sits in the
// window's container). It loads its rows only once it is shown.
class GridPanel : public QWidget {
    Q_OBJECT
public:
    GridPanel(DataWindow& window, GridDecl decl, SortState& sort, QWidget* parent);
    ~GridPanel() override;

    const GridDecl& decl() const { return m_decl; }
    QString name() const { return m_decl.name; }
    DataWindow& window() const { return m_window; }
    DataSet* dataSet() const { return m_dataSet; }
    DataSetModel* model() const { return m_model; }
    DataGrid* grid() const { return m_grid; }
    Navigator* navigator() const { return m_navigator; }
    QWidget* statusPanel() const { return m_status; } // sb<G>; windows add their own buttons here
    // A label of the window's own in the status line, left of the row count.
    QLabel* addStatusLabel(const QString& objectName);
    // A window's own pane below the grid (a chart), in a splitter with it;
    // the panel owns it. The status line stays under both.
    void addPane(QWidget* pane);
    // A line of the window's own between the grid and the status line (a summary).
    void addFooter(QWidget* footer);
    QPushButton* csvButton() const { return m_csvButton; }
    QPushButton* openButton() const { return m_openButton; }
    QPushButton* refreshButton() const { return m_refreshButton; }
    QString statusText() const;
    SortState& sort() const { return m_sort; }
    // The search text last run on this grid (empty: none).
    QString savedSearch() const { return m_savedSearch; }
    void setSavedSearch(const QString& text) { m_savedSearch = text; }

    // Whether the panel would be visible when its window is (its tab is the current one).
    bool isShown() const;
    bool isLoaded() const { return m_loaded; }
    // Start-up of the grid: SQL with the saved search, open, last row where
    // asked, pick lists, local-amount formats, auto-size.
    void load();
    // The grid's SQL text for a search text.
    QString buildQuery(const QString& searchText) const;
    // New SQL and reopen (search, sort); a pending change is saved first.
    void reload(const QString& searchText);
    // Refresh button and F5: requery keeping the row, then auto-size.
    void refresh();
    // Requery keeping the row, without touching the widths; false (and
    // nothing read) while a row of the window is being edited.
    bool requeryKeepingRow();
    // Rows were changed elsewhere: read anew once shown and nothing is edited.
    void markStale() { m_stale = m_loaded; }
    bool isStale() const { return m_stale; }

    void sortByColumn(int column); // title click
    void exportCsv();              // the CSV button
    void openRow();                // double-click, Enter, Open
    // Closing: an edited row is saved, a new row only when worth keeping
    // (else dropped). Throws when a save fails.
    void postPending();

signals:
    // A row of the grid was saved or deleted; table is the table written.
    void rowsChanged(GridPanel* panel, const QString& table);

private:
    friend class DataWindow;
    void build();
    void wireHooks();
    void updateStatus();
    void afterOpening();
    void deleteRow(DataSet& set);
    void followMaster();
    void showForMasterRow(const DataSet& master);
    void postMasterPending();
    bool worthKeeping() const;

    DataWindow& m_window;
    GridDecl m_decl;
    SortState& m_sort;
    DataSet* m_dataSet = nullptr;
    DataSetModel* m_model = nullptr;
    DataGrid* m_grid = nullptr;
    Navigator* m_navigator = nullptr;
    QWidget* m_status = nullptr;
    QVBoxLayout* m_gridColumn = nullptr; // grid (or splitter) over the status line
    QSplitter* m_splitter = nullptr;
    QLabel* m_statusLabel = nullptr;
    QPushButton* m_csvButton = nullptr;
    QPushButton* m_openButton = nullptr;
    QPushButton* m_refreshButton = nullptr;
    QList<GridPanel*> m_details;
    QString m_masterKey; // the master's key this detail was read for
    QString m_savedSearch;
    QString m_csvFileName; // the save dialog remembers its last name
    bool m_loaded = false;
    bool m_stale = false;
};

} // namespace kestrum
