#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrum {

enum class SeekOrigin { Begin, Current, End };

// The byte streams the archive code plugs together: archive entry, cipher,
// Deflate. Errors are exceptions; read returns fewer bytes only at the end.
class ByteStream {
public:
    virtual ~ByteStream() = default;

    // Reads up to count bytes; returns 0 at the end of the data.
    virtual std::size_t read(std::byte* buffer, std::size_t count) = 0;
    // Writes all count bytes or throws.
    virtual void write(const std::byte* buffer, std::size_t count) = 0;
    // Returns the new position.
    virtual std::uint64_t seek(std::int64_t offset, SeekOrigin origin) = 0;

    std::uint64_t position() { return seek(0, SeekOrigin::Current); }
    // By default found by seeking to the end and back.
    virtual std::uint64_t size();
};

// A growable stream in memory, for tests and small data.
class MemoryStream : public ByteStream {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<std::byte> data) : m_data(std::move(data)) {}

    std::size_t read(std::byte* buffer, std::size_t count) override;
    void write(const std::byte* buffer, std::size_t count) override;
    std::uint64_t seek(std::int64_t offset, SeekOrigin origin) override;

    const std::vector<std::byte>& data() const { return m_data; }

private:
    std::vector<std::byte> m_data;
    std::size_t m_position = 0;
};

} // namespace kestrum
