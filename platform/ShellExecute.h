#pragma once

#include <QString>
#include <QStringList>

// Starting programs. Arguments always travel as a list straight to the new
// process; no shell ever sees them.
namespace kestrum {

// Runs a program and, when asked, waits for its end.
//
// verb "open" (any case): starts the file itself with the parameters. A file
// that cannot be executed (no execute right, not a program) goes to the
// desktop handler instead (xdg-open FILE), which opens documents and folders;
// the parameters are then not used.
// verb "runas": starts the file as the administrator through pkexec; a file
// without a folder part is looked up on the PATH first.
// directory: the working directory of the new process; empty keeps ours.
//
// Returns the exit code when waiting (128 + the signal number when the program
// was killed), 0 when not waiting, and the negated errno when the program
// could not be started (-ENOENT for a missing program, -EINVAL for a verb
// this system has no counterpart for). While waiting, the exit is polled every
// 50 ms; on the main thread pending events are processed between the polls,
// so windows and timers stay alive. A termination request ends the wait with
// a SilentAbort; the started program keeps running.
int ShellExecuteWait(const QString& verb, const QString& file, const QStringList& parameters,
                     const QString& directory, bool wait);

// Hands a web or mail address, a document or a folder to the desktop handler
// (xdg-open TARGET), which opens it in the browser, the mail program, the
// document's program or the file manager; does not wait. The caller decides
// what may go there: the handler opens files and starts programs too. Returns
// 0 or the negated errno as ShellExecuteWait.
int OpenWithDesktopHandler(const QString& address);

// The system's text for a negative result of ShellExecuteWait.
QString ShellExecuteErrorText(int result);

} // namespace kestrum
