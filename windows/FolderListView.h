#pragma once

#include <QFileSystemWatcher>
#include <QStandardItemModel>
#include <QTreeView>

namespace kestrum {

// The files and folders of one folder in a report view: name, size, type and
// date modified, folders first, each group by name. It follows the folder on
// disk through a watcher. Enter or a double-click asks to open the item, F5
// asks for a reload; never navigates into a folder itself.
class FolderListView : public QTreeView {
    Q_OBJECT
public:
    explicit FolderListView(QWidget* parent = nullptr);

    // Lists the folder and watches it. An empty path or one that is not an
    // existing folder hides the list; a folder that cannot be read hides it
    // and raises an Error naming it.
    void showFolder(const QString& path);
    QString folder() const { return m_folder; }
    // Absolute path of the current item; empty when there is none.
    QString currentPath() const;
    // Names in the order shown.
    QStringList names() const;
    // Reads the folder again (what the watcher does).
    void reload();

signals:
    void openRequested(const QString& path);
    void reloadRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fill();

    QStandardItemModel m_model;
    QFileSystemWatcher m_watcher;
    QString m_folder;
};

} // namespace kestrum
