#pragma once

#include <ostream>

#include <QString>

// Readable QStrings (and so QStringLists) in test failure messages instead of
// their bytes.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
