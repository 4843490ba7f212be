/*
 * Reads the compressed bytes of one archive entry straight from the archive's file descriptor with
 * pread. The constructor locates the data behind the entry's local header, using that header's own
 * name and extra-field lengths, and checks that the data lie inside the archive. read then serves
 * bytes from that window at a private position, which seek can move, so no shared file offset is
 * used. FileHandle owns a descriptor and closes it.
 */
#include "db/zip/ZipEntryReader.h"

#include <algorithm>
#include <cerrno>

#include <unistd.h>

#include "db/zip/ZipErrors.h"

namespace kestrum {

namespace {

constexpr std::uint32_t LocalHeaderSignature = 0x04034b50;
constexpr std::size_t LocalHeaderSize = 30;

// Decodes a little-endian value of the given width: the bytes 50 4b 03 04 give 0x04034b50.
std::uint32_t le(const unsigned char* p, int bytes)
{
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | p[i];
    return value;
}

} // namespace

FileHandle::~FileHandle()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// Closes the descriptor it held before taking over the other one; assigning an object to itself
// changes nothing.
FileHandle& FileHandle::operator=(FileHandle&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.release();
    }
    return *this;
}

// Retries after EINTR and returns false on an error, or when the file ends before count bytes were
// read.
bool readAt(int fd, std::uint64_t offset, void* buffer, std::size_t count)
{
    auto* out = static_cast<unsigned char*>(buffer);
    while (count > 0) {
        const ssize_t n = ::pread(fd, out, count, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        out += n;
        offset += static_cast<std::uint64_t>(n);
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

ZipEntryReader::ZipEntryReader(int fd, std::uint64_t archiveSize, std::uint64_t localHeaderOffset,
                               const ZipEntryHeader& header)
    : m_fd(fd), m_size(header.compressedSize)
{
    unsigned char local[LocalHeaderSize];
    if (localHeaderOffset > archiveSize || !readAt(fd, localHeaderOffset, local, sizeof local)
        || le(local, 4) != LocalHeaderSignature)
        throw ZipError(QStringLiteral("The archive is damaged (no local header)"));
    // The data start after the 30 fixed bytes, the name (length at offset 26) and the extra field
    // (length at offset 28): offset 1000 with a 10-byte name and a 4-byte extra field gives 1044.
    m_start = localHeaderOffset + LocalHeaderSize + le(local + 26, 2) + le(local + 28, 2);
    // Subtracting instead of adding keeps the bound check from overflowing when m_size is large.
    if (m_start > archiveSize || m_size > archiveSize - m_start)
        throw ZipError(QStringLiteral("The archive is damaged (entry beyond its end)"));
}

std::size_t ZipEntryReader::read(std::byte* buffer, std::size_t count)
{
    // Clamped to the bytes left in the entry, so reading at the end returns 0.
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(count, m_size - m_position));
    if (n == 0)
        return 0;
    if (!readAt(m_fd, m_start + m_position, buffer, n))
        throw ZipError(QStringLiteral("Cannot read the archive"));
    m_position += n;
    return n;
}

void ZipEntryReader::write(const std::byte*, std::size_t)
{
    throw EZipInvalidOperation();
}

std::uint64_t ZipEntryReader::seek(std::int64_t offset, SeekOrigin origin)
{
    std::int64_t base = 0;
    if (origin == SeekOrigin::Current)
        base = static_cast<std::int64_t>(m_position);
    else if (origin == SeekOrigin::End)
        base = static_cast<std::int64_t>(m_size);
    const std::int64_t wanted = base + offset;
    // Seeking before the start throws, and seeking past the end stops at the entry's size.
    if (wanted < 0)
        throw EZipInvalidOperation();
    m_position = std::min(static_cast<std::uint64_t>(wanted), m_size);
    return m_position;
}

} // namespace kestrum
