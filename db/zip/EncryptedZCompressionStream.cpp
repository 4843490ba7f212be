/*
 * Compresses and enciphers one entry's data. If the header's CRC is known in advance, the chain of
 * Deflate, write-behind and encryption into the target is built at construction. Otherwise, writes
 * are collected in blocks, and finish computes the CRC and the size, builds the chain and feeds
 * the blocks through it. After finish, further writes throw.
 */
#include "db/zip/EncryptedZCompressionStream.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "db/zip/CryptStream.h"
#include "db/zip/WriteBehindStream.h"
#include "db/zip/ZipErrors.h"

namespace kestrum {

TEncryptedZCompressionStream::TEncryptedZCompressionStream(ByteStream& aTarget, const QString& aPassword,
                                                           ZipEntryHeader& aZipHeader)
    : m_password(aPassword), m_target(aTarget), m_zipHeader(aZipHeader)
{
    if (m_password.isEmpty())
        throw EZipNoPassword();
    if (m_zipHeader.crcKnownInAdvance)
        startEncryptedDeflate();
}

TEncryptedZCompressionStream::~TEncryptedZCompressionStream() = default;

void TEncryptedZCompressionStream::startEncryptedDeflate()
{
    // The flag must be set before TEncryptStream is built, because its check byte reads the
    // header's flag and its header write is the first byte to reach the target.
    m_zipHeader.flag |= ZipEntryHeader::FlagEncrypted;
    // The encryption header goes out here; the thread takes the rest.
    m_encrypt = std::make_unique<WriteBehindStream>(std::make_unique<TEncryptStream>(m_target, m_password, m_zipHeader));
    m_deflate = std::make_unique<RawDeflateStream>(*m_encrypt);
}

std::size_t TEncryptedZCompressionStream::read(std::byte*, std::size_t)
{
    throw EZipInvalidOperation();
}

void TEncryptedZCompressionStream::write(const std::byte* buffer, std::size_t count)
{
    if (m_finished)
        throw EZipInvalidOperation();
    // Counts uncompressed bytes; seek reports this count as the position.
    m_size += count;
    if (m_deflate) {
        m_deflate->write(buffer, count);
        return;
    }
    while (count > 0) {
        // A new block starts when the last one is full; for example, 2.5 MiB of writes fills
        // blocks of 1 MiB, 1 MiB and 0.5 MiB.
        if (m_blocks.empty() || m_blocks.back().size() == CopyBlockSize) {
            m_blocks.emplace_back();
            m_blocks.back().reserve(CopyBlockSize);
        }
        auto& block = m_blocks.back();
        const std::size_t n = std::min(count, CopyBlockSize - block.size());
        block.insert(block.end(), buffer, buffer + n);
        buffer += n;
        count -= n;
    }
}

std::uint64_t TEncryptedZCompressionStream::seek(std::int64_t offset, SeekOrigin origin)
{
    if (offset == 0 && origin == SeekOrigin::Current)
        return m_size;
    throw EZipInvalidOperation();
}

void TEncryptedZCompressionStream::finish()
{
    if (m_finished)
        return;
    if (!m_deflate) {
        // The CRC is chained across blocks starting from 0, giving the CRC of the whole entry.
        std::uint32_t crc = 0;
        for (const auto& block : m_blocks)
            crc = UpdateCrc32(crc, block.data(), block.size());
        m_zipHeader.crc32 = crc;
        m_zipHeader.uncompressedSize = m_size;
        startEncryptedDeflate();
        for (auto& block : m_blocks) {
            m_deflate->write(block.data(), block.size());
            // Swapping with an empty vector frees each block as soon as it is compressed, so
            // memory drops while the rest is still fed.
            std::vector<std::byte>().swap(block);
        }
        m_blocks.clear();
    }
    // The compressor is finished first, so its last output reaches m_encrypt before that stream is
    // closed.
    m_deflate->finish();
    m_deflate.reset();
    m_encrypt->close();
    m_encrypt.reset();
    m_finished = true;
}

} // namespace kestrum
