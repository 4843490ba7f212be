#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include "common/Errors.h"
#include "platform/ShellExecute.h"
#include "platform/Termination.h"
#include "tests/support/ScopedEnv.h"

using namespace kestrum;
using kestrum::test::ScopedEnv;

namespace {

const QString kShell = QStringLiteral("/bin/sh");

QString readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void writeScript(const QString& path, const QByteArray& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    ::chmod(QFile::encodeName(path).constData(), 0700);
}

// A script that waits until a file appears, runs `then` and exits with the
// given code; it gives up after ten seconds with 99 so a failing test cannot hang.
QStringList waitForFile(const QString& file, int code, const QString& then = QString())
{
    return {QStringLiteral("-c"),
            QStringLiteral("i=0; while [ ! -e \"$1\" ] && [ $i -lt 500 ]; do sleep 0.02; i=$((i+1)); done; "
                           "[ -e \"$1\" ] || exit 99; %1 exit %2")
                .arg(then)
                .arg(code),
            QStringLiteral("sh"), file};
}

class ShellExecute : public ::testing::Test {
protected:
    void TearDown() override { ResetTerminationRequest(); }
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(ShellExecute, ReturnsTheExitCodeAndPassesArgumentsUnchanged)
{
    // Characters a shell would act on arrive as plain text.
    const QString tricky = QStringLiteral("a b; echo x > pwned $(id) `id` \"q\" 'p' *");
    const int code = ShellExecuteWait(QStringLiteral("open"), kShell,
                                      {QStringLiteral("-c"), QStringLiteral("printf %s \"$1\" > arg; pwd > cwd; exit 7"),
                                       QStringLiteral("sh"), tricky},
                                      m_dir.path(), true);
    EXPECT_EQ(code, 7);
    EXPECT_EQ(readText(m_dir.filePath(QStringLiteral("arg"))), tricky);
    EXPECT_EQ(readText(m_dir.filePath(QStringLiteral("cwd"))).trimmed(), QFileInfo(m_dir.path()).canonicalFilePath());
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(QStringLiteral("pwned"))));

    // The verb is compared without regard to case; a killed program reports 128 + the signal.
    EXPECT_EQ(ShellExecuteWait(QStringLiteral("OPEN"), kShell, {QStringLiteral("-c"), QStringLiteral("kill -9 $$")},
                               QString(), true),
              128 + 9);
}

TEST_F(ShellExecute, AProgramThatCannotStartGivesTheNegatedError)
{
    const ScopedEnv path("PATH", QFile::encodeName(m_dir.path()));
    const struct {
        const char* verb;
        QString file;
        int expected;
    } cases[] = {
        {"open", QStringLiteral("/no/such/program"), -ENOENT},
        {"open", QString(), -ENOENT},
        {"runas", QStringLiteral("no-such-package-tool"), -ENOENT},
        // pkexec itself is not on this PATH.
        {"runas", kShell, -ENOENT},
        {"print", kShell, -EINVAL},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShellExecuteWait(QString::fromLatin1(c.verb), c.file, {}, QString(), true), c.expected)
            << c.verb << " " << c.file.toStdString();
        EXPECT_EQ(ShellExecuteWait(QString::fromLatin1(c.verb), c.file, {}, QString(), false), c.expected)
            << c.verb << " " << c.file.toStdString();
    }
    EXPECT_FALSE(ShellExecuteErrorText(-ENOENT).isEmpty());
}

TEST_F(ShellExecute, WithoutWaitingReturnsZeroWhileTheProgramRuns)
{
    const QString go = m_dir.filePath(QStringLiteral("go"));
    const QString done = m_dir.filePath(QStringLiteral("done"));
    QStringList args = waitForFile(go, 0, QStringLiteral("touch \"$2\";"));
    args << done;
    // The program cannot end before "go" exists, so a zero here did not wait for it.
    EXPECT_EQ(ShellExecuteWait(QStringLiteral("open"), kShell, args, QString(), false), 0);
    EXPECT_FALSE(QFileInfo::exists(done));
    QFile(go).open(QIODevice::WriteOnly);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(done); }, 10000));
}

