#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QString>

#include "db/zip/ByteStream.h"
#include "db/zip/Cryptor.h"
#include "db/zip/ZipEntryHeader.h"

namespace kestrum {

// Common base of the encrypting and the decrypting stream over an entry's
// data in the archive. Positions are those of the archive stream beneath.
class TCryptStream : public ByteStream {
public:
    static constexpr std::size_t EncryptionHeaderSize = 12;

    ~TCryptStream() override;

    // Size of the encrypted data without its header (decrypting side only).
    std::uint64_t streamSize() const { return m_streamSize; }

protected:
    // Fails with "no password" for an empty password. The concrete class
    // runs its header step at the end of its own constructor.
    TCryptStream(ByteStream& aStream, const QString& aPassword, const ZipEntryHeader& aZipHeader);

    // Writes (encrypting) or reads and checks (decrypting) the 12-byte header.
    virtual void handleEncryptionHeader() = 0;

    void initKeys();

    std::unique_ptr<TCryptor> m_cryptor;
    QString m_password;
    ByteStream& m_stream;
    std::uint64_t m_streamStartPos = 0;
    std::uint64_t m_streamEndPos = 0;
    std::uint64_t m_streamSize = 0;
    ZipEntryHeader m_zipHeader;
};

// Writes the encryption header, then encrypts all that is written to it.
class TEncryptStream : public TCryptStream {
public:
    TEncryptStream(ByteStream& aStream, const QString& aPassword, const ZipEntryHeader& aZipHeader);

    std::size_t read(std::byte* buffer, std::size_t count) override;
    void write(const std::byte* buffer, std::size_t count) override;
    std::uint64_t seek(std::int64_t offset, SeekOrigin origin) override;

protected:
    void handleEncryptionHeader() override;

private:
    std::vector<std::byte> m_chunk;
};

// Reads and checks the encryption header, then decrypts all that is read.
class TDecryptStream : public TCryptStream {
public:
    TDecryptStream(ByteStream& aStream, const QString& aPassword, const ZipEntryHeader& aZipHeader);

    std::size_t read(std::byte* buffer, std::size_t count) override;
    void write(const std::byte* buffer, std::size_t count) override;
    std::uint64_t seek(std::int64_t offset, SeekOrigin origin) override;

protected:
    void handleEncryptionHeader() override;
};

} // namespace kestrum
