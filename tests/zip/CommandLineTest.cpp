#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/zip/ZipTestSupport.h"

using namespace kestrum;

#ifdef KESTRUM2CTL_PATH

namespace {

test::ProcessResult ctl(const QStringList& args, const QByteArray& input = {})
{
    return test::run(QStringLiteral(KESTRUM2CTL_PATH), args, {}, input);
}

} // namespace

TEST(ZipCommands, ZipAndUnzipWithAndWithoutPassword)
{
    QTemporaryDir dir;
    const QByteArray a = test::sampleData(300000, 1);
    const QByteArray b = test::sampleData(10, 2);
    test::writeFile(dir.filePath(QStringLiteral("a.bak")), a);
    test::writeFile(dir.filePath(QStringLiteral("b.txt")), b);
    const QString archive = dir.filePath(QStringLiteral("x.zip"));

    for (const QString& password : { QString(), QStringLiteral("pw \u00E9") }) {
        QStringList zipArgs { QStringLiteral("zip") };
        QStringList unzipArgs { QStringLiteral("unzip") };
        if (!password.isEmpty()) {
            zipArgs << QStringLiteral("--password") << password;
            unzipArgs << QStringLiteral("--password") << password;
        }
        const test::ProcessResult zipped =
            ctl(zipArgs << archive << dir.filePath(QStringLiteral("a.bak")) << dir.filePath(QStringLiteral("b.txt")));
        ASSERT_EQ(zipped.exitCode, 0) << zipped.err.toStdString();
        const QString out = dir.filePath(QStringLiteral("out"));
        QDir(out).removeRecursively();
        const test::ProcessResult unzipped = ctl(unzipArgs << archive << out);
        ASSERT_EQ(unzipped.exitCode, 0) << unzipped.err.toStdString();
        EXPECT_EQ(test::readFile(QDir(out).filePath(QStringLiteral("a.bak"))), a);
        EXPECT_EQ(test::readFile(QDir(out).filePath(QStringLiteral("b.txt"))), b);
    }
}

TEST(ZipCommands, WrongOrMissingPasswordExitsWithTheMessage)
{
    QTemporaryDir dir;
    test::writeFile(dir.filePath(QStringLiteral("a.bak")), test::sampleData(5000));
    const QString archive = dir.filePath(QStringLiteral("x.zip"));
    // The password from standard input keeps it out of the process list.
    ASSERT_EQ(ctl({ QStringLiteral("zip"), QStringLiteral("--password"), QStringLiteral("-"), archive,
                    dir.filePath(QStringLiteral("a.bak")) },
                  "right\n")
                  .exitCode,
              0);
    const QString out = dir.filePath(QStringLiteral("out"));
    const test::ProcessResult none = ctl({ QStringLiteral("unzip"), archive, out });
    EXPECT_NE(none.exitCode, 0);
    EXPECT_EQ(none.err.trimmed(), QByteArray("no password"));

    // A wrong password passes the one check byte once in 256 times; then
    // the Deflate data fail instead. Either way the exit code says so.
    int invalid = 0;
    for (const char* wrong : { "wrong", "Right", "right " }) {
        const test::ProcessResult result =
            ctl({ QStringLiteral("unzip"), QStringLiteral("--password"), QString::fromLatin1(wrong), archive, out });
        EXPECT_NE(result.exitCode, 0);
        invalid += result.err.trimmed() == "invalid password" ? 1 : 0;
    }
    EXPECT_GE(invalid, 2);
    EXPECT_TRUE(test::folderEntries(out).isEmpty());

    const test::ProcessResult right =
        ctl({ QStringLiteral("unzip"), QStringLiteral("--password"), QStringLiteral("-"), archive, out }, "right\n");
    EXPECT_EQ(right.exitCode, 0) << right.err.toStdString();
    EXPECT_EQ(test::folderEntries(out), QStringList { QStringLiteral("a.bak") });
}

#endif
