/*
 * Checks GetBuildTimestamp and ProgramBitness. For the running program GetBuildTimestamp answers
 * with the compiled stamp in local time, and for any other file with its modification time. For a
 * missing file it raises an Error naming the path, and ProgramBitness matches the pointer width of
 * this build.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include "common/Errors.h"
#include "platform/BuildInfo.h"
#include "platform/ShellDecorations.h"

using namespace kestrum;

TEST(BuildInfo, TheRunningProgramAnswersWithTheCompiledStamp)
{
    const QDateTime compiled = CompiledBuildTimestamp();
    ASSERT_TRUE(compiled.isValid());
    const QDateTime stamp = GetBuildTimestamp(ProgramFile());
    EXPECT_EQ(stamp, compiled);
    EXPECT_EQ(stamp.timeSpec(), Qt::LocalTime);
}

TEST(BuildInfo, AnyOtherFileAnswersWithItsModificationTime)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Other.spl"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.flush();
    const QDateTime when(QDate(2021, 6, 5), QTime(4, 3, 2));
    // The data is flushed first, so closing writes nothing more that could move the time set here.
    ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
    file.close();
    EXPECT_EQ(GetBuildTimestamp(path), when);
}

TEST(BuildInfo, AMissingFileRaisesTheMessage)
{
    try {
        GetBuildTimestamp(QStringLiteral("/no/such/file"));
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("GetBuildTimestamp(/no/such/file) failed"));
    }
}

TEST(BuildInfo, BitnessIsThatOfThisBuild)
{
    // On a 64-bit build sizeof(void*) is 8, giving 64.
    EXPECT_EQ(ProgramBitness(), int(sizeof(void*) * 8));
    EXPECT_TRUE(ProgramBitness() == 64 || ProgramBitness() == 32);
}
