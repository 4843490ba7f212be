#pragma once

#include <QDateTime>
#include <QString>

namespace kestrum {

// When the given program file was built, in local time: the time stamp
// compiled into this build when the file is the running program, otherwise
// the file's modification time. Raises "GetBuildTimestamp(%s) failed".
QDateTime GetBuildTimestamp(const QString& fileName);

// The compiled-in build time stamp (UTC), invalid when the build set none.
QDateTime CompiledBuildTimestamp();

// Pointer width of this build: 64 or 32.
int ProgramBitness();

} // namespace kestrum
