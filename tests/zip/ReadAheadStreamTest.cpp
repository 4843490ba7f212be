/*
 * These tests check ReadAheadStream, which wraps a source ByteStream and reads it on its own
 * thread into a bounded number of blocks ahead of the reader. CountingSource supplies the sample
 * data in uneven chunks and adds each handed-out byte to an atomic counter that the test thread
 * reads while the stream's thread fills blocks. The tests check that the bytes arrive unchanged
 * for several block layouts, that a source error reaches the reader and repeats, that reading
 * ahead stays within the blocks and stops on destruction, and that only read and position are
 * supported.
 */
#include <atomic>
#include <vector>

#include <gtest/gtest.h>

#include "db/zip/ReadAheadStream.h"
#include "db/zip/ZipErrors.h"
#include "tests/zip/ZipTestSupport.h"

using namespace kestrum;

namespace {

// A source of the sample data in short and uneven reads that fails with a
// given error once failAt bytes are out, and counts what it gave.
class CountingSource : public ByteStream {
public:
    // given is held by reference, so the caller's counter must outlive the stream that takes
    // ownership of this source.
    CountingSource(QByteArray data, std::size_t failAt, std::atomic<std::size_t>& given)
        : m_data(std::move(data)), m_failAt(failAt), m_given(given)
    {
    }
    std::size_t read(std::byte* buffer, std::size_t count) override
    {
        // Once the source has handed out exactly failAt bytes, every further call throws. With
        // failAt 0, even the first call throws.
        if (m_position >= m_failAt)
            throw ZipError(QStringLiteral("Cannot read the archive"));
        // n is capped by the request, by what remains, by the distance to failAt, and by 1000 +
        // position % 3001, so chunks vary from 1000 to 4000 bytes. At position 0 the cap is 1000;
        // at 3000 it is 4000; at 3001 it drops back to 1000. At the end of the data n is 0, which
        // signals the end.
        const std::size_t n = std::min({count, std::size_t(m_data.size()) - m_position, m_failAt - m_position,
                                        std::size_t(1000 + m_position % 3001)});
        std::memcpy(buffer, m_data.constData() + m_position, n);
        m_position += n;
        // The counter is atomic because the stream's thread adds to it here while the test thread
        // loads it.
        m_given += n;
        return n;
    }
    void write(const std::byte*, std::size_t) override { throw EZipInvalidOperation(); }
    std::uint64_t seek(std::int64_t, SeekOrigin) override { throw EZipInvalidOperation(); }

private:
    QByteArray m_data;
    std::size_t m_position = 0;
    std::size_t m_failAt;
    std::atomic<std::size_t>& m_given;
};

// Reads until total bytes have arrived or read returns 0. With kNever as total, this means until
// the end of the stream.
QByteArray readSome(ByteStream& stream, std::size_t total, std::size_t chunk)
{
    QByteArray out;
    std::vector<std::byte> block(chunk);
    while (std::size_t(out.size()) < total) {
        const std::size_t n = stream.read(block.data(), std::min(chunk, total - std::size_t(out.size())));
        if (n == 0)
            break;
        out.append(reinterpret_cast<const char*>(block.data()), qsizetype(n));
    }
    return out;
}

// This is the largest size_t. As failAt it is never reached, and as a total it never stops
// readSome() before the end.
constexpr std::size_t kNever = std::size_t(-1);

} // namespace

TEST(ReadAheadStream, GivesTheSourceUnchangedInReadsOfAnySize)
{
    const QByteArray data = test::sampleData(300000);
    struct Case {
        std::size_t blockSize, blocks, readSize;
    };
    // The cases are single-byte reads, reads larger than all the blocks together, odd-sized reads,
    // and blocks larger than the whole 300000-byte source.
    for (const Case& c : {Case {4096, 3, 1}, Case {4096, 1, 100000}, Case {65536, 4, 7777}, Case {1 << 20, 2, 4096}}) {
        SCOPED_TRACE(testing::Message() << c.blockSize << " x " << c.blocks << ", reads of " << c.readSize);
        std::atomic<std::size_t> given = 0;
        ReadAheadStream stream(std::make_unique<CountingSource>(data, kNever, given), c.blockSize, c.blocks);
        EXPECT_EQ(readSome(stream, kNever, c.readSize), data);
        EXPECT_EQ(stream.position(), std::uint64_t(data.size()));
        std::byte b {};
        EXPECT_EQ(stream.read(&b, 1), 0u); // and stays at the end
    }
}

TEST(ReadAheadStream, AFailureOfTheSourceReachesTheReaderAsItWas)
{
    const QByteArray data = test::sampleData(200000);
    // The failure comes before any byte, within the first blocks, or deep into the data.
    for (const std::size_t failAt : {std::size_t(0), std::size_t(5000), std::size_t(150000)}) {
        SCOPED_TRACE(failAt);
        std::atomic<std::size_t> given = 0;
        ReadAheadStream stream(std::make_unique<CountingSource>(data, failAt, given), 4096, 4);
        QByteArray got;
        try {
            std::vector<std::byte> block(3000);
            // The loop ends only when read returns 0. That would report an end instead of the
            // error, so reaching the next line is a failure.
            while (const std::size_t n = stream.read(block.data(), block.size()))
                got.append(reinterpret_cast<const char*>(block.data()), qsizetype(n));
            ADD_FAILURE() << "no error";
        } catch (const ZipError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Cannot read the archive"));
        }
        // What came before the failure is the source's own data.
        EXPECT_LE(got.size(), qsizetype(failAt));
        EXPECT_EQ(got, data.left(got.size()));
        // Asked again, it fails again rather than giving an end.
        std::byte b {};
        EXPECT_THROW(stream.read(&b, 1), ZipError);
    }
}

TEST(ReadAheadStream, StaysWithinItsBlocksAndStopsWhenTheReaderGoes)
{
    // An endless source: only the reader's going away ends the thread.
    const QByteArray data = test::sampleData(8 << 20);
    std::atomic<std::size_t> given = 0;
    {
        // Three blocks queued plus the one being filled bound how far the source can run ahead,
        // which gives the 4 × 4096 allowance.
        ReadAheadStream stream(std::make_unique<CountingSource>(data, kNever, given), 4096, 3);
        const QByteArray got = readSome(stream, 10000, 1000);
        EXPECT_EQ(got, data.left(10000));
        // Ahead by at most the blocks, and the one being filled.
        EXPECT_LE(given.load(), 10000u + 4 * 4096);
    }
    // The bound is checked again after destruction, showing that the thread stopped rather than
    // reading on while the stream was torn down.
    EXPECT_LE(given.load(), 10000u + 4 * 4096);

    // Destroyed before the first read as well.
    given = 0;
    { ReadAheadStream stream(std::make_unique<CountingSource>(data, kNever, given), 4096, 2); }
    // With two blocks and no reads, the source can fill the two blocks and one more in progress,
    // so at most 3 × 4096 bytes.
    EXPECT_LE(given.load(), 3u * 4096);
}

TEST(ReadAheadStream, OnlyReadsAndItsPosition)
{
    std::atomic<std::size_t> given = 0;
    // Uses the constructor's default block size and count.
    ReadAheadStream stream(std::make_unique<CountingSource>(test::sampleData(100), kNever, given));
    std::byte b {};
    EXPECT_THROW(stream.write(&b, 1), EZipInvalidOperation);
    EXPECT_THROW(stream.seek(10, SeekOrigin::Begin), EZipInvalidOperation);
    EXPECT_EQ(stream.read(&b, 1), 1u);
    EXPECT_EQ(stream.position(), 1u);
}
