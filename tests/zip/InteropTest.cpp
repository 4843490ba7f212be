// Archives must open in the ZIP tools people have, and theirs here.
#include <map>

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "db/zip/EncryptedZipFile.h"
#include "db/zip/ZipErrors.h"
#include "tests/zip/ZipTestSupport.h"

using namespace kestrum;

namespace {

// Looks the program up on the PATH. If it is missing, the test gets a non-fatal failure and goes
// on with an empty path, so the other checks still run.
QString tool(const char* name)
{
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
    EXPECT_FALSE(path.isEmpty()) << name << " is missing (scripts/install-deps.sh installs it)";
    return path;
}

// Lists and extracts with Python's zipfile; prints "name flag method csize usize".
const char* const pythonReader = R"(
import sys, zipfile
archive, out, password = sys.argv[1], sys.argv[2], bytes.fromhex(sys.argv[3])
with zipfile.ZipFile(archive) as z:
    for i in z.infolist():
        print(i.filename, i.flag_bits, i.compress_type, i.compress_size, i.file_size)
    z.extractall(out, pwd=password)
)";

// Each test gets a fresh temporary folder holding four source files: an empty one, a one-byte one,
// one just over 1 MiB and a 70000-byte text. The std::map keeps them sorted by name, so
// fileNames() and expectExtracted() always walk them in the same order.
class Interop : public testing::Test {
protected:
    void SetUp() override
    {
        m_files = {
            { QStringLiteral("empty.txt"), QByteArray() },
            { QStringLiteral("one.bin"), QByteArray("x") },
            { QStringLiteral("big.bin"), test::sampleData(1024 * 1024 + 1, 3) },
            { QStringLiteral("text.txt"), test::sampleData(70000, 4) },
        };
        // The sources sit in the same folder as the archives, so zip and 7z, run with that folder
        // as their working directory, can name them relatively.
        for (const auto& [name, data] : m_files)
            test::writeFile(m_dir.filePath(name), data);
    }

    QStringList fileNames() const
    {
        QStringList names;
        for (const auto& entry : m_files)
            names << entry.first;
        return names;
    }

    // Always writes ours.zip at the same path, so each round of a password loop replaces the
    // previous archive. The checks that follow expect each entry under the file's own name, which
    // is what add() with only a path must give.
    QString writeOurs(const QString& password)
    {
        const QString path = m_dir.filePath(QStringLiteral("ours.zip"));
        TEncryptedZipFile archive(password);
        archive.open(path, ZipFile::OpenMode::Write);
        for (const QString& name : fileNames())
            archive.add(m_dir.filePath(name));
        archive.close();
        return path;
    }

    void expectExtracted(const QString& folder)
    {
        for (const auto& [name, data] : m_files)
            EXPECT_EQ(test::readFile(QDir(folder).filePath(name)), data) << name.toStdString();
    }

    // Clears the output folder first, because every call extracts to the same place and stale
    // files would hide a missing entry. Only non-empty entries must be encrypted; empty ones are
    // not checked.
    void expectOursReads(const QString& archivePath, const QString& password)
    {
        const QString out = m_dir.filePath(QStringLiteral("ours-out"));
        QDir(out).removeRecursively();
        TEncryptedZipFile archive(password);
        archive.open(archivePath, ZipFile::OpenMode::Read);
        archive.extractAll(out);
        expectExtracted(out);
        for (qsizetype i = 0; i < archive.count(); ++i) {
            if (archive.fileInfo(i).uncompressedSize > 0) {
                EXPECT_TRUE(archive.fileInfo(i).isEncrypted());
            }
        }

        // Appending one character guarantees a password that differs from the right one, whatever
        // the right one is.
        TEncryptedZipFile wrong(password + QStringLiteral("x"));
        wrong.open(archivePath, ZipFile::OpenMode::Read);
        const qsizetype big = wrong.indexOf(QStringLiteral("big.bin"));
        EXPECT_THROW(wrong.read(big), Error);
    }

    // QTemporaryDir deletes the folder and everything written into it when the fixture is
    // destroyed.
    QTemporaryDir m_dir;
    std::map<QString, QByteArray> m_files;
};

} // namespace

