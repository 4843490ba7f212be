#pragma once

#include <QStringList>

namespace kestrum {

// The three header lines of the About box: program and build, author, licence.
QStringList aboutHeaderLines();

} // namespace kestrum
