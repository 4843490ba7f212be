#include "db/zip/TemporaryFiles.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

namespace kestrum {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// A handler may only read memory that is never allocated or freed under it:
// a fixed table whose slots are claimed, filled, then published.
enum SlotState : int { Free, Filling, Ready };
struct Slot {
    std::atomic<int> state{Free};
    char path[PATH_MAX];
};
Slot g_slots[32];
static_assert(std::atomic<int>::is_always_lock_free);

void removeAndReraise(int signal)
{
    for (Slot& slot : g_slots) {
        if (slot.state.load() == Ready)
            ::unlink(slot.path);
    }
    ::signal(signal, SIG_DFL);
    ::raise(signal); // delivered when the handler returns
}

// Holds the three signals back while a file and its name come into being together.
class SignalsHeld {
public:
    SignalsHeld()
    {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal : kSignals)
            sigaddset(&held, signal);
        pthread_sigmask(SIG_BLOCK, &held, &m_previous);
    }
    ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &m_previous, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t m_previous;
};

void remember(const QByteArray& path)
{
    if (path.size() >= PATH_MAX)
        return; // no such path can be created anyway
    for (Slot& slot : g_slots) {
        int expected = Free;
        if (slot.state.compare_exchange_strong(expected, Filling)) {
            std::memcpy(slot.path, path.constData(), static_cast<std::size_t>(path.size()) + 1);
            slot.state.store(Ready);
            return;
        }
    }
    // A full table only loses the clean-up after a signal, never a file.
}

} // namespace

int createTemporaryFile(QByteArray& pathTemplate)
{
    const SignalsHeld held;
    const int fd = ::mkstemp(pathTemplate.data());
    if (fd >= 0) {
        const int saved = errno;
        remember(pathTemplate);
        errno = saved;
    }
    return fd;
}

void releaseTemporaryFile(const QByteArray& path)
{
    for (Slot& slot : g_slots) {
        if (slot.state.load() == Ready && std::strcmp(slot.path, path.constData()) == 0) {
            slot.state.store(Free);
            return;
        }
    }
}

void removeTemporaryFilesOnSignals()
{
    for (const int signal : kSignals) {
        struct sigaction previous {};
        if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = removeAndReraise;
        sigemptyset(&action.sa_mask);
        for (const int other : kSignals)
            sigaddset(&action.sa_mask, other);
        ::sigaction(signal, &action, nullptr);
    }
}

} // namespace kestrum
