#include "plugins/foldmere/FoldmereUi.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QInputDialog>
#include <QUrl>

#include "common/Errors.h"
#include "plugins/foldmere/FoldmereNames.h"

namespace kestrum::foldmere {

namespace {

// A copy on the heap. A QStringLiteral's characters lie in this plug-in's
// file, which the host unloads right after the call: a text the program's
// widgets may still share afterwards must not point there.
QString ownCopy(const QString& text)
{
    return QString(text.constData(), text.size());
}

} // namespace

std::optional<QString> AskBaseFolderInDialog(const QString& guess)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw Error(QStringLiteral("The base folder can only be asked for in a program with windows."));
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setObjectName(ownCopy(QStringLiteral("BaseFolderDialog")));
    dialog.setWindowTitle(ownCopy(kBaseFolderCaption));
    dialog.setLabelText(ownCopy(kBaseFolderPrompt));
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextValue(guess);
    dialog.setMinimumWidth(520);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

bool OpenFolderInFileManager(const QString& folder)
{
    const QFileInfo info(folder);
    if (folder.isEmpty() || !info.isDir())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

} // namespace kestrum::foldmere
