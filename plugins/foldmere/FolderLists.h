#pragma once

#include <QString>
#include <QStringList>

// The two folder lists of the comparison and how an entry is looked up in
// them. Plain values only: the disk is read by ListSubfolders alone.
namespace kestrum::foldmere {

// True when an entry equals `text` apart from the case of the ASCII letters
// A to Z; every other character, "Ä" against "ä" too, must match exactly.
bool ListContainsText(const QStringList& list, const QString& text);

// A sorted list without duplicates, both without regard to case: adding a
// text that differs from an entry only in case keeps the entry.
class FolderList {
public:
    void add(const QString& text);
    const QStringList& entries() const { return m_entries; }

private:
    QStringList m_entries;
};

// The folders directly inside `basePath` (not recursive, hidden ones too,
// symbolic links followed), each as `basePath`, a "/" when it does not end in
// one, and the folder's name. A link that leads nowhere or into a loop is not
// a folder. Raises an Error, before anything is listed, when the path is
// empty, is not a folder or cannot be read.
FolderList ListSubfolders(const QString& basePath);

} // namespace kestrum::foldmere
