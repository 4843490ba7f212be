/*
 * Tests SingleInstance, which keeps one running program per user folder. The key depends only on
 * the normalised folder path. The lock file and the local socket sit under the user folder, or the
 * socket sits in XDG_RUNTIME_DIR when that is set. acquire() reports First, OtherActivated or
 * OtherNotAnswering. startAgain runs a later acquire() on a worker thread while this thread pumps
 * events, so the first instance's server can answer the handshake inside the same process.
 */
#include <gtest/gtest.h>

#include <atomic>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLockFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include "platform/SingleInstance.h"

using namespace kestrum;

namespace {

// A later start runs its blocking handshake on another thread, so that this
// thread's event loop can answer as the running program would.
SingleInstance::Outcome startAgain(const QString& userDirectory)
{
    // Written on the worker thread and read here; it stays -1 unless acquire() returned.
    std::atomic<int> outcome{-1};
    // Capturing by reference works because the function waits for the thread before it returns.
    QThread* thread = QThread::create([&] { outcome = int(SingleInstance(userDirectory).acquire()); });
    thread->start();
    const QDeadlineTimer deadline(10000);
    // processEvents lets the first instance's server accept the connection and emit
    // activationRequested; the 10 s deadline only bounds the pumping, and wait() below still
    // blocks until the thread ends.
    while (!thread->isFinished() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    thread->wait();
    delete thread;
    return SingleInstance::Outcome(outcome.load());
}

} // namespace

TEST(SingleInstance, KeyDependsOnTheUserFolderOnly)
{
    // "." segments and a trailing slash give the same key as the plain path; a different folder
    // gives a different key, and even a short path keeps the key at 30 characters or fewer.
    EXPECT_EQ(SingleInstance::keyFor(QStringLiteral("/home/a/KESTRUM2")),
              SingleInstance::keyFor(QStringLiteral("/home/a/./KESTRUM2/")));
    EXPECT_NE(SingleInstance::keyFor(QStringLiteral("/home/a/KESTRUM2")),
              SingleInstance::keyFor(QStringLiteral("/home/b/KESTRUM2")));
    EXPECT_LE(SingleInstance::keyFor(QStringLiteral("/x")).size(), 30);
}

TEST(SingleInstance, LockAndSocketStayOutOfTheSharedTempFolder)
{
    QTemporaryDir home;
    const QString userDirectory = home.filePath(QStringLiteral("KESTRUM2"));
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    // With XDG_RUNTIME_DIR unset, both the lock file and the socket are created inside the user
    // folder; the old value is saved so it can be restored at the end.
    qunsetenv("XDG_RUNTIME_DIR");
    {
        SingleInstance first(userDirectory);
        ASSERT_EQ(first.acquire(), SingleInstance::Outcome::First);
        EXPECT_TRUE(first.lockFilePath().startsWith(userDirectory + u'/')) << qPrintable(first.lockFilePath());
        EXPECT_TRUE(first.serverName().startsWith(userDirectory + u'/')) << qPrintable(first.serverName());
        EXPECT_TRUE(QFileInfo::exists(first.lockFilePath()));
        EXPECT_TRUE(QFileInfo::exists(first.serverName()));
    }
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
    // section(u'/', 0, -2) drops the socket's own name, leaving its folder, which must be the
    // runtime folder just set.
    EXPECT_EQ(SingleInstance(userDirectory).serverName().section(u'/', 0, -2), home.path());
    if (runtime.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", runtime);
}

TEST(SingleInstance, SecondStartAsksTheFirstToComeToTheFront)
{
    QTemporaryDir home;
    SingleInstance first(home.filePath(QStringLiteral("KESTRUM2")));
    int activations = 0;
    // Counts the activation requests that the later start sends to this instance.
    QObject::connect(&first, &SingleInstance::activationRequested, [&] { ++activations; });
    ASSERT_EQ(first.acquire(), SingleInstance::Outcome::First);

    EXPECT_EQ(startAgain(home.filePath(QStringLiteral("KESTRUM2"))), SingleInstance::Outcome::OtherActivated);
    EXPECT_EQ(activations, 1);
    // Another user folder is another program.
    QTemporaryDir otherHome;
    EXPECT_EQ(startAgain(otherHome.filePath(QStringLiteral("KESTRUM2"))), SingleInstance::Outcome::First);
}

TEST(SingleInstance, HeldLockWithoutAnswerIsReported)
{
    QTemporaryDir home;
    SingleInstance probe(home.filePath(QStringLiteral("KESTRUM2")));
    QDir().mkpath(home.filePath(QStringLiteral("KESTRUM2")));
    // The lock is held by a bare QLockFile with no server behind it, so the later start finds the
    // lock taken and nobody answering.
    QLockFile held(probe.lockFilePath());
    ASSERT_TRUE(held.tryLock(0));
    EXPECT_EQ(startAgain(home.filePath(QStringLiteral("KESTRUM2"))), SingleInstance::Outcome::OtherNotAnswering);
}

TEST(SingleInstance, LockIsFreedWithItsOwner)
{
    QTemporaryDir home;
    const QString folder = home.filePath(QStringLiteral("KESTRUM2"));
    {
        // Destroying the first instance releases its lock, so the next instance becomes First.
        SingleInstance first(folder);
        ASSERT_EQ(first.acquire(), SingleInstance::Outcome::First);
    }
    SingleInstance next(folder);
    EXPECT_EQ(next.acquire(), SingleInstance::Outcome::First);
}
