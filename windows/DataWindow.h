#pragma once

#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include <QColor>
#include <QEvent>
#include <QMap>
#include <QWidget>

#include "db/Connection.h"
#include "windows/Navigator.h"
#include "windows/core/DataSet.h"
#include "windows/core/GridDecl.h"

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTimer;

namespace kestrum {

class DataGrid;
class DataSetModel;
class WindowHost;

// Look of a data window.
struct WindowStyle {
    QColor headColor;
    QColor headFontColor;  // invalid: the window text colour
    int searchDelayMs = 100; // 0: the window has no search box
    QString goBackHint;    // empty: no "<" button
    QString helpFile;      // "HELP_ArtistClientWindow.md"
    bool focusFirstGrid = false; // the first grid takes the focus once start-up is over
};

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

    // Window rules, run after the framework's own part of each hook.
    DataSet::Hook beforeEdit, beforeInsert, newRecord, beforePost, afterPost, beforeDelete, beforeScroll,
        afterScroll;
    std::function<void()> onOpen; // replaces the openTable action
};

// A grid of the window with everything that belongs to it.
struct GridPage {
    GridDecl decl;
    QWidget* tab = nullptr;
    DataSet* dataSet = nullptr;
    DataSetModel* model = nullptr;
    DataGrid* grid = nullptr;
    Navigator* navigator = nullptr;
    QWidget* status = nullptr;
    QLabel* statusLabel = nullptr;
    QPushButton* csvButton = nullptr;
    QPushButton* openButton = nullptr;
    QPushButton* refreshButton = nullptr;
    SortState* sort = nullptr;
    QString csvFileName; // the save dialog remembers its last name

    QString statusText() const;
};

// Base of every data window: head panel, search box with delay and per-tab
// memory, tabs with grid, navigator and status line, keys, title-click
// sorting, refresh, CSV export, confirmed delete and closing with pending
// edits. A concrete window declares its grids in Init and adds its own rules.
class DataWindow : public QWidget {
    Q_OBJECT
public:
    // className without "T", e.g. "ArtistForm"; a second open window of the
    // same class gets a numbered object name.
    DataWindow(WindowHost& host, const QString& className, const WindowStyle& style, QWidget* parent = nullptr);
    ~DataWindow() override;

    // Called by the opener after it set the record key and connected the window.
    virtual void Init() = 0;
    // Whether the window shows the record (kind "MANDATOR", "ARTIST",
    // "COMMISSION", or "STATISTICS" for a mandator's statistics).
    virtual bool showsRecord(const QString& kind, const QString& id) const;

    WindowHost& host() const { return m_host; }
    Connection& connection() { return m_connection; }
    // Opens the window's own connection with the main window's connection string.
    void connectDatabase(const QString& connectionString);

    QString caption() const { return windowTitle(); }
    void setCaption(const QString& caption); // window title and TitlePanel
    QString localCurrency() const { return m_localCurrency; }
    void readLocalCurrency();

    GridPage& addGrid(GridDecl decl);
    GridPage& page(const QString& name);
    const std::vector<std::unique_ptr<GridPage>>& pages() const { return m_pages; }
    GridPage* activePage() const;
    void activatePage(const QString& name);

    // Start-up of one grid: SQL with empty search, open, last row where asked,
    // pick lists, local-amount formats, auto-size.
    void loadGrid(GridPage& page);
    // loadGrid for every grid in order under the hourglass, then finishInit.
    void loadGrids();
    // The first grid stays disabled until the window has been shown once.
    void finishInit();

    QString buildQuery(GridPage& page, const QString& searchText); // the grid's SQL text
    void reloadGrid(GridPage& page, const QString& searchText); // new SQL, reopen
    void refreshGrid(GridPage& page);                          // requery keeping the row, auto-size
    void sortByColumn(GridPage& page, int column);             // title click
    void exportCsv(GridPage& page);                            // the CSV button
    void openRow(GridPage& page);                              // double-click, Enter, Open
    // The confirmed cascading delete; the table's key column defaults to the grid's keyColumn.
    [[noreturn]] void deleteRowCascade(GridPage& page, const QString& tableName,
                                       const QString& tableKeyColumn = QString());
    // Destroys the window without its close query (pending edits are dropped).
    void releaseWithoutCloseQuery();
    // Step of closing: posts pending rows; false when a post failed.
    bool closeQuery();

    QLineEdit* searchEdit() const { return m_searchEdit; }
    QTabWidget* pageControl() const { return m_pageControl; }
    QString searchText() const;
    QString savedSearch(const QString& tabName) const { return m_searchSav.value(tabName); }
    QTimer* searchTimer() const { return m_timer1; }
    void runSearch(); // what the search timer does

protected:
    virtual void goBack() {}
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildHead();
    void onSearchKey(QKeyEvent* event);
    bool onWindowKey(QKeyEvent* event);
    void onTabChanged();
    bool anyEditing() const;
    void wireHooks(GridPage& page);
    void updateStatus(GridPage& page);

    WindowHost& m_host;
    WindowStyle m_style;
    Connection m_connection;
    QString m_localCurrency;
    std::vector<std::unique_ptr<GridPage>> m_pages;
    std::map<QString, SortState> m_sortStates;
    QMap<QString, QString> m_searchSav; // tab name -> last search text run there
    QWidget* m_headPanel = nullptr;
    QLabel* m_titlePanel = nullptr;
    QLineEdit* m_searchEdit = nullptr;
    QTabWidget* m_pageControl = nullptr;
    QTimer* m_timer1 = nullptr;
    QTimer* m_timer2 = nullptr;
    bool m_escapeClose = false; // an unconsumed Escape asked to close
    bool m_released = false;
    struct {
        const QKeyEvent* event = nullptr;
        quint64 timestamp = 0;
        QEvent::Type type = QEvent::None;
    } m_lastKey;
};

} // namespace kestrum
