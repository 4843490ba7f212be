#pragma once

#include <QApplication>
#include <QCursor>

namespace kestrum {

// The hourglass for the length of a scope.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The hourglass from now until the event loop runs again, for a wait that
// starts deep inside a blocking call (a database another program has locked):
// the action blocks the event loop, so the cursor goes when the action ends.
// Calls on other threads and calls while it is already shown do nothing.
void ShowWaitCursorUntilIdle();

} // namespace kestrum
