#pragma once

#include <cstdint>

#include "db/zip/ByteStream.h"
#include "db/zip/ZipEntryHeader.h"

namespace kestrum {

// An open archive file, closed with its owner.
class FileHandle {
public:
    explicit FileHandle(int fd = -1) : m_fd(fd) {}
    ~FileHandle();
    FileHandle(FileHandle&& other) noexcept : m_fd(other.release()) {}
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    int get() const { return m_fd; }
    int release() { const int fd = m_fd; m_fd = -1; return fd; }
    explicit operator bool() const { return m_fd >= 0; }

private:
    int m_fd;
};

// Reads exactly count bytes at offset, or returns false.
bool readAt(int fd, std::uint64_t offset, void* buffer, std::size_t count);

// The archive stream beneath an entry being read: the entry's stored bytes,
// found through its local header. It reads the file itself rather than
// through minizip, whose reader (1.1 on 64-bit Linux) misses the ZIP64 sizes
// and offsets of entries beyond 4 GiB. Positions run from 0 to the
// compressed size.
class ZipEntryReader : public ByteStream {
public:
    ZipEntryReader(int fd, std::uint64_t archiveSize, std::uint64_t localHeaderOffset, const ZipEntryHeader& header);

    std::size_t read(std::byte* buffer, std::size_t count) override;
    void write(const std::byte* buffer, std::size_t count) override;
    std::uint64_t seek(std::int64_t offset, SeekOrigin origin) override;
    std::uint64_t size() override { return m_size; }

private:
    int m_fd;
    std::uint64_t m_start = 0;
    std::uint64_t m_size;
    std::uint64_t m_position = 0;
};

} // namespace kestrum
