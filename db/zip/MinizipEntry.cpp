/*
 * Writes one archive entry through minizip in raw mode. The entry is opened lazily on the first
 * write or at close, so the header's flag, method and date can still change until then. Close
 * hands over the CRC and the uncompressed size, then stores the number of bytes written as the
 * compressed size.
 */
#include "db/zip/MinizipEntry.h"

#include <algorithm>
#include <climits>

#include <zlib.h>

#include "db/zip/ZipErrors.h"

namespace kestrum {

namespace {

constexpr std::uint64_t Zip32Limit = 0xFFFFFFFFu;
// The high byte 3 names Unix as the host system in the ZIP application note; the low byte 20 is
// version 2.0.
constexpr unsigned long VersionMadeByUnix = (3u << 8) | 20u;

} // namespace

ZipEntryWriter::ZipEntryWriter(zipFile file, ZipEntryHeader& header) : m_file(file), m_header(header) {}

ZipEntryWriter::~ZipEntryWriter()
{
    // An entry left open by an error is ended so minizip stays consistent;
    // the archive as a whole is discarded by its owner.
    if (m_opened && !m_closed)
        zipCloseFileInZipRaw64(m_file, 0, 0);
}

void ZipEntryWriter::open()
{
    zip_fileinfo info {};
    info.dosDate = m_header.dosDateTime;
    info.external_fa = m_header.externalAttributes;
    // The ZIP64 extra field is written only where a size may pass 4 GiB:
    // some readers stumble over one holding zeros on small entries.
    const std::uint64_t bound = deflateBound(nullptr, static_cast<uLong>(m_header.uncompressedSize)) + 12;
    const int zip64 = (m_header.uncompressedSize >= Zip32Limit || bound >= Zip32Limit) ? 1 : 0;
    // With raw set to 1, minizip stores the bytes written as they are, so the compressor and the
    // cipher above this stream produce the entry's data.
    const int rc = zipOpenNewFileInZip4_64(m_file, m_header.fileName.constData(), &info, nullptr, 0, nullptr, 0,
                                           nullptr, m_header.method, Z_DEFAULT_COMPRESSION, 1, -MAX_WBITS,
                                           8, Z_DEFAULT_STRATEGY, nullptr, 0, VersionMadeByUnix, m_header.flag,
                                           zip64);
    if (rc != ZIP_OK)
        throw ZipError(QStringLiteral("Cannot add \"%1\" to the archive").arg(QString::fromUtf8(m_header.fileName)));
    m_opened = true;
}

std::size_t ZipEntryWriter::read(std::byte*, std::size_t)
{
    throw EZipInvalidOperation();
}

void ZipEntryWriter::write(const std::byte* buffer, std::size_t count)
{
    if (m_closed)
        throw EZipInvalidOperation();
    if (!m_opened)
        open();
    while (count > 0) {
        // Writes go in pieces of at most 1 GiB, because minizip takes an unsigned count.
        const auto n = static_cast<unsigned>(std::min<std::size_t>(count, 1u << 30));
        if (zipWriteInFileInZip(m_file, buffer, n) != ZIP_OK)
            throw ZipError(QStringLiteral("Cannot write the archive"));
        m_written += n;
        buffer += n;
        count -= n;
    }
}

std::uint64_t ZipEntryWriter::seek(std::int64_t offset, SeekOrigin origin)
{
    // Accepted: Current or End with offset 0, or Begin with an offset equal to the bytes written
    // so far.
    const bool toCurrent = (offset == 0 && origin != SeekOrigin::Begin)
        || (origin == SeekOrigin::Begin && offset >= 0 && static_cast<std::uint64_t>(offset) == m_written);
    if (!toCurrent)
        throw EZipInvalidOperation();
    return m_written;
}

void ZipEntryWriter::close()
{
    if (m_closed)
        return;
    if (!m_opened)
        open();
    // Marked closed before the call, so the destructor does not end the entry a second time if the
    // call fails.
    m_closed = true;
    if (zipCloseFileInZipRaw64(m_file, m_header.uncompressedSize, m_header.crc32) != ZIP_OK)
        throw ZipError(QStringLiteral("Cannot write the archive"));
    // In raw mode the bytes written are the entry's compressed data, so their count is the
    // compressed size.
    m_header.compressedSize = m_written;
}

} // namespace kestrum
