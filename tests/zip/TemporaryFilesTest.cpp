/*
 * These tests check the temporary-file cleanup. In the first, a forked child installs the signal
 * cleanup, creates two temporary files, renames one to its final name and releases it, then waits
 * for a signal. The parent sends SIGINT, SIGTERM or SIGHUP and checks that the child died of that
 * signal and that only the renamed file remains. The second test checks that a folder and a device
 * are refused with a fixed message and leave no file behind, while a symbolic link to a regular
 * file is archived with the target's content.
 */
#include <csignal>
#include <cstdio>
#include <memory>

#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "db/zip/EncryptedZipFile.h"
#include "db/zip/TemporaryFiles.h"
#include "db/zip/ZipErrors.h"
#include "tests/zip/ZipTestSupport.h"

using namespace kestrum;

namespace {

struct Signal {
    int number;
    const char* name;
};

void PrintTo(const Signal& signal, std::ostream* out)
{
    *out << signal.name;
}

class RemovedOnSignal : public testing::TestWithParam<Signal> {};

} // namespace

TEST_P(RemovedOnSignal, PendingFilesGoAndFinishedOnesStay)
{
    QTemporaryDir dir;
    // Prepared before the fork: the child only calls what a signal handler could.
    QByteArray pending = QFile::encodeName(dir.filePath(QStringLiteral("pending.XXXXXX")));
    // The rename below uses finished as the created file's name.
    QByteArray finished = QFile::encodeName(dir.filePath(QStringLiteral("finished.XXXXXX")));
    const QByteArray kept = QFile::encodeName(dir.filePath(QStringLiteral("kept")));
    int ready[2];
    // The pipe lets the parent wait until the child has its handlers and files in place; a signal
    // sent earlier would find nothing to remove.
    ASSERT_EQ(::pipe(ready), 0);
    // Flushing before fork keeps buffered output from being written by both processes.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        removeTemporaryFilesOnSignals();
        const bool made = createTemporaryFile(pending) >= 0 && createTemporaryFile(finished) >= 0
            && ::rename(finished.constData(), kept.constData()) == 0;
        // Once released after its rename, the finished file is no longer registered for removal by
        // the handler.
        releaseTemporaryFile(finished);
        const char answer = made ? 'y' : 'n';
        if (::write(ready[1], &answer, 1) != 1)
            ::_exit(3);
        // The child only waits; the parent's signal is what ends it.
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char answer = 0;
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(answer, 'y');
    // The two entries are the pending temporary file and kept.
    ASSERT_EQ(test::folderEntries(dir.path()).size(), 2);

    ASSERT_EQ(::kill(child, GetParam().number), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The process still ends as the signal ends it.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), GetParam().number);
    EXPECT_EQ(test::folderEntries(dir.path()), QStringList{QStringLiteral("kept")});
}

// The lambda names each instance after its signal.
INSTANTIATE_TEST_SUITE_P(Signals, RemovedOnSignal,
                         testing::Values(Signal{SIGINT, "SIGINT"}, Signal{SIGTERM, "SIGTERM"},
                                         Signal{SIGHUP, "SIGHUP"}),
                         [](const testing::TestParamInfo<Signal>& info) { return std::string(info.param.name); });

TEST(ZipSources, OnlyRegularFilesAreArchived)
{
    QTemporaryDir dir;
    const QString regular = dir.filePath(QStringLiteral("a.bak"));
    test::writeFile(regular, "data");
    const QString link = dir.filePath(QStringLiteral("link.bak"));
    ASSERT_TRUE(QFile::link(regular, link));
    const QString archivePath = dir.filePath(QStringLiteral("x.zip"));
    // A folder and a device are both rejected as sources.
    for (const QString& refused : {dir.path(), QStringLiteral("/dev/null")}) {
        auto archive = std::make_unique<TEncryptedZipFile>(QStringLiteral("pw"));
        archive->open(archivePath, ZipFile::OpenMode::Write);
        try {
            archive->add(refused, QStringLiteral("entry"));
            ADD_FAILURE() << "archived " << refused.toStdString();
        } catch (const ZipError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Cannot archive \"%1\": it is not a regular file").arg(refused));
        }
        archive.reset(); // given up unclosed: discarded
        // Only the source and its link remain; the abandoned archive left nothing behind.
        EXPECT_EQ(test::folderEntries(dir.path()), (QStringList{QStringLiteral("a.bak"), QStringLiteral("link.bak")}));
    }
    // A link to a regular file is read like the file.
    TEncryptedZipFile archive(QStringLiteral("pw"));
    archive.open(archivePath, ZipFile::OpenMode::Write);
    archive.add(link);
    archive.close();
    TEncryptedZipFile reader(QStringLiteral("pw"));
    reader.open(archivePath, ZipFile::OpenMode::Read);
    EXPECT_EQ(reader.read(0), QByteArray("data"));
}