TEST_F(ShellExecute, TimersKeepFiringWhileItWaits)
{
    // Only a timer of this thread creates the file the program waits for.
    const QString go = m_dir.filePath(QStringLiteral("go"));
    int ticks = 0;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (++ticks == 3)
            QFile(go).open(QIODevice::WriteOnly);
    });
    timer.start();
    EXPECT_EQ(ShellExecuteWait(QStringLiteral("open"), kShell, waitForFile(go, 5), QString(), true), 5);
    EXPECT_GE(ticks, 3);
}

TEST_F(ShellExecute, ATerminationRequestEndsTheWaitSilently)
{
    const QString release = m_dir.filePath(QStringLiteral("release"));
    QTimer::singleShot(30, [] { NoteTerminationRequested(); });
    EXPECT_THROW(ShellExecuteWait(QStringLiteral("open"), kShell, waitForFile(release, 0), QString(), true), SilentAbort);
    QFile(release).open(QIODevice::WriteOnly); // lets the program end
}

TEST_F(ShellExecute, OpenHandsAFileThatIsNoProgramToTheDesktopHandler)
{
    // A stand-in desktop handler and pkexec on the PATH record how they were called.
    const QString log = m_dir.filePath(QStringLiteral("log"));
    const QByteArray recorder = "#!/bin/sh\nfor a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                                QFile::encodeName(log) + "\"\nexit 4\n";
    writeScript(m_dir.filePath(QStringLiteral("xdg-open")), recorder);
    writeScript(m_dir.filePath(QStringLiteral("pkexec")), recorder);
    writeScript(m_dir.filePath(QStringLiteral("package-tool")), "#!/bin/sh\nexit 0\n");
    const ScopedEnv path("PATH", QFile::encodeName(m_dir.path()) + ":/usr/bin:/bin");

    const QString document = m_dir.filePath(QStringLiteral("notes.txt"));
    {
        QFile file(document);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a program\n");
    }
    EXPECT_EQ(ShellExecuteWait(QStringLiteral("open"), document, {QStringLiteral("ignored")}, QString(), true), 4);
    EXPECT_EQ(readText(log), m_dir.filePath(QStringLiteral("xdg-open")) + u'\n' + document + u'\n');

    // "runas" goes through pkexec with the tool's full path and the arguments as they are.
    QFile::remove(log);
    EXPECT_EQ(ShellExecuteWait(QStringLiteral("runas"), QStringLiteral("package-tool"),
                               {QStringLiteral("install"), QStringLiteral("-y"), QStringLiteral("/tmp/a b.deb")}, QString(),
                               true),
              4);
    EXPECT_EQ(readText(log), m_dir.filePath(QStringLiteral("pkexec")) + u'\n' + m_dir.filePath(QStringLiteral("package-tool")) +
                                 QStringLiteral("\ninstall\n-y\n/tmp/a b.deb\n"));
}

TEST_F(ShellExecute, AnAddressGoesToTheDesktopHandlerAsOneArgument)
{
    const QString log = m_dir.filePath(QStringLiteral("log"));
    writeScript(m_dir.filePath(QStringLiteral("xdg-open")),
                "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + QFile::encodeName(log) +
                    ".part\"\nmv \"" + QFile::encodeName(log) + ".part\" \"" + QFile::encodeName(log) + "\"\n");
    const ScopedEnv path("PATH", QFile::encodeName(m_dir.path()) + ":/usr/bin:/bin");

    // Blanks, quotes and a semicolon reach the handler untouched: no shell reads them.
    const QString address = QStringLiteral("mailto:ann@example.org?subject=Hi; \"there\" $(id)");
    EXPECT_EQ(OpenWithDesktopHandler(address), 0); // does not wait
    QElapsedTimer clock;
    clock.start();
    while (!QFile::exists(log) && clock.elapsed() < 5000)
        QThread::msleep(10);
    EXPECT_EQ(readText(log), address + u'\n');

    // No handler on the PATH: the system's error, at once.
    const ScopedEnv noPath("PATH", QFile::encodeName(m_dir.filePath(QStringLiteral("empty"))));
    EXPECT_EQ(OpenWithDesktopHandler(address), -ENOENT);
}
