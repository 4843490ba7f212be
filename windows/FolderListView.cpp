/*
 * Shows one folder's entries in a QTreeView backed by a QStandardItemModel and watched by a
 * QFileSystemWatcher. showFolder drops the old watch and rows, checks the new path, watches it and
 * calls fill; the watcher's directoryChanged calls reload, which refills or, when the folder has
 * gone, runs showFolder again to hide the list. Each row's Name item carries the entry's absolute
 * path under its own role, which currentPath, the selection kept across refills and both signals
 * use. The view itself never navigates: F5, Enter and double-click only emit signals.
 */
#include "windows/FolderListView.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QMimeDatabase>

#include "common/Errors.h"
#include "windows/Guard.h"

namespace kestrum {

namespace {

// Role on the Name item that holds the entry's absolute path.
constexpr int kPathRole = Qt::UserRole + 1;

// Folders read "Folder"; files get the description of the MIME type matched from the extension
// alone, not the content.
QString typeOf(const QFileInfo& info)
{
    if (info.isDir())
        return QStringLiteral("Folder");
    static const QMimeDatabase mimes;
    return mimes.mimeTypeForFile(info, QMimeDatabase::MatchExtension).comment();
}

} // namespace

FolderListView::FolderListView(QWidget* parent) : QTreeView(parent)
{
    setObjectName(QStringLiteral("ShellListView"));
    setModel(&m_model);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAlternatingRowColors(false);
    // Headers take no clicks, so the order is always the one fill reads from disk.
    header()->setSectionsClickable(false);
    header()->setStretchLastSection(false);
    // Grid lines between the cells, as a report view draws them.
    setStyleSheet(QStringLiteral("QTreeView::item { border-right: 1px solid palette(midlight); "
                                 "border-bottom: 1px solid palette(midlight); }"));
    m_model.setHorizontalHeaderLabels(
        {QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Type"), QStringLiteral("Date Modified")});
    // Widths of Name, Size, Type and Date Modified, in that order.
    const int widths[] = {300, 95, 200, 115};
    for (int c = 0; c < 4; ++c)
        setColumnWidth(c, widths[c]);
    // reload runs inside guarded, so an error it raises, such as the one showFolder throws for an
    // unreadable folder, goes to guarded instead of out of the signal.
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { guarded([&] { reload(); }, this); });
    connect(this, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            emit openRequested(currentPath());
    });
    hide();
}

void FolderListView::showFolder(const QString& path)
{
    // Only one folder is watched at a time; the old watch and rows go before the new path is
    // checked, so a failing path leaves nothing listed or watched.
    if (!m_watcher.directories().isEmpty())
        m_watcher.removePaths(m_watcher.directories());
    m_folder.clear();
    m_model.removeRows(0, m_model.rowCount());
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isDir()) {
        hide();
        return;
    }
    // Listing a folder needs both read and execute permission on it.
    if (!info.isReadable() || !info.isExecutable()) {
        hide();
        throw Error(QStringLiteral("The folder %1 cannot be read.").arg(QDir::toNativeSeparators(path)));
    }
    m_folder = info.absoluteFilePath();
    m_watcher.addPath(m_folder);
    fill();
    show();
}

void FolderListView::reload()
{
    if (m_folder.isEmpty())
        return;
    // showFolder on the vanished path clears the rows and the watch and hides the list.
    if (!QFileInfo(m_folder).isDir()) {
        // The folder itself went away.
        showFolder(m_folder);
        return;
    }
    // The path is added again when the watcher no longer holds it, so changes keep arriving.
    if (!m_watcher.directories().contains(m_folder))
        m_watcher.addPath(m_folder);
    fill();
}

void FolderListView::fill()
{
    // The current entry's path is kept so that the same entry is current again after the refill,
    // matched by absolute path.
    const QString current = currentPath();
    m_model.removeRows(0, m_model.rowCount());
    QDir dir(m_folder);
    // Hidden and system entries are listed but "." and ".." are not; folders come first, then
    // case-insensitive, locale-aware name order.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                          QDir::DirsFirst | QDir::Name | QDir::IgnoreCase | QDir::LocaleAware);
    const QLocale locale;
    for (const QFileInfo& entry : entries) {
        auto* name = new QStandardItem(entry.fileName());
        name->setData(entry.absoluteFilePath(), kPathRole);
        name->setIcon(style()->standardIcon(entry.isDir() ? QStyle::SP_DirIcon : QStyle::SP_FileIcon));
        // Folders have no size; files use the locale's data size text, e.g. 1536 bytes as "1.50
        // KiB".
        auto* size = new QStandardItem(entry.isDir() ? QString() : locale.formattedDataSize(entry.size()));
        size->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* type = new QStandardItem(typeOf(entry));
        // A fixed year-month-day pattern, whatever the locale.
        auto* modified = new QStandardItem(entry.lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
        m_model.appendRow({name, size, type, modified});
        if (entry.absoluteFilePath() == current)
            setCurrentIndex(name->index());
    }
}

QString FolderListView::currentPath() const
{
    const QModelIndex index = currentIndex();
    if (!index.isValid())
        return {};
    // The path is read from column 0 whatever column the current cell is in.
    return m_model.item(index.row(), 0)->data(kPathRole).toString();
}

QStringList FolderListView::names() const
{
    QStringList out;
    for (int row = 0; row < m_model.rowCount(); ++row)
        out.append(m_model.item(row, 0)->text());
    return out;
}

void FolderListView::keyPressEvent(QKeyEvent* event)
{
    // The keypad modifier is ignored so that keypad Enter counts as plain; with Shift, Ctrl or Alt
    // the key goes to QTreeView.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && event->key() == Qt::Key_F5) {
        event->accept();
        emit reloadRequested();
        return;
    }
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        event->accept();
        // Enter with no current item is still consumed, only without a signal.
        if (currentIndex().isValid())
            emit openRequested(currentPath());
        return;
    }
    QTreeView::keyPressEvent(event);
}

} // namespace kestrum
