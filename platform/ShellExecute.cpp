/*
 * Starts programs with posix_spawn and then either leaves them to a background reaper or polls for
 * their exit. ShellExecuteWait maps the verb to a spawn of the file itself, of xdg-open or of
 * pkexec; spawn builds argv, the working directory and the child's signal state, and finish turns
 * a spawn error or the child's end into the returned number. Waiting goes through waitForExit,
 * which throws SilentAbort when a termination request appears. Each child not waited for is handed
 * to a detached thread that reaps it.
 */
#include "platform/ShellExecute.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include "common/Errors.h"
#include "platform/Termination.h"

// The child receives this process's environment as it stands at the spawn.
extern char** environ;

namespace kestrum {

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(50);

// posix_spawn's action and attribute objects, released on every path.
class SpawnSetup {
public:
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
        // The new program starts with no signal blocked and SIGPIPE at its
        // default, whatever this process changed for itself.
        sigset_t none;
        sigemptyset(&none);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnSetup()
    {
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

// Starts program with argv (argv[0] included); returns 0 or the errno.
int spawn(const QString& program, bool searchPath, const QStringList& argv, const QString& directory, pid_t* pid)
{
    if (program.isEmpty())
        return ENOENT;
    // These arrays own the bytes the char pointers point into and must outlive the spawn call; the
    // trailing nullptr ends argv as exec requires.
    std::vector<QByteArray> encoded;
    encoded.reserve(size_t(argv.size()));
    for (const QString& arg : argv)
        encoded.push_back(QFile::encodeName(arg));
    std::vector<char*> pointers;
    for (QByteArray& arg : encoded)
        pointers.push_back(arg.data());
    pointers.push_back(nullptr);

    SpawnSetup setup;
    const QByteArray folder = QFile::encodeName(directory);
    if (!directory.isEmpty()) {
        // Only a non-empty directory adds a chdir action; the child changes folder before the
        // exec.
        if (const int rc = posix_spawn_file_actions_addchdir_np(&setup.actions, folder.constData()); rc != 0)
            return rc;
    }
    const QByteArray path = QFile::encodeName(program);
    return searchPath ? posix_spawnp(pid, path.constData(), &setup.actions, &setup.attributes, pointers.data(), environ)
                      : posix_spawn(pid, path.constData(), &setup.actions, &setup.attributes, pointers.data(), environ);
}

// A program not waited for is still reaped, so it never stays a zombie.
void reapLater(pid_t pid)
{
    std::thread([pid] {
        int status = 0;
        // Retries only on EINTR; any other failure ends the thread.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

// False when no application object exists, so no events are processed then.
bool onMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

int waitForExit(pid_t pid)
{
    const bool mainThread = onMainThread();
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 0;
        // For example -ECHILD when the pid is not a child of this process or was already reaped.
        if (done < 0 && errno != EINTR)
            return -errno;
        // The first poll comes before any sleep, so a program that has already ended returns at
        // once.
        std::this_thread::sleep_for(kPollInterval);
        if (mainThread)
            QCoreApplication::processEvents();
        // Checked after every poll; the abandoned child keeps running and is reaped in the
        // background.
        if (TerminationRequested()) {
            reapLater(pid);
            throw SilentAbort();
        }
    }
}

int finish(int spawnError, pid_t pid, bool wait)
{
    // spawn gives a positive errno; it is negated so failures are negative and exit codes are not.
    if (spawnError != 0)
        return -spawnError;
    if (!wait) {
        reapLater(pid);
        return 0;
    }
    return waitForExit(pid);
}

// The desktop's way to open a file that is not a program: its handler.
int openWithDesktopHandler(const QString& file, const QString& directory, bool wait)
{
    pid_t pid = 0;
    // searchPath true finds xdg-open on the PATH; argv[0] is its bare name.
    const int rc = spawn(QStringLiteral("xdg-open"), true, {QStringLiteral("xdg-open"), file}, directory, &pid);
    return finish(rc, pid, wait);
}

} // namespace

int ShellExecuteWait(const QString& verb, const QString& file, const QStringList& parameters,
                     const QString& directory, bool wait)
{
    pid_t pid = 0;
    if (verb.compare(u"open", Qt::CaseInsensitive) == 0) {
        // searchPath false: the file is used as a path and never looked up on the PATH; argv[0] is
        // the file itself.
        const int rc = spawn(file, false, QStringList{file} + parameters, directory, &pid);
        // EACCES: no execute right (a document, a folder); ENOEXEC: not a
        // program this system can start. Both are for the desktop handler.
        if ((rc == EACCES || rc == ENOEXEC) && QFile::exists(file))
            return openWithDesktopHandler(file, directory, wait);
        return finish(rc, pid, wait);
    }
    if (verb.compare(u"runas", Qt::CaseInsensitive) == 0) {
        QString program = file;
        // A name with a slash goes to pkexec as written; a bare name is replaced by its full path
        // on the PATH.
        if (!program.contains(u'/')) {
            program = QStandardPaths::findExecutable(file);
            if (program.isEmpty())
                return -ENOENT;
        }
        const int rc = spawn(QStringLiteral("pkexec"), true, QStringList{QStringLiteral("pkexec"), program} + parameters,
                             directory, &pid);
        return finish(rc, pid, wait);
    }
    // Any other verb starts nothing.
    return -EINVAL;
}

int OpenWithDesktopHandler(const QString& address)
{
    // An empty directory keeps this process's working directory; not waiting makes the result 0 or
    // the negated spawn error.
    return openWithDesktopHandler(address, QString(), false);
}

QString ShellExecuteErrorText(int result)
{
    // Accepts either sign, so a plain errno gives the same text.
    return QString::fromLocal8Bit(std::strerror(result < 0 ? -result : result));
}

} // namespace kestrum
