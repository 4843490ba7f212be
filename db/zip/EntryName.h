#pragma once

#include <QByteArray>
#include <QString>

namespace kestrum {

// Archives come from outside: only a plain file name may be written into the
// target folder. Throws ZipError naming the entry for a name with a folder
// part (either slash), "." or "..", an empty name or one holding a NUL.
void checkPlainEntryName(const QByteArray& storedName);

// The stored form of a file name: UTF-8 bytes.
QString entryNameText(const QByteArray& storedName);

} // namespace kestrum
