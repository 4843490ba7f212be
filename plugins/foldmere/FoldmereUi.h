#pragma once

#include <optional>

#include <QString>

// The two things the folder plug-in does on the screen of the program that
// loaded it, on that program's user-interface thread.
namespace kestrum::foldmere {

// The modal base-folder question (object name "BaseFolderDialog") with the
// guess as its default; no value when the user cancels. Raises an Error in a
// program without windows, which has no one to ask.
std::optional<QString> AskBaseFolderInDialog(const QString& guess);

// Shows a folder in the desktop's file manager through the desktop service
// (a file URL, no command line). False, and nothing opened, when the path is
// no folder (any more).
bool OpenFolderInFileManager(const QString& folder);

} // namespace kestrum::foldmere
