/*
 * Wraps an archive stream so that an entry's data is enciphered as it is written or deciphered as
 * it is read. The base constructor records where the entry starts and where the archive stream
 * ends, then keys the cipher from the password. Each concrete constructor then handles the 12-byte
 * encryption header: the encrypting side writes it, and the decrypting side reads it and compares
 * its last byte with the check byte. The encrypting stream is write-only. The decrypting stream is
 * read-only; it moves forward by reading and discarding bytes, and it goes back by starting the
 * entry over.
 */
#include "db/zip/CryptStream.h"

#include <algorithm>
#include <array>
#include <cstring>

#include <QRandomGenerator>

#include "db/zip/ZipErrors.h"

namespace kestrum {

namespace {

// The scratch buffer that write enciphers through, so the caller's buffer is never changed in
// place.
constexpr std::size_t EncryptChunkSize = 65536;
// How many bytes a forward seek reads and discards at a time.
constexpr std::size_t SkipChunkSize = 61440;

// The byte the last header byte must decrypt to. Writers that append a data
// descriptor (bit 3) cannot know the CRC before the data, so the application
// note has them use the high byte of the modification time instead.
std::uint8_t checkByte(const ZipEntryHeader& header)
{
    if (header.flag & ZipEntryHeader::FlagDataDescriptor)
        return static_cast<std::uint8_t>((header.dosDateTime >> 8) & 0xFF);
    return static_cast<std::uint8_t>(header.crc32 >> 24);
}

} // namespace

TCryptStream::TCryptStream(ByteStream& aStream, const QString& aPassword, const ZipEntryHeader& aZipHeader)
    : m_cryptor(std::make_unique<TCryptor>()), m_password(aPassword), m_stream(aStream), m_zipHeader(aZipHeader)
{
    if (m_password.isEmpty())
        throw EZipNoPassword();
    // The end position comes from size(), which seeks to the end and back, so the start must be
    // recorded first.
    m_streamStartPos = m_stream.position();
    m_streamEndPos = m_stream.size();
    initKeys();
}

TCryptStream::~TCryptStream() = default;

void TCryptStream::initKeys()
{
    // The program runs in UTF-8, and so do the ZIP tools on Linux that are
    // given the same password.
    m_cryptor->InitKeys(m_password.toUtf8());
}

TEncryptStream::TEncryptStream(ByteStream& aStream, const QString& aPassword, const ZipEntryHeader& aZipHeader)
    : TCryptStream(aStream, aPassword, aZipHeader)
{
    handleEncryptionHeader();
}

void TEncryptStream::handleEncryptionHeader()
{
    std::array<std::uint32_t, 3> random {};
    QRandomGenerator::system()->fillRange(random.data(), random.size());
    std::array<std::byte, EncryptionHeaderSize> header {};
    // Eleven of the twelve random bytes are used; the twelfth slot takes the check byte.
    std::memcpy(header.data(), random.data(), EncryptionHeaderSize - 1);
    header[EncryptionHeaderSize - 1] = static_cast<std::byte>(checkByte(m_zipHeader));
    // The header goes through write, so it is enciphered with the freshly keyed cipher and
    // advances the key state before the first data byte.
    write(header.data(), header.size());
}

std::size_t TEncryptStream::read(std::byte*, std::size_t)
{
    throw EZipInvalidOperation();
}

void TEncryptStream::write(const std::byte* buffer, std::size_t count)
{
    // The chunk only grows, up to EncryptChunkSize, so later writes reuse it without allocating.
    if (m_chunk.size() < std::min(count, EncryptChunkSize))
        m_chunk.resize(std::min(count, EncryptChunkSize));
    while (count > 0) {
        const std::size_t n = std::min(count, EncryptChunkSize);
        std::memcpy(m_chunk.data(), buffer, n);
        m_cryptor->encrypt(std::span(m_chunk.data(), n));
        m_stream.write(m_chunk.data(), n);
        buffer += n;
        count -= n;
    }
}

std::uint64_t TEncryptStream::seek(std::int64_t offset, SeekOrigin origin)
{
    // Only the current position can be asked for; the keys cannot be rewound.
    if (offset == 0 && origin == SeekOrigin::Current)
        return m_stream.position();
    throw EZipInvalidOperation();
}

TDecryptStream::TDecryptStream(ByteStream& aStream, const QString& aPassword, const ZipEntryHeader& aZipHeader)
    : TCryptStream(aStream, aPassword, aZipHeader)
{
    handleEncryptionHeader();
}

void TDecryptStream::handleEncryptionHeader()
{
    // The compressed size includes the header: for example, 112 gives 100 bytes of data. A size
    // below 12 gives 0.
    m_streamSize = m_zipHeader.compressedSize >= EncryptionHeaderSize
        ? m_zipHeader.compressedSize - EncryptionHeaderSize : 0;
    std::array<std::byte, EncryptionHeaderSize> header {};
    std::size_t got = 0;
    // The loop repeats because read may return fewer bytes than asked for before the end.
    while (got < header.size()) {
        const std::size_t n = read(header.data() + got, header.size() - got);
        if (n == 0)
            throw ZipError(QStringLiteral("The encrypted entry is shorter than its encryption header"));
        got += n;
    }
    // With a single check byte, a wrong password still passes this test about one time in 256.
    if (static_cast<std::uint8_t>(header.back()) != checkByte(m_zipHeader))
        throw EZipInvalidPassword();
}

std::size_t TDecryptStream::read(std::byte* buffer, std::size_t count)
{
    // Every byte read is deciphered in order, and this advances the key state.
    const std::size_t n = m_stream.read(buffer, count);
    m_cryptor->decrypt(std::span(buffer, n));
    return n;
}

void TDecryptStream::write(const std::byte*, std::size_t)
{
    throw EZipInvalidOperation();
}

std::uint64_t TDecryptStream::seek(std::int64_t offset, SeekOrigin origin)
{
    const std::uint64_t current = m_stream.position();
    if (offset == 0 && origin == SeekOrigin::Current)
        return current;
    std::int64_t base = 0;
    if (origin == SeekOrigin::Current)
        base = static_cast<std::int64_t>(current);
    else if (origin == SeekOrigin::End)
        base = static_cast<std::int64_t>(m_streamEndPos);
    const std::int64_t wanted = base + offset;
    // No position before the entry's start can be reached.
    if (wanted < static_cast<std::int64_t>(m_streamStartPos))
        throw EZipInvalidOperation();
    const auto target = static_cast<std::uint64_t>(wanted);

    // The key state depends on every byte before, so going back means
    // starting the entry over.
    if (target < current) {
        // Rewinds to the entry's start, rekeys the cipher and rereads the header; afterwards the
        // position is the start plus 12.
        m_stream.seek(static_cast<std::int64_t>(m_streamStartPos), SeekOrigin::Begin);
        initKeys();
        handleEncryptionHeader();
    }
    std::vector<std::byte> scratch;
    std::uint64_t position = m_stream.position();
    // Moving forward reads the bytes so the keys follow them. For example, going from start+12 to
    // start+100000 reads 61440 bytes and then 38548.
    while (position < target) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(target - position, SkipChunkSize));
        scratch.resize(n);
        const std::size_t got = read(scratch.data(), n);
        // At the end of the data the loop stops short, and the position actually reached is
        // returned.
        if (got == 0)
            break;
        position += got;
    }
    return position;
}

} // namespace kestrum
