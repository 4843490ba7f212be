/*
 * Decouples the reading of a source from its consumer through a ring of fixed-size blocks. The
 * fill thread claims the block at its tail whenever fewer than all blocks are filled, fills it
 * outside the lock and publishes it by raising m_filled. read copies from the block at m_head and
 * hands a block back by lowering m_filled once it is emptied. The end of the source and any
 * exception travel from the thread to the reader through m_sourceEnded and m_error under m_mutex.
 */
#include "db/zip/ReadAheadStream.h"

#include <algorithm>
#include <cstring>

#include "db/zip/ZipErrors.h"

namespace kestrum {

// At least one block of at least one byte keeps the ring and every fill loop from being empty. The
// thread starts last, after all blocks are sized.
ReadAheadStream::ReadAheadStream(std::unique_ptr<ByteStream> source, std::size_t blockSize, std::size_t blocks)
    : m_source(std::move(source)), m_blocks(std::max<std::size_t>(blocks, 1))
{
    for (Block& block : m_blocks)
        block.data.resize(std::max<std::size_t>(blockSize, 1));
    m_thread = std::thread(&ReadAheadStream::fill, this);
}

ReadAheadStream::~ReadAheadStream()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    // If the thread is inside a source read, join waits for that read to return before the stop is
    // seen.
    m_thread.join();
}

void ReadAheadStream::fill()
{
    std::size_t tail = 0;
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            // Waits for a free block; a block is free while m_filled is below the block count.
            m_changed.wait(lock, [&] { return m_stop || m_filled < m_blocks.size(); });
            if (m_stop)
                return;
        }
        Block& block = m_blocks[tail];
        std::size_t size = 0;
        bool ended = false;
        std::exception_ptr error;
        try {
            // The source is read without the lock, as an unfilled block is the thread's; the block
            // is filled completely unless the source ends first.
            while (size < block.data.size()) {
                const std::size_t n = m_source->read(block.data.data() + size, block.data.size() - size);
                if (n == 0) {
                    ended = true;
                    break;
                }
                size += n;
            }
        } catch (...) {
            error = std::current_exception();
        }
        {
            const std::lock_guard lock(m_mutex);
            block.size = size;
            // An empty final block is not published, so the reader sees only the end of the
            // source.
            if (size > 0 && !error)
                ++m_filled;
            m_sourceEnded = ended || error;
            m_error = error;
        }
        m_changed.notify_all();
        if (ended || error)
            return;
        tail = (tail + 1) % m_blocks.size();
    }
}

std::size_t ReadAheadStream::read(std::byte* buffer, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_filled > 0 || m_sourceEnded; });
            // A failure of the source ends the reading at once.
            if (m_error)
                std::rethrow_exception(m_error);
            // Filled blocks are used up and the source is done, so the read returns short, with 0
            // at the end.
            if (m_filled == 0)
                break;
        }
        // The block is read outside the lock, since a filled block belongs to the reader until
        // m_filled is lowered.
        Block& block = m_blocks[m_head];
        const std::size_t n = std::min(count - done, block.size - m_offset);
        std::memcpy(buffer + done, block.data.data() + m_offset, n);
        done += n;
        m_offset += n;
        // With 256 KiB blocks, three reads of 100 KiB take offsets 0 to 100 to 200 KiB; the third
        // read takes the last 56 KiB, frees the block and continues in the next one.
        if (m_offset == block.size) {
            m_offset = 0;
            m_head = (m_head + 1) % m_blocks.size();
            {
                const std::lock_guard lock(m_mutex);
                --m_filled;
            }
            m_changed.notify_all();
        }
    }
    m_position += done;
    return done;
}

void ReadAheadStream::write(const std::byte*, std::size_t)
{
    throw EZipInvalidOperation();
}

std::uint64_t ReadAheadStream::seek(std::int64_t offset, SeekOrigin origin)
{
    if (offset == 0 && origin == SeekOrigin::Current)
        return m_position;
    throw EZipInvalidOperation();
}

} // namespace kestrum
