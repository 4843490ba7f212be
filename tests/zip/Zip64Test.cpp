// Archives past 4 GiB need ZIP64 records; a database can grow that far.
#include <fcntl.h>
#include <unistd.h>

#include <zlib.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "db/zip/EncryptedZipFile.h"
#include "db/zip/ZipErrors.h"
#include "tests/zip/ZipTestSupport.h"

using namespace kestrum;

namespace {

// Counts and checksums what is extracted instead of writing 4 GiB to disk.
class CrcSink : public ByteStream {
public:
    std::size_t read(std::byte*, std::size_t) override { throw EZipInvalidOperation(); }
    void write(const std::byte* buffer, std::size_t count) override
    {
        m_crc = crc32(m_crc, reinterpret_cast<const Bytef*>(buffer), static_cast<uInt>(count));
        m_size += count;
    }
    std::uint64_t seek(std::int64_t, SeekOrigin) override { return m_size; }

    uLong m_crc = crc32(0, nullptr, 0);
    std::uint64_t m_size = 0;
};

} // namespace

TEST(Zip64, EntryLargerThanFourGiBRoundTripsAndOpensInPython)
{
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/zip64-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    // A sparse file: zeros with a marker at the end, larger than 4 GiB.
    const QString source = dir.filePath(QStringLiteral("huge.bak"));
    const std::uint64_t size = (std::uint64_t { 1 } << 32) + 4097;
    {
        const int fd = ::open(QFile::encodeName(source).constData(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, "tail", 4, static_cast<off_t>(size - 4)), 4);
        ::close(fd);
    }
    const QString archivePath = dir.filePath(QStringLiteral("huge.zip"));
    {
        TEncryptedZipFile archive(QStringLiteral("pw"));
        archive.open(archivePath, ZipFile::OpenMode::Write);
        archive.addData(QByteArray("small entry before"), QStringLiteral("a.txt"));
        archive.add(source);
        archive.addData(QByteArray("small entry after the big one"), QStringLiteral("z.txt"));
        archive.close();
    }
    ::unlink(QFile::encodeName(source).constData());

    TEncryptedZipFile archive(QStringLiteral("pw"));
    archive.open(archivePath, ZipFile::OpenMode::Read);
    ASSERT_EQ(archive.count(), 3);
    EXPECT_EQ(archive.fileInfo(1).uncompressedSize, size);
    CrcSink sink;
    archive.read(1, sink);
    EXPECT_EQ(sink.m_size, size);
    EXPECT_EQ(archive.read(2), QByteArray("small entry after the big one"));

    // A peer reads the ZIP64 records and the encrypted entry's start; reading
    // all 4 GiB again in a peer would double the cost of this test.
    const char* const peer = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    i = z.getinfo('huge.bak')
    print(i.file_size, i.flag_bits & 1)
    with z.open(i, pwd=b'pw') as f:
        print(len(f.read(1 << 20)))
    print(z.read('z.txt', pwd=b'pw').decode())
)";
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    ASSERT_FALSE(python.isEmpty());
    const test::ProcessResult listed = test::run(python, { QStringLiteral("-c"), QString::fromLatin1(peer), archivePath });
    EXPECT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    EXPECT_EQ(listed.out, QByteArray::number(static_cast<qulonglong>(size))
                  + " 1\n1048576\nsmall entry after the big one\n");
}
