/*
 * Moves data across the plug-in boundary as little-endian bytes: a GUID as 16 bytes, a text as a
 * 16-bit unit count followed by UTF-16 units. The writer and the reader each keep a position into
 * a buffer the caller supplies. Every item is checked against the space left before memory is
 * touched, and an Error is thrown instead of a short write or read. Items must be read in the
 * order they were written, because nothing in the bytes marks where one ends.
 */
#include "plugins/share/PluginBuffer.h"

#include <cstring>
#include <limits>

#include <QStringList>

#include "common/Errors.h"

namespace kestrum {

// Follows the Windows GUID layout: data1, data2 and data3 little-endian, data4 as is. A data1 of
// 0x11223344 gives the bytes 44 33 22 11.
GuidBytes GuidToBytes(const QUuid& guid)
{
    GuidBytes bytes{};
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<std::uint8_t>(guid.data1 >> (8 * i));
    for (int i = 0; i < 2; ++i) {
        bytes[4 + i] = static_cast<std::uint8_t>(guid.data2 >> (8 * i));
        bytes[6 + i] = static_cast<std::uint8_t>(guid.data3 >> (8 * i));
    }
    for (int i = 0; i < 8; ++i)
        bytes[8 + i] = guid.data4[i];
    return bytes;
}

// Reverses GuidToBytes and reads exactly 16 bytes from the pointer.
QUuid GuidFromBytes(const std::uint8_t* bytes)
{
    const auto data1 = static_cast<uint>(bytes[0]) | static_cast<uint>(bytes[1]) << 8 |
                       static_cast<uint>(bytes[2]) << 16 | static_cast<uint>(bytes[3]) << 24;
    const auto data2 = static_cast<ushort>(bytes[4] | bytes[5] << 8);
    const auto data3 = static_cast<ushort>(bytes[6] | bytes[7] << 8);
    return QUuid(data1, data2, data3, bytes[8], bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14],
                 bytes[15]);
}

Kestrum2Guid GuidToPluginGuid(const QUuid& guid)
{
    Kestrum2Guid result;
    const GuidBytes bytes = GuidToBytes(guid);
    std::memcpy(result.bytes, bytes.data(), bytes.size());
    return result;
}

QUuid GuidFromPluginGuid(const Kestrum2Guid& guid)
{
    return GuidFromBytes(guid.bytes);
}

// Example: "abc" needs 2 + 6 = 8 bytes.
std::size_t EncodedTextSize(const QString& text)
{
    return 2 + 2 * static_cast<std::size_t>(text.size());
}

// A null pointer gets size 0, so every later put throws instead of writing.
PluginBufferWriter::PluginBufferWriter(void* memory, std::size_t size)
    : m_memory(static_cast<std::uint8_t*>(memory)), m_size(memory ? size : 0)
{
}

void PluginBufferWriter::reserve(std::size_t count)
{
    // Comparing against the space left cannot overflow, because every put reserves first and
    // m_position never passes m_size.
    if (count > m_size - m_position)
        throw Error(formatMessage(QStringLiteral("The answer does not fit into the buffer of %d bytes."),
                                  {QString::number(qulonglong(m_size))}));
}

void PluginBufferWriter::putByte(std::uint8_t value)
{
    reserve(1);
    m_memory[m_position++] = value;
}

void PluginBufferWriter::putGuid(const QUuid& guid)
{
    reserve(16);
    const GuidBytes bytes = GuidToBytes(guid);
    std::memcpy(m_memory + m_position, bytes.data(), bytes.size());
    m_position += bytes.size();
}

void PluginBufferWriter::putText(const QString& text)
{
    // The count is 16 bits wide; a longer text could only be written cut off.
    if (text.size() > std::numeric_limits<std::uint16_t>::max())
        throw Error(formatMessage(QStringLiteral("A text of %d characters does not fit into the buffer."),
                                  {QString::number(qlonglong(text.size()))}));
    // The whole text is reserved before anything is written, so a text that does not fit leaves
    // not even its count behind.
    reserve(EncodedTextSize(text));
    const auto count = static_cast<std::uint16_t>(text.size());
    m_memory[m_position++] = static_cast<std::uint8_t>(count);
    m_memory[m_position++] = static_cast<std::uint8_t>(count >> 8);
    for (const QChar c : text) {
        // A character outside the BMP is written as two units, matching QString::size, which
        // counts units.
        const char16_t unit = c.unicode();
        m_memory[m_position++] = static_cast<std::uint8_t>(unit);
        m_memory[m_position++] = static_cast<std::uint8_t>(unit >> 8);
    }
}

PluginBufferReader::PluginBufferReader(const void* memory, std::size_t size)
    : m_memory(static_cast<const std::uint8_t*>(memory)), m_size(memory ? size : 0)
{
}

void PluginBufferReader::need(std::size_t count, const char* item) const
{
    if (count > m_size - m_position)
        throw Error(formatMessage(QStringLiteral("%s runs past the end of the buffer"),
                                  {QString::fromLatin1(item)}));
}

std::uint8_t PluginBufferReader::byte(const char* item)
{
    need(1, item);
    return m_memory[m_position++];
}

QUuid PluginBufferReader::guid(const char* item)
{
    need(16, item);
    const QUuid result = GuidFromBytes(m_memory + m_position);
    m_position += 16;
    return result;
}

QString PluginBufferReader::text(const char* item)
{
    need(2, item);
    // The count is little-endian: the bytes 03 00 mean three units, so six more bytes follow.
    const std::size_t count = m_memory[m_position] | m_memory[m_position + 1] << 8;
    m_position += 2;
    // The count is checked before allocating, so the string is never larger than the bytes left.
    need(2 * count, item);
    // Uninitialized skips zero-filling, because the loop sets every unit.
    QString result(static_cast<qsizetype>(count), Qt::Uninitialized);
    char16_t* units = reinterpret_cast<char16_t*>(result.data());
    for (std::size_t i = 0; i < count; ++i)
        units[i] = static_cast<char16_t>(m_memory[m_position + 2 * i] | m_memory[m_position + 2 * i + 1] << 8);
    m_position += 2 * count;
    return result;
}

} // namespace kestrum
