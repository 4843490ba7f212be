#pragma once

#include <cstdint>

#include <QByteArray>

namespace kestrum {

// The fields of an entry's ZIP header record that compression and
// encryption read or set. The container writes them into both the local and
// the central header.
struct ZipEntryHeader {
    static constexpr std::uint16_t FlagEncrypted = 0x0001;
    static constexpr std::uint16_t FlagDataDescriptor = 0x0008;
    static constexpr std::uint16_t FlagUtf8Name = 0x0800;
    static constexpr std::uint16_t MethodStored = 0;
    static constexpr std::uint16_t MethodDeflate = 8;

    QByteArray fileName;          // as stored in the archive
    std::uint16_t flag = 0;       // general-purpose bit flag
    std::uint16_t method = MethodDeflate;
    std::uint32_t dosDateTime = 0; // time in the low 16 bits, date in the high 16
    std::uint32_t crc32 = 0;      // of the uncompressed data
    std::uint64_t compressedSize = 0;   // including a 12-byte encryption header
    std::uint64_t uncompressedSize = 0;
    std::uint32_t externalAttributes = 0;
    // Set when crc32 and uncompressedSize are known before the data arrive,
    // so that an encrypting compressor need not hold the data back.
    bool crcKnownInAdvance = false;

    bool isEncrypted() const { return (flag & FlagEncrypted) != 0; }
};

} // namespace kestrum
