/*
 * Runs the command-line program at KESTRUM2CTL_PATH as a child process to test its zip and unzip
 * commands end to end. It covers round trips with and without a password, missing, wrong and empty
 * passwords including one read from standard input, refusal of sources that are not regular files,
 * rejection of unsafe entry names before anything is written, and removal of the temporary archive
 * when a run is killed by a signal. Each test works in its own QTemporaryDir and checks the exit
 * code, the trimmed standard error text and the folder's entries afterwards. Without
 * KESTRUM2CTL_PATH defined, the file compiles to no tests.
 */
#include <csignal>

#include <sys/stat.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include "tests/zip/ZipTestSupport.h"

using namespace kestrum;

#ifdef KESTRUM2CTL_PATH

namespace {

// Runs the program with the given arguments and standard input; the default limit of 600000 ms is
// ten minutes.
test::ProcessResult ctl(const QStringList& args, const QByteArray& input = {}, int timeoutMs = 600000)
{
    return test::run(QStringLiteral(KESTRUM2CTL_PATH), args, {}, input, timeoutMs);
}

} // namespace

TEST(ZipCommands, ZipAndUnzipWithAndWithoutPassword)
{
    QTemporaryDir dir;
    // One large and one tiny file, both compared byte for byte after the round trip.
    const QByteArray a = test::sampleData(300000, 1);
    const QByteArray b = test::sampleData(10, 2);
    test::writeFile(dir.filePath(QStringLiteral("a.bak")), a);
    test::writeFile(dir.filePath(QStringLiteral("b.txt")), b);
    const QString archive = dir.filePath(QStringLiteral("x.zip"));

    // The first pass uses no password, the second one with a non-ASCII character, so the
    // argument's encoding has to survive into the archive and back.
    for (const QString& password : { QString(), QStringLiteral("pw \u00E9") }) {
        QStringList zipArgs { QStringLiteral("zip") };
        QStringList unzipArgs { QStringLiteral("unzip") };
        if (!password.isEmpty()) {
            zipArgs << QStringLiteral("--password") << password;
            unzipArgs << QStringLiteral("--password") << password;
        }
        // The << operator appends to zipArgs itself; both lists are rebuilt on each pass, so
        // arguments never pile up.
        const test::ProcessResult zipped =
            ctl(zipArgs << archive << dir.filePath(QStringLiteral("a.bak")) << dir.filePath(QStringLiteral("b.txt")));
        ASSERT_EQ(zipped.exitCode, 0) << zipped.err.toStdString();
        const QString out = dir.filePath(QStringLiteral("out"));
        // Removing the output folder before each unzip keeps the second pass from passing on files
        // left by the first.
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
    // An encrypted archive unzipped with no --password at all must fail with exactly "no
    // password".
    const test::ProcessResult none = ctl({ QStringLiteral("unzip"), archive, out });
    EXPECT_NE(none.exitCode, 0);
    EXPECT_EQ(none.err.trimmed(), QByteArray("no password"));

    // A wrong password passes the one check byte once in 256 times; then
    // the Deflate data fail instead. Either way the exit code says so.
    int invalid = 0;
    // Three near misses: a different word, a changed letter case and a trailing space; each must
    // give a nonzero exit code.
    for (const char* wrong : { "wrong", "Right", "right " }) {
        const test::ProcessResult result =
            ctl({ QStringLiteral("unzip"), QStringLiteral("--password"), QString::fromLatin1(wrong), archive, out });
        EXPECT_NE(result.exitCode, 0);
        invalid += result.err.trimmed() == "invalid password" ? 1 : 0;
    }
    // At 1 in 256 per password for slipping past the check byte, at least two of the three must
    // report "invalid password"; the third may fail later in the Deflate data.
    EXPECT_GE(invalid, 2);
    // No failed run may leave files behind, not even a partly extracted one.
    EXPECT_TRUE(test::folderEntries(out).isEmpty());

    // Giving the same standard input the archive was made with succeeds and writes only a.bak.
    const test::ProcessResult right =
        ctl({ QStringLiteral("unzip"), QStringLiteral("--password"), QStringLiteral("-"), archive, out }, "right\n");
    EXPECT_EQ(right.exitCode, 0) << right.err.toStdString();
    EXPECT_EQ(test::folderEntries(out), QStringList { QStringLiteral("a.bak") });
}

TEST(ZipCommands, PasswordAskedForButEmptyWritesNothing)
{
    // An empty standard input or an empty variable behind --password must not
    // quietly give an unencrypted archive.
    QTemporaryDir dir;
    test::writeFile(dir.filePath(QStringLiteral("a.bak")), test::sampleData(500));
    const QString archive = dir.filePath(QStringLiteral("x.zip"));
    const QString source = dir.filePath(QStringLiteral("a.bak"));
    struct Case {
        QString password;
        QByteArray input;
    };
    // The cases are "-" with empty input, "-" with only a newline, and an empty argument after
    // --password; each must fail before any archive exists.
    for (const Case& c : { Case { QStringLiteral("-"), {} }, Case { QStringLiteral("-"), "\n" }, Case { QString(), {} } }) {
        SCOPED_TRACE(c.password.toStdString() + "/" + c.input.toStdString());
        const test::ProcessResult zipped =
            ctl({ QStringLiteral("zip"), QStringLiteral("--password"), c.password, archive, source }, c.input);
        EXPECT_NE(zipped.exitCode, 0);
        EXPECT_EQ(zipped.err.trimmed(), QByteArray("no password"));
        // Only the source remains, so neither x.zip nor a temporary file was created.
        EXPECT_EQ(test::folderEntries(dir.path()), QStringList { QStringLiteral("a.bak") });
    }
}

TEST(ZipCommands, ZipRefusesWhatIsNotARegularFileWithoutWaiting)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    // Mode 0600 gives the FIFO to the owner only; the call must succeed, or the test stops.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = dir.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString archive = dir.filePath(QStringLiteral("x.zip"));
    const QStringList before = test::folderEntries(dir.path());
    // A FIFO, a folder and a character device: none of them is a regular file.
    for (const QString& source : { fifo, folder, QStringLiteral("/dev/null") }) {
        SCOPED_TRACE(source.toStdString());
        // Nobody ever writes into the FIFO: a reader of it would wait for good.
        const test::ProcessResult zipped = ctl({ QStringLiteral("zip"), archive, source }, {}, 30000);
        ASSERT_FALSE(zipped.timedOut);
        EXPECT_NE(zipped.exitCode, 0);
        EXPECT_EQ(zipped.err.trimmed(),
                  QStringLiteral("Cannot archive \"%1\": it is not a regular file").arg(source).toUtf8());
        // before was taken after the FIFO and the folder were made, so any extra entry is left
        // over by the run.
        EXPECT_EQ(test::folderEntries(dir.path()), before) << "no archive and no temporary file";
    }
}

