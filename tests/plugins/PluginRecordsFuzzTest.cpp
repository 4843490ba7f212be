#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "plugins/share/fuzz/PluginRecordsFuzz.h"

using namespace kestrum;

namespace {

// Bytes placed so that the page after the last one is unreadable: a read
// past the end faults at once instead of passing unnoticed.
class GuardedBytes {
public:
    GuardedBytes()
    {
        m_page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        m_pages = 2 * 4096 / m_page + 1;
        void* memory = mmap(nullptr, (m_pages + 1) * m_page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            throw std::bad_alloc();
        m_memory = static_cast<std::uint8_t*>(memory);
        mprotect(m_memory + m_pages * m_page, m_page, PROT_NONE);
    }
    ~GuardedBytes() { munmap(m_memory, (m_pages + 1) * m_page); }

    // The bytes, ending right before the guard page.
    const std::uint8_t* place(const std::vector<std::uint8_t>& bytes)
    {
        std::uint8_t* start = m_memory + m_pages * m_page - bytes.size();
        std::memcpy(start, bytes.data(), bytes.size());
        return start;
    }

private:
    std::uint8_t* m_memory = nullptr;
    std::size_t m_page = 0;
    std::size_t m_pages = 0;
};

} // namespace

// A short, repeatable run of what the libFuzzer target does: random buffers
// and buffers of plausible shape with random counts, each read with exactly
// its own size. FuzzPluginRecords aborts on any broken property.
TEST(PluginRecordsFuzz, RandomAnswersNeverReadPastTheirSize)
{
    GuardedBytes guarded;
    std::mt19937 random(20240305);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 20000; ++round) {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(random() % 4097));
        const int shape = round % 4;
        for (std::uint8_t& b : bytes) {
            // Mostly small values, so counts often fit and the reader goes deep.
            b = shape == 0 ? static_cast<std::uint8_t>(byte(random)) : static_cast<std::uint8_t>(byte(random) % 8);
        }
        if (shape >= 2 && bytes.size() >= 2) {
            bytes[0] = 1;
            bytes[1] = static_cast<std::uint8_t>(shape); // craObject or craStatistics
        }
        FuzzPluginRecords(guarded.place(bytes), bytes.size());
    }
    SUCCEED();
}
