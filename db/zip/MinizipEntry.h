#pragma once

#include <cstdint>
#include <memory>

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include "db/zip/ByteStream.h"
#include "db/zip/ZipEntryHeader.h"

namespace kestrum {

struct ZipHandleCloser {
    void operator()(zipFile file) const { zipClose(file, nullptr); }
};
struct UnzHandleCloser {
    void operator()(unzFile file) const { unzClose(file); }
};
using ZipHandle = std::unique_ptr<std::remove_pointer_t<zipFile>, ZipHandleCloser>;
using UnzHandle = std::unique_ptr<std::remove_pointer_t<unzFile>, UnzHandleCloser>;

// The archive stream beneath an entry being written: minizip in raw mode, so
// that the bytes written are stored as they are. The entry's local header is
// written on the first byte, so the compressor can still set the flag before.
class ZipEntryWriter : public ByteStream {
public:
    ZipEntryWriter(zipFile file, ZipEntryHeader& header);
    ~ZipEntryWriter() override;

    std::size_t read(std::byte* buffer, std::size_t count) override;
    void write(const std::byte* buffer, std::size_t count) override;
    // Only the current position (which is also the end) can be asked for.
    std::uint64_t seek(std::int64_t offset, SeekOrigin origin) override;

    // Records the header's CRC and uncompressed size and ends the entry.
    void close();

private:
    void open();

    zipFile m_file;
    ZipEntryHeader& m_header;
    std::uint64_t m_written = 0;
    bool m_opened = false;
    bool m_closed = false;
};

} // namespace kestrum
