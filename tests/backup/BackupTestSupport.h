#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>

#include "backup/TextDump.h"
#include "db/ConnHelper.h"
#include "tests/books/BookFixture.h"

namespace kestrum::test {

// A book with a little of everything, for the backup and restore tests.
class SampleBook : public Book {
public:
    SampleBook()
    {
        const QString m = mandator(QStringLiteral("Studio"));
        anna = artist(m, QStringLiteral("Anna"));
        const QString bob = artist(m, QStringLiteral("Bob"), false);
        annaEvent = artistEvent(anna, QStringLiteral("2024-01-10 00:00:00"), QStringLiteral("open"));
        payment(anna, QStringLiteral("2024-02-03 00:00:00"), 150.5, QStringLiteral("bank"));
        communication(bob, QStringLiteral("mail"), QStringLiteral("bob@example.org"));
        const QString cm = commission(anna, QStringLiteral("Portrait"));
        quoteEvent = event(cm, QStringLiteral("2024-02-01 14:30:05"), QStringLiteral("quote"));
        add(QStringLiteral("insert into QUOTE (ID, EVENT_ID, NO, AMOUNT, CURRENCY, IS_FREE) values (?, ?, 1, 120, 'EUR', 0)"),
            {quoteEvent});
        upload(event(cm, QStringLiteral("2024-04-01 00:00:00"), QStringLiteral("upload c")), false);
    }

    QStringList dump()
    {
        QStringList lines;
        BuildTextDump(connection(), lines);
        return lines;
    }

    QString backupFolder() const { return path() + QStringLiteral("/KESTRUM2/Backup"); }

    QString anna;
    QString annaEvent;
    QString quoteEvent;
};

// Runs work on a connection of its own in a forked child and expects the
// child to end killed by SIGKILL: work kills its own process at the step a
// test chose, as a crash or a power cut would. A child that gets through
// ends with 0, one whose work throws with 3.
inline void expectKilledInChild(const QString& connectionString, const std::function<void(Connection&)>& work)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        try {
            Connection own;
            ConnectWithString(own, connectionString);
            work(own);
        } catch (...) {
            ::_exit(3);
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
}

inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

struct ToolRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

inline ToolRun runTool(const QString& program, const QStringList& args, const QByteArray& input = {},
                       const QString& folder = {})
{
    QProcess process;
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(program, args);
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(120000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
            process.readAllStandardError()};
}

} // namespace kestrum::test
