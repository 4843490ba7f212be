#include "platform/Termination.h"

#include <atomic>

#include <QCoreApplication>

namespace kestrum {

namespace {

// Atomic: a signal handler or another thread may set it while a download runs.
std::atomic<bool> g_requested{false};

} // namespace

void RequestTermination()
{
    g_requested = true;
    QCoreApplication::quit();
}

void NoteTerminationRequested()
{
    g_requested = true;
}

bool TerminationRequested()
{
    return g_requested;
}

void ResetTerminationRequest()
{
    g_requested = false;
}

} // namespace kestrum
