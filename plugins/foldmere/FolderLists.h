#pragma once

#include <set>

#include <QSet>
#include <QString>
#include <QStringList>

// The two folder lists of the comparison and how an entry is looked up in
// them. Plain values only: the disk is read by ListSubfolders alone.
namespace kestrum::foldmere {

// True when an entry equals `text` apart from the case of the ASCII letters
// A to Z; every other character, "Ä" against "ä" too, must match exactly.
bool ListContainsText(const QStringList& list, const QString& text);

// A list without duplicates under the rule of ListContainsText: a text that
// differs from an entry only in the case of A to Z is not added again (the
// first one stays). Entries are sorted without regard to case. Looking a text
// up with containsText is ListContainsText on the entries, by hash, so
// comparing tens of thousands of folders stays linear.
class FolderList {
public:
    void add(const QString& text);
    QStringList entries() const;
    bool containsText(const QString& text) const { return m_folded.contains(FoldAsciiCase(text)); }
    static QString FoldAsciiCase(const QString& text);

private:
    struct SortOrder {
        bool operator()(const QString& a, const QString& b) const
        {
            const int order = QString::compare(a, b, Qt::CaseInsensitive);
            return order != 0 ? order < 0 : a < b;
        }
    };
    std::set<QString, SortOrder> m_entries;
    QSet<QString> m_folded; // every entry with A to Z folded, nothing else
};

// The folders directly inside `basePath` (not recursive, hidden ones too,
// symbolic links followed), each as `basePath`, a "/" when it does not end in
// one, and the folder's name. A link that leads nowhere or into a loop is not
// a folder. Raises an Error, before anything is listed, when the path is
// empty, is not a folder or cannot be read.
FolderList ListSubfolders(const QString& basePath);

} // namespace kestrum::foldmere
