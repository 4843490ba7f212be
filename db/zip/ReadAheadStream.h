#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "db/zip/ByteStream.h"

namespace kestrum {

// Reads its source ahead on a thread of its own, so that the source's work
// (reading the archive and deciphering it) runs while the caller inflates
// and writes the data before. At most `blocks` blocks of `blockSize` bytes
// wait between the two. An exception of the source is rethrown, as it was,
// by the next read; destroying the stream stops the thread and waits for
// it. The source is used by that thread only.
class ReadAheadStream : public ByteStream {
public:
    static constexpr std::size_t DefaultBlockSize = 256 * 1024;
    static constexpr std::size_t DefaultBlocks = 4;

    explicit ReadAheadStream(std::unique_ptr<ByteStream> source, std::size_t blockSize = DefaultBlockSize,
                             std::size_t blocks = DefaultBlocks);
    ~ReadAheadStream() override;
    ReadAheadStream(const ReadAheadStream&) = delete;
    ReadAheadStream& operator=(const ReadAheadStream&) = delete;

    std::size_t read(std::byte* buffer, std::size_t count) override;
    void write(const std::byte* buffer, std::size_t count) override;
    // Only the position (the bytes read so far) can be asked for.
    std::uint64_t seek(std::int64_t offset, SeekOrigin origin) override;

private:
    struct Block {
        std::vector<std::byte> data;
        std::size_t size = 0;
    };

    void fill();

    std::unique_ptr<ByteStream> m_source;
    std::vector<Block> m_blocks;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Guarded by m_mutex: the blocks from m_head on that the thread has
    // filled, whether the source is done, and the stop request. A filled
    // block belongs to the reader, any other to the thread.
    std::size_t m_filled = 0;
    bool m_sourceEnded = false;
    std::exception_ptr m_error;
    bool m_stop = false;
    // The reader's own.
    std::size_t m_head = 0;
    std::size_t m_offset = 0;
    std::uint64_t m_position = 0;
    std::thread m_thread;
};

} // namespace kestrum
