#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <mutex>
#include <thread>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "db/zip/EncryptedZipFile.h"
#include "db/zip/WriteBehindStream.h"
#include "db/zip/ZipErrors.h"
#include "tests/zip/ZipTestSupport.h"

using namespace kestrum;

namespace {

// What a target was given; it outlives the stream that owns the target.
struct Received {
    mutable std::mutex mutex;
    QByteArray data;

    QByteArray get() const
    {
        const std::lock_guard lock(mutex);
        return QByteArray(data.constData(), data.size()); // a copy of its own, not shared across threads
    }
};

// Collects what it is given, each write taking `pause`, and fails with a
// given error once failAt bytes are in.
class CollectingTarget : public ByteStream {
public:
    CollectingTarget(Received& received, std::size_t failAt, std::chrono::microseconds pause = {})
        : m_received(received), m_failAt(failAt), m_pause(pause)
    {
    }
    std::size_t read(std::byte*, std::size_t) override { throw EZipInvalidOperation(); }
    void write(const std::byte* buffer, std::size_t count) override
    {
        std::this_thread::sleep_for(m_pause);
        const std::lock_guard lock(m_received.mutex);
        if (std::size_t(m_received.data.size()) + count > m_failAt)
            throw ZipError(QStringLiteral("Cannot write the archive"));
        m_received.data.append(reinterpret_cast<const char*>(buffer), qsizetype(count));
    }
    std::uint64_t seek(std::int64_t, SeekOrigin) override { throw EZipInvalidOperation(); }

private:
    Received& m_received;
    std::size_t m_failAt;
    std::chrono::microseconds m_pause;
};

constexpr std::size_t kNever = std::size_t(-1);

void writeAll(ByteStream& stream, const QByteArray& data, std::size_t writeSize)
{
    for (qsizetype at = 0; at < data.size(); at += qsizetype(writeSize)) {
        const auto n = std::min<std::size_t>(writeSize, std::size_t(data.size() - at));
        stream.write(reinterpret_cast<const std::byte*>(data.constData() + at), n);
    }
}

// In a child process: 0 when adding source fails with the archive's write
// error, close() fails and no file but the source is left; another code
// tells what went wrong.
int packUnderFileSizeLimit(const QString& source, const QString& archivePath)
{
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit { 1 << 20, 1 << 20 };
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
        return 1;
    TEncryptedZipFile archive(QStringLiteral("pw"));
    archive.open(archivePath, ZipFile::OpenMode::Write);
    try {
        archive.add(source);
        return 2;
    } catch (const ZipError& e) {
        if (e.message() != QStringLiteral("Cannot write the archive"))
            return 3;
    }
    try {
        archive.close();
        return 4;
    } catch (const ZipError&) {
    }
    return QFile::exists(archivePath) || test::folderEntries(QFileInfo(source).path()).size() != 1 ? 5 : 0;
}

} // namespace

TEST(WriteBehindStream, GivesTheTargetTheDataUnchangedInWritesOfAnySize)
{
    const QByteArray data = test::sampleData(300000);
    struct Case {
        std::size_t blockSize, blocks, writeSize, total;
    };
    for (const Case& c : { Case { 4096, 2, 1, 10000 }, Case { 4096, 3, 100000, 300000 }, Case { 65536, 4, 7777, 300000 },
                           Case { 4096, 4, 4096, 4096 * 8 }, Case { 1 << 20, 2, 4096, 300000 }, Case { 4096, 2, 1, 0 } }) {
        SCOPED_TRACE(testing::Message() << c.blockSize << " x " << c.blocks << ", writes of " << c.writeSize);
        Received target;
        WriteBehindStream stream(std::make_unique<CollectingTarget>(target, kNever), c.blockSize, c.blocks);
        writeAll(stream, data.left(qsizetype(c.total)), c.writeSize);
        EXPECT_EQ(stream.position(), std::uint64_t(c.total));
        stream.close();
        EXPECT_EQ(target.get(), data.left(qsizetype(c.total)));
        stream.close(); // once is enough
        std::byte b {};
        EXPECT_THROW(stream.write(&b, 1), EZipInvalidOperation);
        EXPECT_THROW(stream.read(&b, 1), EZipInvalidOperation);
    }
}

TEST(WriteBehindStream, AFailureOfTheTargetReachesTheWriterAsItWas)
{
    const QByteArray data = test::sampleData(200000);
    // At the first block, in the middle, and only with the last, partial block (at close).
    for (const std::size_t failAt : { std::size_t(0), std::size_t(50000), std::size_t(199999) }) {
        SCOPED_TRACE(failAt);
        Received target;
        WriteBehindStream stream(std::make_unique<CollectingTarget>(target, failAt), 4096, 3);
        try {
            writeAll(stream, data, 3000);
            stream.close();
            ADD_FAILURE() << "no error";
        } catch (const ZipError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Cannot write the archive"));
        }
        const QByteArray got = target.get();
        EXPECT_EQ(got, data.left(got.size()));
        EXPECT_LE(got.size(), qsizetype(failAt));
    }
}

TEST(WriteBehindStream, StaysWithinItsBlocksAndStopsWhenTheWriterGoes)
{
    // A slow target: the writer runs ahead by no more than the blocks.
    const QByteArray data = test::sampleData(200000);
    constexpr std::size_t BlockSize = 4096, Blocks = 3;
    Received target;
    qsizetype written = 0;
    {
        WriteBehindStream stream(std::make_unique<CollectingTarget>(target, kNever, std::chrono::microseconds(300)),
                                 BlockSize, Blocks);
        for (; written < data.size() / 2; written += 1000) {
            stream.write(reinterpret_cast<const std::byte*>(data.constData() + written), 1000);
            EXPECT_LE(std::size_t(written + 1000 - target.get().size()), Blocks * BlockSize + 1000);
        }
        // Dropped without close: the thread stops, and what waits is not written.
    }
    const QByteArray got = target.get();
    EXPECT_LE(got.size(), written);
    EXPECT_EQ(got, data.left(got.size()));
    const qsizetype after = got.size();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(target.get().size(), after) << "nothing is written after the stream is gone";
}

// A full disk (the file size limit stands in for it) while the thread writes
// an encrypted entry: the entry and the archive fail on the caller's side,
// nothing hangs, and no archive or temporary file is left.
TEST(WriteBehindStreamDeathTest, AFullDiskFailsTheEncryptedEntryAndLeavesNoArchive)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("backup.zip"));
    QByteArray noise(4 << 20, Qt::Uninitialized);
    QRandomGenerator random(5);
    for (char& c : noise)
        c = static_cast<char>(random.bounded(256));
    const QString source = dir.filePath(QStringLiteral("backup.bak"));
    test::writeFile(source, noise);
    EXPECT_EXIT(std::_Exit(packUnderFileSizeLimit(source, path)), testing::ExitedWithCode(0), "");
}
