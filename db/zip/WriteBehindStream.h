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

// Writes into its target on a thread of its own, so that the target's work
// (enciphering and writing the archive) runs while the caller compresses the
// data after. At most `blocks` blocks of `blockSize` bytes wait between the
// two, the one being filled included. An exception of the target is
// rethrown, as it was, by the writer's next write that hands a block over,
// or by close(). close() writes what is left and ends the thread;
// destroying the stream without it drops what is left, stops the thread
// and waits for it. The target is used by that thread only.
class WriteBehindStream : public ByteStream {
public:
    static constexpr std::size_t DefaultBlockSize = 256 * 1024;
    static constexpr std::size_t DefaultBlocks = 4;

    explicit WriteBehindStream(std::unique_ptr<ByteStream> target, std::size_t blockSize = DefaultBlockSize,
                               std::size_t blocks = DefaultBlocks);
    ~WriteBehindStream() override;
    WriteBehindStream(const WriteBehindStream&) = delete;
    WriteBehindStream& operator=(const WriteBehindStream&) = delete;

    std::size_t read(std::byte* buffer, std::size_t count) override;
    void write(const std::byte* buffer, std::size_t count) override;
    // Only the position (the bytes written so far) can be asked for.
    std::uint64_t seek(std::int64_t offset, SeekOrigin origin) override;
    // Returns once the target has all the data; rethrows its failure.
    void close();

private:
    struct Block {
        std::vector<std::byte> data;
        std::size_t size = 0;
    };

    void drain();
    // Gives the block being filled to the thread and waits for a free one.
    void handOver();
    void stop();

    std::unique_ptr<ByteStream> m_target;
    std::vector<Block> m_blocks;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Guarded by m_mutex: the blocks from the thread's tail on that wait to
    // be written, its failure and the stop request. A waiting block belongs
    // to the thread, any other to the writer.
    std::size_t m_waiting = 0;
    std::exception_ptr m_error;
    bool m_stop = false;
    // The writer's own.
    std::size_t m_head = 0;
    std::uint64_t m_position = 0;
    bool m_closed = false;
    std::thread m_thread;
};

} // namespace kestrum
