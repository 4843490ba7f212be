#pragma once

#include <QByteArray>

// Archives are written and extracted through temporary files beside their
// targets. A process ended by Ctrl+C, a hang-up or a kill would leave them
// behind; these functions keep the names where a signal handler can reach
// them without allocating.
namespace kestrum {

// mkstemp(pathTemplate): the file descriptor, or -1 with errno set. The new
// file is remembered until releaseTemporaryFile; no signal of the three can
// arrive between its creation and that.
int createTemporaryFile(QByteArray& pathTemplate);

// Forgets the name once the file was renamed into place or removed.
void releaseTemporaryFile(const QByteArray& path);

// From now on SIGINT, SIGTERM and SIGHUP first remove every remembered file,
// then end the process as the signal would have. A signal the process was
// started to ignore stays ignored.
void removeTemporaryFilesOnSignals();

} // namespace kestrum
