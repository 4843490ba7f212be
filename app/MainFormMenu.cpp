/*
 * Builds the frame's menu bar and keeps the Window menu in step with the MDI area. buildMenu
 * creates every entry once and wires each one to a slot, mostly through guarded. tileChildren lays
 * out the visible windows in a single row or column instead of Qt's grid. fillWindowMenu rebuilds
 * the window list each time the Window menu is about to open, so the list always matches the open
 * sub-windows.
 */
#include "app/MainForm.h"

#include <QAction>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>

#include "app/Watermark.h"
#include "windows/Guard.h"

// The main menu of the frame: its entries, shortcuts and the window list.
namespace kestrum {

void MainForm::buildMenu()
{
    // The "&" marks the letter that opens an entry with Alt (menus) or alone (items), so
    // every entry can be reached without the mouse.
    QMenuBar* bar = menuBar();
    // The object names on the bar, menus and actions give each entry a fixed name that code can
    // look up by.
    bar->setObjectName(QStringLiteral("MainMenu1"));

    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("File1"));
    QAction* restore = file->addAction(QStringLiteral("&Restore Backup..."));
    restore->setObjectName(QStringLiteral("RestoreBackup1"));
    file->addSeparator();
    QAction* dump = file->addAction(QStringLiteral("Show text &dump"));
    dump->setObjectName(QStringLiteral("Showtextdump1"));
    file->addSeparator();
    QAction* exit = file->addAction(QStringLiteral("Backup and E&xit"));
    exit->setObjectName(QStringLiteral("BackupandExit1"));
    // The Exit entry only asks the frame to close; it does not call ExitBackup itself.
    connect(exit, &QAction::triggered, this, [this] { close(); });
    // Restore and text dump pass the frame as guarded's second argument, unlike the Open Database,
    // Read me and About entries.
    connect(restore, &QAction::triggered, this, [this] { guarded([this] { RestoreBackup1Click(); }, this); });
    connect(dump, &QAction::triggered, this, [this] { guarded([this] { Showtextdump1Click(); }, this); });

    QAction* openDatabase = bar->addAction(QStringLiteral("&Open Database"));
    openDatabase->setObjectName(QStringLiteral("OpenDatabase1"));
    // Ctrl+K works from any window of the application, not just the focused frame, because the
    // shortcut context is ApplicationShortcut.
    openDatabase->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    openDatabase->setShortcutContext(Qt::ApplicationShortcut);
    // Adding the action to the frame as well as the bar keeps its shortcut registered on a widget
    // the frame owns.
    addAction(openDatabase);
    connect(openDatabase, &QAction::triggered, this, [this] { guarded([this] { OpenDatabaseForm(); }); });

    m_windowMenu = bar->addMenu(QStringLiteral("&Window"));
    m_windowMenu->setObjectName(QStringLiteral("Window1"));
    QAction* cascade = m_windowMenu->addAction(QStringLiteral("&Cascade"));
    cascade->setObjectName(QStringLiteral("Cascade1"));
    connect(cascade, &QAction::triggered, m_mdiArea, &QMdiArea::cascadeSubWindows);
    // Qt tiles in a grid; "horizontally" stacks the windows one above the
    // other (full width each), "vertically" puts them side by side.
    QAction* tileH = m_windowMenu->addAction(QStringLiteral("Tile &horizontally"));
    tileH->setObjectName(QStringLiteral("TileHorizontally1"));
    // The "horizontally" entry passes Qt::Vertical, which stacks the windows as the comment above
    // describes.
    connect(tileH, &QAction::triggered, this, [this] { tileChildren(Qt::Vertical); });
    QAction* tileV = m_windowMenu->addAction(QStringLiteral("Tile &vertically"));
    tileV->setObjectName(QStringLiteral("TileVertically1"));
    connect(tileV, &QAction::triggered, this, [this] { tileChildren(Qt::Horizontal); });
    // The list is rebuilt just before the menu opens, so windows opened or closed since the last
    // time never show stale entries.
    connect(m_windowMenu, &QMenu::aboutToShow, this, &MainForm::fillWindowMenu);

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("Help1"));
    // F1 is shown here but handled on key release, so that a child window's
    // own F1 help is not taken away from it.
    QAction* readMe = help->addAction(QStringLiteral("&Read me\tF1"));
    readMe->setObjectName(QStringLiteral("Generalhelp1"));
    connect(readMe, &QAction::triggered, this,
            [this] { guarded([this] { ShowHelpWindow(QStringLiteral("README.md")); }); });
    help->addSeparator();
    QAction* about = help->addAction(QStringLiteral("&About"));
    about->setObjectName(QStringLiteral("About1"));
    connect(about, &QAction::triggered, this, [this] { guarded([this] { About1Click(); }); });
}