TEST(ZipCommands, UnzipChecksEveryEntryNameBeforeWritingAny)
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("in.zip"));
    // The bad entry sits between two good ones, so extracting first.txt before checking the rest
    // would leave it behind.
    test::writeRawArchive(archive, { "first.txt", "../escaped.txt", "last.txt" });
    const QString out = dir.filePath(QStringLiteral("out"));
    const test::ProcessResult unzipped = ctl({ QStringLiteral("unzip"), archive, out });
    EXPECT_NE(unzipped.exitCode, 0);
    EXPECT_TRUE(unzipped.err.startsWith("Refused archive entry \"../escaped.txt\"")) << unzipped.err.toStdString();
    // Only the archive remains: not even the out folder may be created.
    EXPECT_EQ(test::folderEntries(dir.path()), QStringList { QStringLiteral("in.zip") });
}

TEST(ZipCommands, AnInterruptedZipLeavesNoTemporaryFile)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("big.bin"));
    // Large enough that the run is still busy when the signal comes.
    test::writeFile(source, test::sampleData(48 * 1024 * 1024, 5));
    const QString archive = dir.filePath(QStringLiteral("x.zip"));
    // Each of the three signals gets a fresh process that writes to the same archive path.
    for (const int signal : { SIGTERM, SIGINT, SIGHUP }) {
        SCOPED_TRACE(signal);
        QProcess process;
        process.start(QStringLiteral(KESTRUM2CTL_PATH),
                      { QStringLiteral("zip"), QStringLiteral("--password"), QStringLiteral("pw"), archive, source });
        ASSERT_TRUE(process.waitForStarted());
        // Wait until the archive's temporary file exists, then interrupt.
        bool seen = false;
        QElapsedTimer waited;
        waited.start();
        // Polls every 2 ms for a name beginning with "x.zip.", the archive's temporary file, and
        // gives up after 60 s or once the process has stopped running.
        while (!seen && process.state() == QProcess::Running && waited.elapsed() < 60000) {
            for (const QString& name : test::folderEntries(dir.path()))
                seen = seen || name.startsWith(QStringLiteral("x.zip."));
            if (!seen)
                QThread::msleep(2);
        }
        ASSERT_TRUE(seen) << "the run ended before it could be interrupted";
        // A raw kill sends the chosen signal; QProcess::terminate would only send SIGTERM on Unix.
        ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), signal), 0);
        ASSERT_TRUE(process.waitForFinished(60000));
        // CrashExit means the signal itself ended the process instead of a normal exit, and the
        // temporary file must still be gone.
        EXPECT_EQ(process.exitStatus(), QProcess::CrashExit) << "ended by the signal";
        // Only the source remains: neither x.zip nor the temporary file.
        EXPECT_EQ(test::folderEntries(dir.path()), QStringList { QStringLiteral("big.bin") });
    }
}

#endif
