/*
 * Swallows every key this window gets, and closes it when a plain Escape is released after a key
 * press reached it here.
 */
#include "app/ViewerKeys.h"

#include <QKeyEvent>
#include <QMdiSubWindow>

namespace kestrum {

void ViewerWindow::keyPressEvent(QKeyEvent* event)
{
    m_marked = true;
    event->accept();
}

void ViewerWindow::keyReleaseEvent(QKeyEvent* event)
{
    event->accept();
    if (!m_marked || event->key() != Qt::Key_Escape || event->modifiers() != Qt::NoModifier)
        return;
    // Inside an MDI area the enclosing frame is closed, not just the widget.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->close();
    else
        close();
}

} // namespace kestrum