void MainForm::tileChildren(Qt::Orientation stacking)
{
    // Hidden and minimized windows are left where they are. The rest share the viewport in the
    // order the MDI area lists them.
    const QList<QMdiSubWindow*> frames = m_mdiArea->subWindowList();
    QList<QMdiSubWindow*> shown;
    for (QMdiSubWindow* frame : frames)
        if (frame->isVisible() && !frame->isMinimized())
            shown.append(frame);
    if (shown.isEmpty())
        return;
    const QRect area = m_mdiArea->viewport()->rect();
    const int count = int(shown.size());
    for (int i = 0; i < count; ++i) {
        // showNormal comes first so that a maximized window accepts the geometry that follows.
        shown[i]->showNormal();
        if (stacking == Qt::Vertical) {
            // Each edge comes from the integer ratio i/count, so the last window always ends
            // exactly at the edge. For example, a height of 100 with 3 windows gives tops 0, 33
            // and 66 and heights 33, 33 and 34, with no gap left over.
            const int top = area.height() * i / count;
            const int bottom = area.height() * (i + 1) / count;
            shown[i]->setGeometry(0, top, area.width(), bottom - top);
        } else {
            const int left = area.width() * i / count;
            const int right = area.width() * (i + 1) / count;
            shown[i]->setGeometry(left, 0, right - left, area.height());
        }
    }
}

void MainForm::fillWindowMenu()
{
    // Everything added last time is removed, including the separator, which is also kept in
    // m_windowListActions. deleteLater defers the deletion until control is back in the event
    // loop.
    for (QAction* action : std::as_const(m_windowListActions)) {
        m_windowMenu->removeAction(action);
        action->deleteLater();
    }
    m_windowListActions.clear();
    const QList<QMdiSubWindow*> frames = m_mdiArea->subWindowList();
    // With no sub-windows, the menu shows only Cascade and the two Tile entries, with no trailing
    // separator.
    if (frames.isEmpty())
        return;
    m_windowListActions.append(m_windowMenu->addSeparator());
    int number = 1;
    for (QMdiSubWindow* frame : frames) {
        // An "&" of a title (a statistic's name) is shown, not taken as a shortcut.
        QString title = frame->windowTitle();
        title.replace(u'&', QStringLiteral("&&"));
        // The number gets an "&" so each entry opens with its digit: "&1 Artists" opens with 1.
        // From the tenth entry on, the mnemonic is only the first digit.
        QAction* item = m_windowMenu->addAction(QStringLiteral("&%1 %2").arg(number++).arg(title));
        item->setCheckable(true);
        item->setChecked(frame == m_mdiArea->activeSubWindow());
        // A QPointer lets a window that closes while the menu is up turn its entry into a no-op
        // instead of a dangling pointer.
        QPointer<QMdiSubWindow> target(frame);
        connect(item, &QAction::triggered, this, [this, target] {
            if (target)
                RestoreMdiChild(target->widget());
        });
        m_windowListActions.append(item);
    }
}

} // namespace kestrum
