#include <unistd.h>

#include <minizip/zip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "db/zip/EncryptedZipFile.h"
#include "db/zip/ZipErrors.h"
#include "tests/zip/ZipTestSupport.h"

using namespace kestrum;

namespace {

// An archive as an outside tool may make it: any entry names at all.
void writeRawArchive(const QString& path, const QList<QByteArray>& names)
{
    zipFile file = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    ASSERT_NE(file, nullptr);
    for (const QByteArray& name : names) {
        // minizip stops a name at a NUL; the placeholder is patched below.
        QByteArray written = name;
        written.replace('\0', '\x01');
        ASSERT_EQ(zipOpenNewFileInZip64(file, written.constData(), nullptr, nullptr, 0, nullptr, 0, nullptr, 8, 6, 0),
                  ZIP_OK);
        const QByteArray body = "written by " + written;
        ASSERT_EQ(zipWriteInFileInZip(file, body.constData(), static_cast<unsigned>(body.size())), ZIP_OK);
        ASSERT_EQ(zipCloseFileInZip(file), ZIP_OK);
    }
    ASSERT_EQ(zipClose(file, nullptr), ZIP_OK);
    QByteArray bytes = test::readFile(path);
    for (const QByteArray& name : names) {
        QByteArray written = name;
        written.replace('\0', '\x01');
        if (written != name)
            bytes.replace(written, name); // in the local and the central header
    }
    test::writeFile(path, bytes);
}

struct BadName {
    const char* label;
    QByteArray name;
};

} // namespace

TEST(EntryNames, ExtractionRefusesAnythingButPlainFileNames)
{
    const std::vector<BadName> badNames = {
        { "parent", "../escaped.txt" },
        { "deepParent", "a/../../escaped.txt" },
        { "absolute", "/tmp/escaped.txt" },
        { "folderPart", "sub/escaped.txt" },
        { "backslash", "..\\escaped.txt" },
        { "dotDot", ".." },
        { "dot", "." },
        { "folderEntry", "sub/" },
        { "nul", QByteArray("escaped.txt\0.png", 16) },
    };
    for (const BadName& bad : badNames) {
        SCOPED_TRACE(bad.label);
        QTemporaryDir sandbox;
        const QString archivePath = sandbox.filePath(QStringLiteral("in.zip"));
        writeRawArchive(archivePath, { "good.txt", bad.name });
        const QString out = sandbox.filePath(QStringLiteral("box/out"));

        TEncryptedZipFile archive;
        archive.open(archivePath, ZipFile::OpenMode::Read);
        ASSERT_EQ(archive.count(), 2);
        EXPECT_EQ(archive.fileInfo(1).fileName, bad.name);
        try {
            archive.extractAll(out);
            ADD_FAILURE() << "extracted " << bad.name.toStdString();
        } catch (const ZipError& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Refused archive entry \""))) << e.what();
        }
        EXPECT_EQ(test::folderEntries(out), QStringList { QStringLiteral("good.txt") });
        EXPECT_EQ(test::folderEntries(sandbox.filePath(QStringLiteral("box"))), QStringList { QStringLiteral("out") });
        EXPECT_EQ(test::folderEntries(sandbox.path()), (QStringList { QStringLiteral("box"), QStringLiteral("in.zip") }));
        EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/escaped.txt")));
    }
}

TEST(EntryNames, ExtractionReplacesASymbolicLinkInsteadOfWritingThroughIt)
{
    QTemporaryDir sandbox;
    const QString archivePath = sandbox.filePath(QStringLiteral("in.zip"));
    writeRawArchive(archivePath, { "good.txt" });
    const QString victim = sandbox.filePath(QStringLiteral("victim.txt"));
    test::writeFile(victim, "keep me");
    const QString out = sandbox.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    ASSERT_TRUE(QFile::link(victim, QDir(out).filePath(QStringLiteral("good.txt"))));

    TEncryptedZipFile archive;
    archive.open(archivePath, ZipFile::OpenMode::Read);
    archive.extractAll(out);
    EXPECT_EQ(test::readFile(victim), QByteArray("keep me"));
    const QFileInfo extracted(QDir(out).filePath(QStringLiteral("good.txt")));
    EXPECT_FALSE(extracted.isSymLink());
    EXPECT_EQ(test::readFile(extracted.filePath()), QByteArray("written by good.txt"));
}

TEST(EntryNames, WritingRefusesNamesThatCouldNotBeExtracted)
{
    QTemporaryDir dir;
    TEncryptedZipFile archive(QStringLiteral("pw"));
    archive.open(dir.filePath(QStringLiteral("a.zip")), ZipFile::OpenMode::Write);
    for (const QString& name : { QStringLiteral("../x"), QStringLiteral("a/b"), QStringLiteral(".."), QString() })
        EXPECT_THROW(archive.addData(QByteArray("x"), name), ZipError) << name.toStdString();
}
