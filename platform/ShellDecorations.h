#pragma once

#include <QString>

namespace kestrum {

// Address of the page that lists the program's releases.
inline constexpr char16_t kReleasePageUrl[] = u"https://kestrum2.example.org/releases";

// Writes the freedesktop decorations of the user folder: ".directory" (the
// folder icon), "Download latest version.desktop" (a link to the release
// page) and "Run KESTRUM2.desktop" (starts the program). Each file is written
// on its own; a failure is ignored and the next file is still written.
void WriteShellDecorations(const QString& userDirectory);

// The running program's file, resolved through /proc/self/exe.
QString ProgramFile();

// Exec= form of a program path: quoted and escaped as desktop entries require.
QString DesktopExecQuote(const QString& program);

// Escapes a desktop entry string value (backslash, line ends, tabs).
QString DesktopValueEscape(const QString& value);

} // namespace kestrum
