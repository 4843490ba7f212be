/*
 * These tests write archives with TEncryptedZipFile across content kinds, sizes, three passwords
 * (none, ASCII, non-ASCII) and two sources (files or data in memory), then read them back. Each
 * entry is checked through extractAll, through read, and through its raw stored bytes. Those bytes
 * are taken with minizip, decrypted with TCryptor and inflated with zlib, so what is stored must
 * be exactly one raw Deflate stream behind a 12-byte header. Further tests drive RawDeflateStream
 * directly and cover wrong, empty and ignored passwords, failed and abandoned writes, damaged data
 * and input that is not a ZIP file.
 */
#include <sys/stat.h>

#include <vector>

#include <minizip/unzip.h>
#include <zlib.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "db/zip/Cryptor.h"
#include "db/zip/EncryptedZipFile.h"
#include "db/zip/RawDeflate.h"
#include "db/zip/ZipErrors.h"
#include "tests/zip/ZipTestSupport.h"

using namespace kestrum;

namespace {

enum class Kind { Text, Random, Zeros };

struct Content {
    const char* name;
    std::vector<qsizetype> sizes; // one entry per size
    Kind kind = Kind::Text;
};

// Random bytes come out of Deflate larger than they went in (stored blocks),
// zeros as a few bytes per megabyte: both ends of the output buffer's use.
QByteArray contentData(Kind kind, qsizetype size, quint32 seed)
{
    switch (kind) {
    // A seeded QRandomGenerator makes the random content repeatable for a given seed.
    case Kind::Random: {
        QByteArray data(size, Qt::Uninitialized);
        QRandomGenerator random(seed);
        for (char& c : data)
            c = static_cast<char>(random.bounded(256));
        return data;
    }
    case Kind::Zeros:
        return QByteArray(size, '\0');
    // Text breaks out of the switch to the sample data below.
    case Kind::Text:
        break;
    }
    return test::sampleData(size, seed);
}

struct Case {
    Content content;
    QString password;
    bool fromFiles; // files are read twice; data given in memory are held back
};

// Builds the parameter name. The suffix is _plain for no password, _pw for "secret" (6 characters)
// and _utf8pw for the 11-character non-ASCII password. Each of the 42 combinations gets a distinct
// name, which gtest requires.
std::string describe(const Case& c)
{
    return std::string(c.content.name) + (c.password.isEmpty() ? "_plain" : c.password.size() > 6 ? "_utf8pw" : "_pw")
        + (c.fromFiles ? "_files" : "_memory");
}

std::string caseName(const testing::TestParamInfo<Case>& info)
{
    return describe(info.param);
}

// gtest calls this for failure messages, so a case shows up under its readable name.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << describe(c);
}

// 7 contents × 3 passwords × 2 sources give 42 cases.
std::vector<Case> allCases()
{
    const std::vector<Content> contents = {
        { "empty", { 0 } },
        { "oneByte", { 1 } },
        { "oneMiBPlusOne", { 1024 * 1024 + 1 } },
        { "threeMiB", { 3 * 1024 * 1024 + 777 } }, // beyond the 1 MiB copy block and the 64 KiB chunk
        { "several", { 10, 0, 70000, 1, 1500000 } },
        // beyond the 1 MiB copy block and several 256 KiB output buffers
        { "random", { 3 * 1024 * 1024 + 333, 256 * 1024 }, Kind::Random },
        { "zeros", { 9 * 1024 * 1024 + 5, 1 }, Kind::Zeros },
    };
    std::vector<Case> cases;
    for (const Content& content : contents) {
        for (const QString& password : { QString(), QStringLiteral("secret"), QStringLiteral("p\u00E4ss w\u00F6rd \u20AC") })
            for (const bool fromFiles : { true, false })
                cases.push_back({ content, password, fromFiles });
    }
    return cases;
}

// The entry's stored bytes, straight from the archive.
QByteArray storedBytes(const QString& archive, const QString& entry)
{
    UnzHandle file(unzOpen64(QFile::encodeName(archive).constData()));
    EXPECT_TRUE(file);
    // minizip's case-sensitivity argument 1 makes the name match exactly.
    EXPECT_EQ(unzLocateFile(file.get(), entry.toUtf8().constData(), 1), UNZ_OK);
    int method = 0;
    // raw = 1 with no password makes minizip return the bytes as stored, still encrypted and
    // compressed, including any encryption header.
    EXPECT_EQ(unzOpenCurrentFile2(file.get(), &method, nullptr, 1), UNZ_OK);
    QByteArray out;
    char block[65536];
    int n = 0;
    while ((n = unzReadCurrentFile(file.get(), block, sizeof block)) > 0)
        out.append(block, n);
    unzCloseCurrentFile(file.get());
    return out;
}

