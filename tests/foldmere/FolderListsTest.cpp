/*
 * Tests the folder-list helpers: a text look-up that folds only ASCII letters, the sorted
 * FolderList that keeps one entry per spelling up to ASCII case, and ListSubfolders, which reads
 * the folders directly inside a base and throws Error for a path that is no readable folder.
 * FolderTree builds each case on disk in a temporary folder that goes away with it.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <QFile>

#include "common/Errors.h"
#include "plugins/foldmere/FolderLists.h"
#include "tests/foldmere/FolderTree.h"
#include "tests/support/QtPrinters.h"

using namespace kestrum;
using namespace kestrum::foldmere;
using kestrum::test::FolderTree;

TEST(ListContainsText, FoldsOnlyTheAsciiLetters)
{
    const QStringList list{u"/Art/Anna"_qs, u"/Art/Ärger"_qs, u"/Art/STRASSE"_qs, u"/Art/It's 100% [done]"_qs};
    struct Case {
        const char16_t* text;
        bool found;
    } cases[] = {
        {u"/Art/Anna", true},
        {u"/art/anna", true},            // ASCII letters in either case
        {u"/ART/ANNA", true},
        {u"/Art/Anna/", false},          // a trailing separator is another text
        {u"/Art/Ann", false},
        {u"/Art/Ärger", true},
        {u"/Art/ärger", false},          // Ä and ä are not folded
        {u"/Art/Straße", false},         // nor is ß to SS
        {u"/art/it's 100% [DONE]", true},
        {u"", false},
    };
    // The folder list's hashed look-up answers the same.
    FolderList folders;
    for (const QString& entry : list)
        folders.add(entry);
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(ListContainsText(list, text), c.found) << text.toStdString();
        EXPECT_EQ(folders.containsText(text), c.found) << text.toStdString();
    }
    // A list holding only an empty text does find the empty text; the empty case above fails only
    // because that list has none.
    EXPECT_TRUE(ListContainsText({QString()}, QString()));
}

TEST(FolderList, SortedWithoutRegardToCaseAndKeepsTheFirstOfTextsEqualButForAsciiCase)
{
    FolderList list;
    for (const char16_t* text : {u"/b/Zeta", u"/b/ärger", u"/b/alpha", u"/b/Mid", u"/b/ALPHA", u"/b/zeta", u"",
                                 u"/b/Ärger", u"/b/ärger"})
        list.add(QString::fromUtf16(text));
    // "/b/ALPHA", "/b/zeta" and the second "/b/ärger" drop out as later repeats of entries already
    // added, "/b/Ärger" stays beside "/b/ärger" because Ä and ä are not folded, and the empty text
    // sorts first.
    EXPECT_EQ(list.entries(),
              (QStringList{u""_qs, u"/b/alpha"_qs, u"/b/Mid"_qs, u"/b/Zeta"_qs, u"/b/Ärger"_qs, u"/b/ärger"_qs}));
}

TEST(ListSubfolders, ListsTheFoldersDirectlyInsideFollowingLinksThatLeadToFolders)
{
    FolderTree tree;
    tree.folder(u"base/A/deeper"_qs);
    tree.folder(u"base/.hidden"_qs);
    tree.folder(u"base/Ärger & 'quotes' 100% [x]"_qs);
    tree.file(u"base/not a folder.txt"_qs);
    tree.folder(u"elsewhere/target"_qs);
    tree.link(tree.path(u"elsewhere/target"_qs), u"base/linked"_qs);
    tree.link(tree.path(u"base/missing"_qs), u"base/dangling"_qs);
    tree.link(tree.path(u"base/loop"_qs), u"base/loop"_qs); // points at itself
    tree.link(tree.path(u"base"_qs), u"base/self"_qs);      // a folder link back up: listed, not entered

    const QString base = tree.path(u"base"_qs);
    // Not expected: deeper, two levels down; the file; and the dangling and self-pointing links,
    // which lead to no folder.
    const QStringList expected{base + u"/.hidden"_qs, base + u"/A"_qs, base + u"/linked"_qs, base + u"/self"_qs,
                               base + u"/Ärger & 'quotes' 100% [x]"_qs};
    EXPECT_EQ(ListSubfolders(base).entries(), expected);
    // A separator at the end of the base is not doubled.
    EXPECT_EQ(ListSubfolders(base + u'/').entries(), expected);
}

TEST(ListSubfolders, RefusesAPathThatIsNoReadableFolder)
{
    FolderTree tree;
    const QString file = tree.file(u"plain.txt"_qs);
    for (const QString& path : {QString(), tree.path(u"missing"_qs), file}) {
        EXPECT_THROW(ListSubfolders(path), Error) << path.toStdString();
    }
    if (geteuid() != 0) { // root reads every folder
        const QString closed = tree.folder(u"closed"_qs);
        // With every permission cleared the folder cannot be read; the owner's rights are restored
        // afterwards.
        QFile::setPermissions(closed, QFileDevice::Permissions());
        EXPECT_THROW(ListSubfolders(closed), Error);
        QFile::setPermissions(closed, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}
