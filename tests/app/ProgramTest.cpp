#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "platform/SingleInstance.h"

namespace {

// A stand-in desktop handler on the PATH, so a machine without xdg-utils
// starts the program normally instead of offering to install them.
QString desktopHandlerFolder(const QString& home)
{
    const QString folder = home + QStringLiteral("/bin");
    QDir().mkpath(folder);
    QFile handler(folder + QStringLiteral("/xdg-open"));
    if (handler.open(QIODevice::WriteOnly)) {
        handler.write("#!/bin/sh\nexit 0\n");
        handler.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    return folder;
}

QProcessEnvironment environmentWithHome(const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("PATH"), desktopHandlerFolder(home) + u':' + env.value(QStringLiteral("PATH")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

// The first program has taken its lock and created its database.
bool waitUntilRunning(const QString& home, QProcess& first)
{
    const QString database = home + QStringLiteral("/KESTRUM2/Data/kestrum2.db");
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        if (first.state() != QProcess::Running)
            return false;
        if (QFileInfo::exists(database))
            return true;
        QTest::qWait(50);
    }
    return false;
}

} // namespace

TEST(Program, SecondStartLeavesOneWindowAndExitsZero)
{
    QTemporaryDir home;
    QProcess first;
    first.setProcessEnvironment(environmentWithHome(home.path()));
    first.start(QStringLiteral(KESTRUM2_EXECUTABLE));
    ASSERT_TRUE(first.waitForStarted());
    ASSERT_TRUE(waitUntilRunning(home.path(), first)) << first.readAllStandardError().toStdString();

    QProcess second;
    second.setProcessEnvironment(environmentWithHome(home.path()));
    second.start(QStringLiteral(KESTRUM2_EXECUTABLE));
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);

    // A start with another home folder is a program of its own.
    QTemporaryDir otherHome;
    QProcess other;
    other.setProcessEnvironment(environmentWithHome(otherHome.path()));
    other.start(QStringLiteral(KESTRUM2_EXECUTABLE));
    ASSERT_TRUE(other.waitForStarted());
    EXPECT_TRUE(waitUntilRunning(otherHome.path(), other));
    EXPECT_EQ(other.state(), QProcess::Running);

    for (QProcess* process : {&first, &other}) {
        process->terminate();
        if (!process->waitForFinished(5000)) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
    // A terminated program leaves its lock and socket behind; these homes are gone for good.
    for (const QString& folder : {home.path(), otherHome.path()}) {
        kestrum::SingleInstance leftover(folder + QStringLiteral("/KESTRUM2"));
        QFile::remove(leftover.lockFilePath());
        QLocalServer::removeServer(leftover.serverName());
    }
}
