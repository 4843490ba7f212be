/*
 * Gives each archive error class its fixed message, passed on to the Error base constructor.
 */
#include "db/zip/ZipErrors.h"

namespace kestrum {

EZipNoPassword::EZipNoPassword() : Error(QStringLiteral("no password")) {}

EZipInvalidPassword::EZipInvalidPassword() : Error(QStringLiteral("invalid password")) {}

EZipInvalidOperation::EZipInvalidOperation() : Error(QStringLiteral("Invalid Stream operation!")) {}

} // namespace kestrum
