#pragma once

#include <QByteArray>
#include <QString>

namespace kestrum {

// Contents of a compiled-in resource such as "sql/MANDATOR.sql"; raises Error
// when the program carries no such resource.
QByteArray resourceBytes(const QString& path);
QString resourceText(const QString& path); // UTF-8

} // namespace kestrum
