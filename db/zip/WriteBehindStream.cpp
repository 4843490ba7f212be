/*
 * Lets a writer fill blocks of a ring while the drain thread writes earlier blocks into the
 * target. write copies into the block at m_head, and handOver counts it in m_waiting and waits
 * until a block is free. drain writes the block at its tail outside the lock and lowers m_waiting
 * afterwards. close hands over the partial last block, waits until m_waiting reaches zero and then
 * stops the thread; an exception of the target reaches the writer through m_error.
 */
#include "db/zip/WriteBehindStream.h"

#include <algorithm>
#include <cstring>

#include "db/zip/ZipErrors.h"

namespace kestrum {

// At least two blocks are used, so the writer can fill one while the thread writes another.
WriteBehindStream::WriteBehindStream(std::unique_ptr<ByteStream> target, std::size_t blockSize, std::size_t blocks)
    : m_target(std::move(target)), m_blocks(std::max<std::size_t>(blocks, 2))
{
    for (Block& block : m_blocks)
        block.data.resize(std::max<std::size_t>(blockSize, 1));
    m_thread = std::thread(&WriteBehindStream::drain, this);
}

WriteBehindStream::~WriteBehindStream()
{
    stop();
}

void WriteBehindStream::stop()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    // The joinable check lets the destructor call stop again after close() has already joined.
    if (m_thread.joinable())
        m_thread.join();
}

void WriteBehindStream::drain()
{
    std::size_t tail = 0;
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_stop || m_waiting > 0; });
            if (m_stop)
                return;
        }
        const Block& block = m_blocks[tail];
        std::exception_ptr error;
        try {
            // Writes outside the lock, as a waiting block is the thread's.
            m_target->write(block.data.data(), block.size);
        } catch (...) {
            error = std::current_exception();
        }
        {
            const std::lock_guard lock(m_mutex);
            // On failure m_waiting is left as it is, so the block is never reused; the thread then
            // ends.
            if (error)
                m_error = error;
            else
                --m_waiting;
        }
        m_changed.notify_all();
        if (error)
            return;
        tail = (tail + 1) % m_blocks.size();
    }
}

void WriteBehindStream::handOver()
{
    std::unique_lock lock(m_mutex);
    // An empty block is not handed over, so close() after an exact multiple of the block size
    // sends nothing extra.
    if (m_blocks[m_head].size > 0) {
        ++m_waiting;
        m_changed.notify_all();
        m_head = (m_head + 1) % m_blocks.size();
    }
    // With 4 blocks, the handover that brings m_waiting to 4 makes the writer wait until the
    // thread has written one block.
    m_changed.wait(lock, [&] { return m_error || m_waiting < m_blocks.size(); });
    if (m_error)
        std::rethrow_exception(m_error);
    // The new head block comes back from the thread and starts empty.
    m_blocks[m_head].size = 0;
}

std::size_t WriteBehindStream::read(std::byte*, std::size_t)
{
    throw EZipInvalidOperation();
}

void WriteBehindStream::write(const std::byte* buffer, std::size_t count)
{
    if (m_closed)
        throw EZipInvalidOperation();
    while (count > 0) {
        Block& block = m_blocks[m_head];
        const std::size_t n = std::min(count, block.data.size() - block.size);
        std::memcpy(block.data.data() + block.size, buffer, n);
        block.size += n;
        m_position += n;
        buffer += n;
        count -= n;
        if (block.size == block.data.size())
            handOver();
    }
}

void WriteBehindStream::close()
{
    if (m_closed)
        return;
    m_closed = true;
    // Hands over the partial last block before waiting for the thread to write all blocks.
    handOver();
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_error || m_waiting == 0; });
    }
    stop();
    if (m_error)
        std::rethrow_exception(m_error);
}

std::uint64_t WriteBehindStream::seek(std::int64_t offset, SeekOrigin origin)
{
    if (offset == 0 && origin == SeekOrigin::Current)
        return m_position;
    throw EZipInvalidOperation();
}

} // namespace kestrum
