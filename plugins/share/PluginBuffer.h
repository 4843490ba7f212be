#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include <QString>
#include <QUuid>

#include "plugins/share/kestrum2_plugin.h"

// Byte-level reading and writing of the plug-in buffer: texts as a 16-bit
// little-endian count of UTF-16 code units followed by the units, GUIDs in
// the Windows in-memory layout, single bytes. Both directions stay inside the
// size they are given: the buffer comes from, or goes to, code the program
// does not control.
namespace kestrum {

using GuidBytes = std::array<std::uint8_t, 16>;

GuidBytes GuidToBytes(const QUuid& guid);
QUuid GuidFromBytes(const std::uint8_t* bytes);
Kestrum2Guid GuidToPluginGuid(const QUuid& guid);
QUuid GuidFromPluginGuid(const Kestrum2Guid& guid);

// Bytes one text takes in the buffer.
std::size_t EncodedTextSize(const QString& text);

// Writes items one after the other. Callers check the whole size first
// (EncodedTextSize), so a record is written entirely or not at all; a write
// that would pass the end still raises an Error instead of writing.
class PluginBufferWriter {
public:
    PluginBufferWriter(void* memory, std::size_t size);
    void putByte(std::uint8_t value);
    void putGuid(const QUuid& guid);
    void putText(const QString& text);
    std::size_t position() const { return m_position; }
    std::size_t remaining() const { return m_size - m_position; }

private:
    void reserve(std::size_t count);
    std::uint8_t* m_memory;
    std::size_t m_size;
    std::size_t m_position = 0;
};

// Reads items one after the other. Reading past the end raises an Error
// naming the item, and nothing is read from beyond the given size.
class PluginBufferReader {
public:
    PluginBufferReader(const void* memory, std::size_t size);
    std::uint8_t byte(const char* item);
    QUuid guid(const char* item);
    QString text(const char* item);
    std::size_t position() const { return m_position; }
    std::size_t remaining() const { return m_size - m_position; }

private:
    void need(std::size_t count, const char* item) const;
    const std::uint8_t* m_memory;
    std::size_t m_size;
    std::size_t m_position = 0;
};

} // namespace kestrum