TEST_F(Interop, OursOpensInUnzip7zAndPython)
{
    // Runs once with an ASCII password and once with a non-ASCII one, so the encoding of the
    // password bytes is tested against each tool.
    for (const QString& password : { QStringLiteral("Secret-42"), QStringLiteral("p\u00E4ssw\u00F6rd \u20AC \u65E5\u672C") }) {
        SCOPED_TRACE(password.toStdString());
        // Is true only when every character is below 128, because only then do the UTF-8 and
        // Latin-1 encodings match. "Secret-42" gives the same 9 bytes both ways. In the second
        // password, ä takes two UTF-8 bytes but one Latin-1 byte, so the two differ.
        const bool ascii = password.toUtf8() == password.toLatin1();
        const QString archive = writeOurs(password);

        const QString unzipOut = m_dir.filePath(QStringLiteral("unzip-out"));
        const test::ProcessResult unzip =
            test::run(tool("unzip"), { QStringLiteral("-q"), QStringLiteral("-o"), QStringLiteral("-P"), password, archive,
                                       QStringLiteral("-d"), unzipOut });
        EXPECT_EQ(unzip.exitCode, 0) << unzip.err.toStdString() << unzip.out.toStdString();
        expectExtracted(unzipOut);

        // Extraction with 7z runs only for the ASCII password. The integrity test with 7z below
        // runs for both.
        if (ascii) {
            const QString sevenOut = m_dir.filePath(QStringLiteral("7z-out"));
            const test::ProcessResult seven = test::run(
                tool("7z"), { QStringLiteral("x"), QStringLiteral("-y"), QStringLiteral("-p") + password,
                              QStringLiteral("-o") + sevenOut, archive });
            EXPECT_EQ(seven.exitCode, 0) << seven.out.toStdString();
            expectExtracted(sevenOut);
        }
        const test::ProcessResult sevenTest =
            test::run(tool("7z"), { QStringLiteral("t"), QStringLiteral("-p") + password, archive });
        EXPECT_EQ(sevenTest.exitCode, 0) << sevenTest.out.toStdString();
        // A zero exit code alone is not taken as success; the tool's own success line must also
        // appear in its output.
        EXPECT_TRUE(sevenTest.out.contains("Everything is Ok")) << sevenTest.out.toStdString();

        const QString pythonOut = m_dir.filePath(QStringLiteral("python-out"));
        const test::ProcessResult python =
            test::run(tool("python3"), { QStringLiteral("-c"), QString::fromUtf8(pythonReader), archive, pythonOut,
                                         QString::fromLatin1(password.toUtf8().toHex()) });
        ASSERT_EQ(python.exitCode, 0) << python.err.toStdString();
        expectExtracted(pythonOut);

        TEncryptedZipFile ours(password);
        ours.open(archive, ZipFile::OpenMode::Read);
        // Python prints one line per entry in the archive's order. The lines are matched against
        // our reader by index, so both must list the entries in the same order.
        const QList<QByteArray> lines = python.out.trimmed().split('\n');
        ASSERT_EQ(lines.size(), ours.count());
        for (qsizetype i = 0; i < ours.count(); ++i) {
            const QList<QByteArray> fields = lines[i].split(' ');
            ASSERT_EQ(fields.size(), 5);
            const ZipEntryHeader& header = ours.fileInfo(i);
            EXPECT_EQ(fields[0], header.fileName);
            // Bit 0 of the ZIP general-purpose flag marks an encrypted entry.
            EXPECT_EQ(fields[1].toUInt() & 1u, 1u) << "encryption flag";
            EXPECT_EQ(fields[2].toUInt(), 8u) << "method Deflate";
            EXPECT_EQ(fields[3].toULongLong(), header.compressedSize);
            EXPECT_EQ(fields[4].toULongLong(), header.uncompressedSize);
            // An empty raw Deflate stream still takes two bytes, so even the empty entry must
            // store at least 14 bytes.
            EXPECT_GE(header.compressedSize, 12u + 2u) << "12 header bytes before the Deflate data";
        }
    }
}

TEST_F(Interop, ZipAnd7zArchivesOpenHere)
{
    const QString zipArchive = m_dir.filePath(QStringLiteral("info-zip.zip"));
    const test::ProcessResult zip = test::run(
        tool("zip"), QStringList { QStringLiteral("-q"), QStringLiteral("-P"), QStringLiteral("Secret-42"), zipArchive } + fileNames(),
        m_dir.path());
    ASSERT_EQ(zip.exitCode, 0) << zip.err.toStdString();
    expectOursReads(zipArchive, QStringLiteral("Secret-42"));

    const QString utf8Password = QStringLiteral("gr\u00FC\u00DFe \u20AC");
    const QString zipUtf8Archive = m_dir.filePath(QStringLiteral("info-zip-utf8.zip"));
    const test::ProcessResult zipUtf8 = test::run(
        tool("zip"), QStringList { QStringLiteral("-q"), QStringLiteral("-P"), utf8Password, zipUtf8Archive } + fileNames(),
        m_dir.path());
    ASSERT_EQ(zipUtf8.exitCode, 0) << zipUtf8.err.toStdString();
    expectOursReads(zipUtf8Archive, utf8Password);

    // This 7z accepts only ASCII passwords for the traditional encryption.
    const QString sevenArchive = m_dir.filePath(QStringLiteral("7z.zip"));
    const test::ProcessResult seven = test::run(
        tool("7z"), QStringList { QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-pSecret-42"), sevenArchive } + fileNames(),
        m_dir.path());
    ASSERT_EQ(seven.exitCode, 0) << seven.out.toStdString();
    expectOursReads(sevenArchive, QStringLiteral("Secret-42"));
}

TEST_F(Interop, PlainArchivesBothWays)
{
    // An empty password makes us write an unencrypted archive, which unzip must then extract
    // without being given -P.
    const QString archive = writeOurs(QString());
    const QString unzipOut = m_dir.filePath(QStringLiteral("unzip-out"));
    const test::ProcessResult unzip =
        test::run(tool("unzip"), { QStringLiteral("-q"), archive, QStringLiteral("-d"), unzipOut });
    EXPECT_EQ(unzip.exitCode, 0) << unzip.err.toStdString();
    expectExtracted(unzipOut);

    const QString zipArchive = m_dir.filePath(QStringLiteral("plain.zip"));
    ASSERT_EQ(test::run(tool("zip"), QStringList { QStringLiteral("-q"), zipArchive } + fileNames(), m_dir.path()).exitCode, 0);
    const QString out = m_dir.filePath(QStringLiteral("ours-out"));
    // The archive from zip has no encrypted entries, so any password we set is never used.
    TEncryptedZipFile ours(QStringLiteral("any"));
    ours.open(zipArchive, ZipFile::OpenMode::Read);
    ours.extractAll(out);
    expectExtracted(out);
}
