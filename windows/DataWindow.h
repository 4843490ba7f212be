#pragma once

#include <map>
#include <vector>

#include <QColor>
#include <QPointer>
#include <QWidget>

#include "db/Connection.h"
#include "windows/GridPanel.h"
#include "windows/core/RowOps.h"

class QKeyEvent;
class QLabel;
class QLineEdit;
class QTabWidget;
class QTimer;

namespace kestrum {

class WindowHost;

// Look of a data window.
struct WindowStyle {
    QColor headColor;
    QColor headFontColor;  // invalid: the window text colour
    int searchDelayMs = 100; // 0: the window has no search box
    QString goBackHint;    // empty: no "<" button
    QString helpFile;      // "HELP_ArtistClientWindow.md"
};

// Base of every data window: the head panel with help, "<", title and search
// box, the tab control with one GridPanel per declared grid, the window's
// keys, start-up, closing with pending edits and the confirmed cascading
// delete. A concrete window declares its grids (addGrid) and adds its rules.
class DataWindow : public QWidget {
    Q_OBJECT
public:
    // className without "T", e.g. "ArtistForm"; a second open window of the
    // same class gets a numbered object name.
    DataWindow(WindowHost& host, const QString& className, const WindowStyle& style, QWidget* parent = nullptr);
    ~DataWindow() override;

    // Called by the opener after it set the record key and connected the
    // window. A window that gives up (a cancelled password) calls
    // releaseWithoutCloseQuery, and the opener shows nothing.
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

    // Declares a grid; the panel is built at once and loads when first shown.
    GridPanel& addGrid(GridDecl decl);
    GridPanel& panel(const QString& name) const; // by grid or tab name
    const std::vector<GridPanel*>& panels() const { return m_panels; }
    GridPanel* activePanel() const; // the grid of PageControl1's current tab
    void activatePage(const QString& name);

    // Start-up: loads the grids that are shown now (the others load when
    // their tab is first shown), then finishInit. Choose the start tab
    // (activatePage) before calling it.
    void loadGrids();
    // The start grid stays disabled until the window has been shown once.
    void finishInit();
    bool isStarted() const { return m_started; }
    // Loads every grid that is shown and was not loaded yet, and reads anew
    // the shown grids made stale by another window.
    void loadShownGrids();

    // The confirmed cascading delete on the panel's current row; the table's
    // key column defaults to the grid's keyColumn. True when the row went.
    bool deleteRowCascade(GridPanel& panel, const QString& tableName, const QString& tableKeyColumn = QString());
    // Rows of a table were written by this window outside its grids: the
    // other windows hear of it.
    void announceChange(const QString& table);
    // Destroys the window without its close query (pending edits are dropped).
    void releaseWithoutCloseQuery();
    bool isReleased() const { return m_released; }
    // Step of closing: posts pending rows; false when a post failed.
    bool closeQuery();
    // Whether any grid of the window has a row in edit or insert state.
    bool anyEditing() const;

    QLineEdit* searchEdit() const { return m_searchEdit; }
    QTabWidget* pageControl() const { return m_pageControl; }
    QString searchText() const;
    QString savedSearch(const QString& tabName) const;
    QTimer* searchTimer() const { return m_timer1; }
    void runSearch(); // what the search timer does

protected:
    virtual void goBack() {}
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildHead();
    bool onSearchKey(QKeyEvent* event);
    void onTabChanged();
    void onActivated();
    void onRowsChanged(GridPanel* panel, const QString& table);
    void onChangedElsewhere(QObject* source, const QString& table);
    void closeWindowsShowing(const QList<WindowToClose>& affected);
    void watchPageControl(QTabWidget* tabs);

    WindowHost& m_host;
    WindowStyle m_style;
    Connection m_connection;
    QString m_localCurrency;
    std::vector<GridPanel*> m_panels;
    std::map<QString, SortState> m_sortStates;
    QList<QTabWidget*> m_watchedTabs;
    QWidget* m_headPanel = nullptr;
    QLabel* m_titlePanel = nullptr;
    QLineEdit* m_searchEdit = nullptr;
    QTabWidget* m_pageControl = nullptr;
    QTimer* m_timer1 = nullptr;
    QTimer* m_timer2 = nullptr;
    QPointer<DataGrid> m_startGrid; // disabled until Timer2 fires
    QPointer<QWidget> m_frame;      // the MDI frame whose activation the window follows
    bool m_started = false;
    bool m_escapeClose = false; // an unconsumed Escape asked to close
    bool m_released = false;
};

} // namespace kestrum
