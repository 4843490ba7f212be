#pragma once

#include "common/Errors.h"

namespace kestrum {

// Each failure of the archive has its own class, so that the restore can ask
// again for a password on one and stop silently on another.

class EZipNoPassword : public Error {
public:
    EZipNoPassword();
};

class EZipInvalidPassword : public Error {
public:
    EZipInvalidPassword();
};

class EZipInvalidOperation : public Error {
public:
    EZipInvalidOperation();
};

// Container and data faults of an archive (bad structure, Deflate data
// errors, I/O errors, refused entry names): the message says what went wrong.
class ZipError : public Error {
public:
    using Error::Error;
};

} // namespace kestrum
