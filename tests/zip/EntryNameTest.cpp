/*
 * Tests the checks TEncryptedZipFile makes on entry names. extractAll must refuse any name that is
 * not a plain file name, and must do so before it writes any file or folder. It must also replace
 * a symbolic link at the target instead of writing through it. When writing, addData must refuse
 * such names. test::writeRawArchive builds the archives directly, so that bad names can be stored
 * at all.
 */
#include <unistd.h>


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

struct BadName {
    const char* label;
    QByteArray name;
};

} // namespace

TEST(EntryNames, ExtractionRefusesAnythingButPlainFileNames)
{
    // Parent steps, an absolute path, a subfolder, a backslash, dot names, a folder entry and an
    // embedded NUL, each placed between two good names.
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
        test::writeRawArchive(archivePath, { "good.txt", bad.name, "later.txt" });
        // out is two levels deep, so creating folders before the checks would leave box behind.
        const QString out = sandbox.filePath(QStringLiteral("box/out"));

        TEncryptedZipFile archive;
        archive.open(archivePath, ZipFile::OpenMode::Read);
        ASSERT_EQ(archive.count(), 3);
        // Listing keeps the bad name byte for byte; the refusal comes only on extraction.
        EXPECT_EQ(archive.fileInfo(1).fileName, bad.name);
        try {
            archive.extractAll(out);
            ADD_FAILURE() << "extracted " << bad.name.toStdString();
        } catch (const ZipError& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Refused archive entry \""))) << e.what();
        }
        // Every name is checked first: not even the good entry before the bad one, nor the folder, is written.
        EXPECT_EQ(test::folderEntries(sandbox.path()), QStringList { QStringLiteral("in.zip") });
        // In the absolute case, nothing may appear at the real path either.
        EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/escaped.txt")));
    }
}

TEST(EntryNames, ExtractionReplacesASymbolicLinkInsteadOfWritingThroughIt)
{
    QTemporaryDir sandbox;
    const QString archivePath = sandbox.filePath(QStringLiteral("in.zip"));
    test::writeRawArchive(archivePath, { "good.txt" });
    const QString victim = sandbox.filePath(QStringLiteral("victim.txt"));
    test::writeFile(victim, "keep me");
    const QString out = sandbox.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    // Before extraction, out/good.txt is a link to victim.txt.
    ASSERT_TRUE(QFile::link(victim, QDir(out).filePath(QStringLiteral("good.txt"))));

    TEncryptedZipFile archive;
    archive.open(archivePath, ZipFile::OpenMode::Read);
    archive.extractAll(out);
    EXPECT_EQ(test::readFile(victim), QByteArray("keep me"));
    const QFileInfo extracted(QDir(out).filePath(QStringLiteral("good.txt")));
    EXPECT_FALSE(extracted.isSymLink());
    // The link is replaced by a regular file holding the entry's data, while victim.txt keeps its
    // text.
    EXPECT_EQ(test::readFile(extracted.filePath()), QByteArray("written by good.txt"));
}

TEST(EntryNames, WritingRefusesNamesThatCouldNotBeExtracted)
{
    QTemporaryDir dir;
    TEncryptedZipFile archive(QStringLiteral("pw"));
    archive.open(dir.filePath(QStringLiteral("a.zip")), ZipFile::OpenMode::Write);
    // The empty name must be refused as well, along with a parent step, a subfolder and a dot
    // name.
    for (const QString& name : { QStringLiteral("../x"), QStringLiteral("a/b"), QStringLiteral(".."), QString() })
        EXPECT_THROW(archive.addData(QByteArray("x"), name), ZipError) << name.toStdString();
}
