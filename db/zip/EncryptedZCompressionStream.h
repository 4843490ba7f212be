#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QString>

#include "db/zip/RawDeflate.h"
#include "db/zip/ZipEntryHeader.h"

namespace kestrum {

class WriteBehindStream;

// The Deflate compressor of an encrypted entry. The encryption header's
// check byte is the high byte of the CRC of the whole uncompressed entry, and
// it is the first byte written. So the data are held back in memory until
// finish(), which sets the entry's encryption flag and CRC and only then
// encrypts and compresses them. When the container already knows the CRC
// (it read the file once before), nothing is held back. The cipher, one
// serial chain per byte, runs on a thread of its own while this one deflates.
class TEncryptedZCompressionStream : public EntryCompressor {
public:
    static constexpr std::size_t CopyBlockSize = 1024 * 1024;

    TEncryptedZCompressionStream(ByteStream& aTarget, const QString& aPassword, ZipEntryHeader& aZipHeader);
    ~TEncryptedZCompressionStream() override;

    const QString& Password() const { return m_password; }
    ByteStream& Target() const { return m_target; }

    std::size_t read(std::byte* buffer, std::size_t count) override;
    void write(const std::byte* buffer, std::size_t count) override;
    std::uint64_t seek(std::int64_t offset, SeekOrigin origin) override;
    void finish() override;

private:
    void startEncryptedDeflate();

    QString m_password;
    ByteStream& m_target;
    ZipEntryHeader& m_zipHeader;
    std::vector<std::vector<std::byte>> m_blocks; // the held-back data, in blocks of CopyBlockSize
    std::uint64_t m_size = 0;
    std::unique_ptr<WriteBehindStream> m_encrypt; // enciphers into m_target
    std::unique_ptr<RawDeflateStream> m_deflate;
    bool m_finished = false;
};

} // namespace kestrum
