/*
 * Shows the wait cursor once at a time, on the GUI thread only.
 */
#include "windows/WaitCursor.h"

#include <QThread>
#include <QTimer>

namespace kestrum {

void ShowWaitCursorUntilIdle()
{
    static bool shown = false;
    if (shown || !qApp || QThread::currentThread() != qApp->thread())
        return;
    shown = true;
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    // A zero timer fires when the event loop runs again, clearing the flag and the cursor.
    QTimer::singleShot(0, qApp, [] {
        shown = false;
        QApplication::restoreOverrideCursor();
    });
}

} // namespace kestrum
