#include "plugins/foldmere/FolderLists.h"

#include <algorithm>


#include <QDir>
#include <QFileInfo>

#include "common/Errors.h"

namespace kestrum::foldmere {

namespace {

char16_t asciiLower(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + (u'a' - u'A')) : c;
}

bool equalsIgnoringAsciiCase(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (asciiLower(a.at(i).unicode()) != asciiLower(b.at(i).unicode()))
            return false;
    return true;
}

} // namespace

bool ListContainsText(const QStringList& list, const QString& text)
{
    return std::any_of(list.cbegin(), list.cend(),
                       [&](const QString& entry) { return equalsIgnoringAsciiCase(entry, text); });
}

void FolderList::add(const QString& text)
{
    // Folders whose names differ in other letters than A to Z, "Ärger" and
    // "ärger", are two folders on Linux and both stay: dropping one would
    // report a folder the books record, or miss one they do not.
    QString folded = FoldAsciiCase(text);
    if (m_folded.contains(folded))
        return;
    m_folded.insert(std::move(folded));
    m_entries.insert(text);
}

QStringList FolderList::entries() const
{
    return QStringList(m_entries.begin(), m_entries.end());
}

QString FolderList::FoldAsciiCase(const QString& text)
{
    QString folded = text;
    for (QChar& c : folded)
        c = QChar(asciiLower(c.unicode()));
    return folded;
}

FolderList ListSubfolders(const QString& basePath)
{
    if (basePath.isEmpty())
        throw Error(QStringLiteral("No base folder was entered."));
    const QFileInfo base(basePath);
    if (!base.isDir())
        throw Error(formatMessage(QStringLiteral("The base folder %s does not exist."), {basePath}));
    if (!base.isReadable() || !base.isExecutable())
        throw Error(formatMessage(QStringLiteral("The base folder %s cannot be read."), {basePath}));

    const QString prefix = basePath.endsWith(u'/') ? basePath : basePath + u'/';
    FolderList folders;
    // QDir::Dirs follows symbolic links; one that leads nowhere or into a loop
    // fails to resolve and is left out, so the walk cannot hang on it.
    const QStringList names =
        QDir(basePath).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::NoSort);
    for (const QString& name : names)
        folders.add(prefix + name);
    return folders;
}

} // namespace kestrum::foldmere
