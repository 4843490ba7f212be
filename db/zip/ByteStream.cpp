/*
 * Gives every byte stream a size found by seeking, and provides a stream over a growable vector in
 * memory. Reads past the end return 0, and writes past the end grow the vector.
 */
#include "db/zip/ByteStream.h"

#include <algorithm>
#include <cstring>

#include "db/zip/ZipErrors.h"

namespace kestrum {

std::uint64_t ByteStream::size()
{
    const std::uint64_t current = position();
    const std::uint64_t end = seek(0, SeekOrigin::End);
    // Restores the caller's position, so asking for the size leaves the stream where it was.
    seek(static_cast<std::int64_t>(current), SeekOrigin::Begin);
    return end;
}

std::size_t MemoryStream::read(std::byte* buffer, std::size_t count)
{
    // After a seek the position may lie beyond the data, so available is clamped to 0 rather than
    // wrapping around.
    const std::size_t available = m_position < m_data.size() ? m_data.size() - m_position : 0;
    const std::size_t n = std::min(count, available);
    if (n > 0)
        std::memcpy(buffer, m_data.data() + m_position, n);
    m_position += n;
    return n;
}

void MemoryStream::write(const std::byte* buffer, std::size_t count)
{
    if (count == 0)
        return;
    // Writing at a position past the end resizes the vector, which fills the gap with zero bytes.
    if (m_position + count > m_data.size())
        m_data.resize(m_position + count);
    std::memcpy(m_data.data() + m_position, buffer, count);
    m_position += count;
}

std::uint64_t MemoryStream::seek(std::int64_t offset, SeekOrigin origin)
{
    std::int64_t base = 0;
    if (origin == SeekOrigin::Current)
        base = static_cast<std::int64_t>(m_position);
    else if (origin == SeekOrigin::End)
        base = static_cast<std::int64_t>(m_data.size());
    const std::int64_t target = base + offset;
    // Only negative targets are refused; a target beyond the end is kept, and read returns 0
    // there.
    if (target < 0)
        throw EZipInvalidOperation();
    m_position = static_cast<std::size_t>(target);
    return m_position;
}

} // namespace kestrum