// Inflates data that must be exactly one raw Deflate stream, no byte more.
QByteArray inflateExactly(const QByteArray& deflated)
{
    z_stream zs {};
    // Negative window bits select raw Deflate with no zlib header or trailer.
    EXPECT_EQ(inflateInit2(&zs, -MAX_WBITS), Z_OK);
    QByteArray out;
    std::vector<char> block(1 << 20);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.constData()));
    zs.avail_in = static_cast<uInt>(deflated.size());
    int rc = Z_OK;
    // Stops at the stream's end, or at Z_BUF_ERROR when input runs out first; the check below
    // tells these apart.
    while (rc == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef*>(block.data());
        zs.avail_out = static_cast<uInt>(block.size());
        rc = inflate(&zs, Z_NO_FLUSH);
        out.append(block.data(), static_cast<qsizetype>(block.size() - zs.avail_out));
    }
    EXPECT_EQ(rc, Z_STREAM_END);
    // If input remains after Z_STREAM_END, something follows the Deflate stream inside the entry.
    EXPECT_EQ(zs.avail_in, 0u) << "bytes left behind the Deflate data";
    inflateEnd(&zs);
    return out;
}

class ZipRoundTrip : public testing::TestWithParam<Case> {
protected:
    QTemporaryDir m_dir;
};

} // namespace

