#pragma once

#include <QString>

// The per-user folder $HOME/KESTRUM2 and its subfolders. Each call makes sure
// the folder exists (owner-only, 0700) and rewrites the shell decorations of
// the user folder, exactly like every other call.
namespace kestrum {

QString GetUserDirectory();
QString GetDataDirectory();
QString GetBackupDirectory();
QString GetTempDirectory();

// The user folder's path without touching the disk, for callers that must
// not create anything (kestrum2ctl sql).
QString UserDirectoryPath();

// The decorations name the program that the "Run" entry starts. Helper tools
// that share the folders switch them off so the entry keeps pointing at the
// program rather than at the tool.
void SetShellDecorationsEnabled(bool enabled);

} // namespace kestrum
