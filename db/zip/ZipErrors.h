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

// An entry's data that do not inflate or do not match their size or CRC.
// For an encrypted entry this is also what a wrong password gives when it
// passes the one-byte check of the encryption header (about one in 256).
class EZipDataError : public ZipError {
public:
    using ZipError::ZipError;
};

} // namespace kestrum