TEST_P(ZipRoundTrip, WritesReadsAndExtracts)
{
    const Case& c = GetParam();
    const QString archivePath = m_dir.filePath(QStringLiteral("backup.zip"));
    std::vector<QByteArray> data;
    QStringList names;
    {
        TEncryptedZipFile archive(c.password);
        archive.open(archivePath, ZipFile::OpenMode::Write);
        for (std::size_t i = 0; i < c.content.sizes.size(); ++i) {
            // Seeds start at 7 and differ per entry, so entries of one case carry different data.
            data.push_back(contentData(c.content.kind, c.content.sizes[i], static_cast<quint32>(i + 7)));
            // The é makes every entry name non-ASCII.
            const QString name = QStringLiteral("entry %1 \u00E9.bin").arg(i);
            names << name;
            if (c.fromFiles) {
                const QString source = m_dir.filePath(QStringLiteral("source%1").arg(i));
                test::writeFile(source, data.back());
                archive.add(source, name);
            } else {
                archive.addData(data.back(), name);
            }
        }
        EXPECT_FALSE(QFile::exists(archivePath)) << "the archive appears only when complete";
        archive.close();
    }
    ASSERT_TRUE(QFile::exists(archivePath));
    // The finished archive must be unreadable for group and others.
    EXPECT_EQ(QFileInfo(archivePath).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);

    TEncryptedZipFile archive(c.password);
    archive.open(archivePath, ZipFile::OpenMode::Read);
    ASSERT_EQ(archive.fileNames(), names);
    const QString out = m_dir.filePath(QStringLiteral("out"));
    archive.extractAll(out);
    for (std::size_t i = 0; i < data.size(); ++i) {
        const auto index = static_cast<qsizetype>(i);
        const ZipEntryHeader& header = archive.fileInfo(index);
        EXPECT_EQ(header.method, 8);
        EXPECT_EQ(header.isEncrypted(), !c.password.isEmpty());
        EXPECT_EQ(header.uncompressedSize, static_cast<std::uint64_t>(data[i].size()));
        EXPECT_EQ(test::readFile(QDir(out).filePath(names[index])), data[i]);
        EXPECT_EQ(archive.read(index), data[i]);

        QByteArray stored = storedBytes(archivePath, names[index]);
        EXPECT_EQ(static_cast<std::uint64_t>(stored.size()), header.compressedSize);
        // The whole stored span is decrypted in place with the UTF-8 bytes of the password; only
        // then are the 12 header bytes dropped, leaving the Deflate data.
        if (!c.password.isEmpty()) {
            TCryptor cryptor;
            cryptor.InitKeys(c.password.toUtf8());
            cryptor.decrypt(std::span(reinterpret_cast<std::byte*>(stored.data()), static_cast<std::size_t>(stored.size())));
            stored.remove(0, 12);
        }
        EXPECT_EQ(inflateExactly(stored), data[i]);
    }
    struct stat st {};
    // The first extracted file must get mode 0600.
    ASSERT_EQ(::stat(QFile::encodeName(QDir(out).filePath(names[0])).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(test::folderEntries(out).size(), names.size()) << "no temporary file is left behind";
}

// caseName supplies the readable test names.
INSTANTIATE_TEST_SUITE_P(Contents, ZipRoundTrip, testing::ValuesIn(allCases()), caseName);

// Written in pieces around the 256 KiB output buffer, the compressor gives
// one raw Deflate stream of exactly the input, whatever the content.
TEST(RawDeflate, PiecesAroundTheOutputBufferInflateToTheInput)
{
    // The pieces straddle the buffer size: 0, 1, one less than it, exactly it, one more, and three
    // times it. The total is 6 × 262144 + 9 = 1572873 bytes.
    constexpr qsizetype Buffer = 256 * 1024;
    const std::vector<qsizetype> pieces = { 0, 1, Buffer - 1, Buffer, Buffer + 1, 1, 3 * Buffer, 0, 7 };
    qsizetype total = 0;
    for (const qsizetype n : pieces)
        total += n;
    for (const Kind kind : { Kind::Text, Kind::Random, Kind::Zeros }) {
        SCOPED_TRACE(static_cast<int>(kind));
        const QByteArray data = contentData(kind, total, 11);
        MemoryStream target;
        RawDeflateStream deflate(target);
        qsizetype at = 0;
        for (const qsizetype n : pieces) {
            deflate.write(reinterpret_cast<const std::byte*>(data.constData() + at), static_cast<std::size_t>(n));
            at += n;
        }
        // position() counts uncompressed bytes taken in, not compressed bytes given out.
        EXPECT_EQ(deflate.position(), static_cast<std::uint64_t>(total));
        deflate.finish();
        const std::size_t written = target.data().size();
        deflate.finish();
        EXPECT_EQ(target.data().size(), written) << "a second finish adds nothing";
        const std::byte one {};
        // Once finished, the stream refuses further writes.
        EXPECT_THROW(deflate.write(&one, 1), EZipInvalidOperation);
        const QByteArray deflated(reinterpret_cast<const char*>(target.data().data()), static_cast<qsizetype>(written));
        EXPECT_EQ(inflateExactly(deflated), data);
    }
}

namespace {

class ZipArchive : public testing::Test {
protected:
    // Always writes a single entry data.bin to a.zip in the fixture folder, replacing any earlier
    // archive there.
    QString writeArchive(const QString& password, const QByteArray& data)
    {
        const QString path = m_dir.filePath(QStringLiteral("a.zip"));
        TEncryptedZipFile archive(password);
        archive.open(path, ZipFile::OpenMode::Write);
        archive.addData(data, QStringLiteral("data.bin"));
        archive.close();
        return path;
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(ZipArchive, WrongPasswordFailsAndWritesNothing)
{
    const QByteArray data = test::sampleData(20000);
    const QString out = m_dir.filePath(QStringLiteral("out"));
    int invalid = 0;
    // Each of the 20 rounds writes the archive anew and tries it with the wrong password.
    for (int i = 0; i < 20; ++i) {
        const QString path = writeArchive(QStringLiteral("right"), data);
        TEncryptedZipFile archive(QStringLiteral("wrong"));
        archive.open(path, ZipFile::OpenMode::Read);
        try {
            archive.extract(0, out);
            ADD_FAILURE() << "a wrong password extracted the entry";
        } catch (const EZipInvalidPassword& e) {
            EXPECT_EQ(e.message(), QStringLiteral("invalid password"));
            ++invalid;
        } catch (const ZipError&) {
            // The one case in 256 where the check byte matches: Deflate or CRC fails.
        }
        // A failed extraction must leave the output folder empty.
        EXPECT_TRUE(test::folderEntries(out).isEmpty());

        // The restore asks again and sets the password on the open archive.
        archive.setPassword(QStringLiteral("right"));
        archive.extract(0, out);
        EXPECT_EQ(test::readFile(QDir(out).filePath(QStringLiteral("data.bin"))), data);
        QDir(out).removeRecursively();
    }
    // At least 17 of the 20 rounds must be refused by the password check itself.
    EXPECT_GE(invalid, 17);
}

TEST_F(ZipArchive, EmptyPasswordOnEncryptedEntryIsNoPassword)
{
    const QString path = writeArchive(QStringLiteral("right"), test::sampleData(100));
    // Both a TEncryptedZipFile made without a password and a plain ZipFile must throw
    // EZipNoPassword on an encrypted entry. owner takes each raw allocation so it is deleted.
    for (ZipFile* archive : { static_cast<ZipFile*>(new TEncryptedZipFile()), new ZipFile() }) {
        std::unique_ptr<ZipFile> owner(archive);
        archive->open(path, ZipFile::OpenMode::Read);
        try {
            archive->read(0);
            ADD_FAILURE() << "read without a password";
        } catch (const EZipNoPassword& e) {
            EXPECT_EQ(e.message(), QStringLiteral("no password"));
        }
    }
}

TEST_F(ZipArchive, PlainArchiveReadsWithAnyPassword)
{
    const QByteArray data = test::sampleData(5000);
    const QString path = writeArchive(QString(), data);
    TEncryptedZipFile archive(QStringLiteral("whatever"));
    archive.open(path, ZipFile::OpenMode::Read);
    EXPECT_FALSE(archive.fileInfo(0).isEncrypted());
    EXPECT_EQ(archive.read(0), data);
}

TEST_F(ZipArchive, HasPasswordOnlyForEncryptedArchiveWithPassword)
{
    // The result is true only for a TEncryptedZipFile holding a non-empty password.
    EXPECT_FALSE(TEncryptedZipFile::HasPassword(ZipFile()));
    EXPECT_FALSE(TEncryptedZipFile::HasPassword(TEncryptedZipFile()));
    EXPECT_TRUE(TEncryptedZipFile::HasPassword(TEncryptedZipFile(QStringLiteral("x"))));
    TEncryptedZipFile archive(QStringLiteral("x"));
    archive.setPassword(QString());
    EXPECT_FALSE(TEncryptedZipFile::HasPassword(archive));
}

TEST_F(ZipArchive, FailedWriteLeavesNoArchive)
{
    const QString path = m_dir.filePath(QStringLiteral("a.zip"));
    // This older file must survive every failed or abandoned write below.
    test::writeFile(path, "older archive");
    {
        // A file of the proc file system claims size 0 and then yields data,
        // like a file that grows while it is archived: the entry is spoilt.
        TEncryptedZipFile archive(QStringLiteral("pw"));
        archive.open(path, ZipFile::OpenMode::Write);
        archive.addData(QByteArray("first"), QStringLiteral("first.txt"));
        // The failed add spoils the archive, so close() must throw too.
        EXPECT_THROW(archive.add(QStringLiteral("/proc/self/status"), QStringLiteral("status")), ZipError);
        EXPECT_THROW(archive.close(), ZipError);
    }
    EXPECT_EQ(test::readFile(path), QByteArray("older archive"));
    {
        // Dropped without close: discarded as well.
        TEncryptedZipFile archive(QStringLiteral("pw"));
        archive.open(path, ZipFile::OpenMode::Write);
        archive.addData(QByteArray("first"), QStringLiteral("first.txt"));
    }
    EXPECT_EQ(test::readFile(path), QByteArray("older archive"));
    // Only the older archive remains; nothing temporary is left.
    EXPECT_EQ(test::folderEntries(m_dir.path()), QStringList { QStringLiteral("a.zip") });
    {
        // A source that cannot be opened spoils nothing: the entry never began.
        TEncryptedZipFile archive(QStringLiteral("pw"));
        archive.open(path, ZipFile::OpenMode::Write);
        // The missing source throws, but the archive stays usable for the next entry and closes
        // normally.
        EXPECT_THROW(archive.add(m_dir.filePath(QStringLiteral("missing.bak"))), ZipError);
        archive.addData(QByteArray("first"), QStringLiteral("first.txt"));
        archive.close();
    }
    TEncryptedZipFile archive(QStringLiteral("pw"));
    archive.open(path, ZipFile::OpenMode::Read);
    EXPECT_EQ(archive.fileNames(), QStringList { QStringLiteral("first.txt") });
    EXPECT_EQ(archive.read(0), QByteArray("first"));
}

TEST_F(ZipArchive, DamagedDataIsReported)
{
    const QByteArray data = test::sampleData(50000);
    // Runs for both a plain and an encrypted archive: a flipped data byte must make read() throw
    // ZipError in either case.
    for (const QString& password : { QString(), QStringLiteral("pw") }) {
        const QString path = writeArchive(password, data);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        bytes[200] = static_cast<char>(bytes[200] ^ 0x5A); // inside the entry's data
        file.seek(0);
        file.write(bytes);
        file.close();
        TEncryptedZipFile archive(password);
        archive.open(path, ZipFile::OpenMode::Read);
        EXPECT_THROW(archive.read(0), ZipError);
    }
}

TEST_F(ZipArchive, NotAZipFile)
{
    const QString path = m_dir.filePath(QStringLiteral("x.zip"));
    test::writeFile(path, test::sampleData(3000));
    TEncryptedZipFile archive;
    // Random bytes are not a ZIP file, and a missing path fails to open as well.
    EXPECT_THROW(archive.open(path, ZipFile::OpenMode::Read), ZipError);
    EXPECT_THROW(archive.open(m_dir.filePath(QStringLiteral("none.zip")), ZipFile::OpenMode::Read), ZipError);
}
