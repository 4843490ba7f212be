/*
 * Answers modal dialogs from a 15 ms timer: on each tick the innermost answerer looks at the
 * active modal widget and, for a message box or an input dialog, takes the front scripted step of
 * the same kind and plays it with real clicks and keys, recording what it saw in seen. Any other
 * modal is recorded and closed. Answerers form a stack through g_active and each one's saved
 * m_outer, so they must be destroyed in the reverse order of their creation.
 */
#include "tests/support/ModalAnswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QTest>

namespace kestrum::test {

namespace {
// Only the innermost answerer acts; an outer one waits for its turn.
ModalAnswerer* g_active = nullptr;
} // namespace

// The previous innermost answerer is remembered here and put back by the destructor.
ModalAnswerer::ModalAnswerer()
    : m_outer(g_active)
{
    g_active = this;
    connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::poll);
    // A timer is used because a modal dialog runs its own event loop, and timers keep firing
    // inside it.
    m_timer.start(15);
}

ModalAnswerer::~ModalAnswerer()
{
    g_active = m_outer;
}

ModalAnswerer& ModalAnswerer::click(QMessageBox::StandardButton button)
{
    m_steps.push_back({true, button, {}, true});
    return *this;
}

ModalAnswerer& ModalAnswerer::type(const QString& text, bool accept)
{
    m_steps.push_back({false, QMessageBox::NoButton, text, accept});
    return *this;
}

QStringList ModalAnswerer::texts() const
{
    QStringList out;
    for (const Seen& s : seen)
        out << s.text;
    return out;
}

void ModalAnswerer::poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    // Outer answerers skip every tick; m_busy keeps a tick from starting while this answerer is
    // still inside its clicks.
    if (g_active != this || !modal || m_busy || !modal->isVisible())
        return;
    m_busy = true;
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        Seen s{QStringLiteral("message"), box->windowTitle(), box->text(), box->icon()};
        // A step is taken only when its kind matches the dialog: with an input step at the front,
        // a message box is escaped as unscripted and the step stays for the next dialog.
        if (!m_steps.empty() && m_steps.front().message) {
            const Step step = m_steps.front();
            m_steps.pop_front();
            seen.append(s);
            // button() gives null when the box lacks that standard button; the step is still used
            // up and the box is escaped instead.
            QAbstractButton* button = box->button(step.button);
            if (button)
                QTest::mouseClick(button, Qt::LeftButton);
            else
                QTest::keyClick(box, Qt::Key_Escape);
        } else {
            s.scripted = false;
            seen.append(s);
            QTest::keyClick(box, Qt::Key_Escape);
        }
    } else if (auto* input = qobject_cast<QInputDialog*>(modal)) {
        auto* line = input->findChild<QLineEdit*>();
        Seen s{QStringLiteral("input"), input->windowTitle(), input->labelText()};
        s.masked = line && line->echoMode() == QLineEdit::Password;
        if (!m_steps.empty() && !m_steps.front().message && line) {
            const Step step = m_steps.front();
            m_steps.pop_front();
            seen.append(s);
            // Focus and a full selection make the typed text replace whatever the field already
            // held.
            line->setFocus();
            line->selectAll();
            QTest::keyClicks(line, step.text);
            QTest::keyClick(line, step.accept ? Qt::Key_Return : Qt::Key_Escape);
        } else {
            s.scripted = false;
            seen.append(s);
            QTest::keyClick(input, Qt::Key_Escape);
        }
    } else {
        // For other modals the objectName takes the text's place, and close() is used since no
        // Escape handling is known.
        seen.append({QStringLiteral("other"), modal->windowTitle(), modal->objectName(), QMessageBox::NoIcon, false, false});
        modal->close();
    }
    m_busy = false;
}

} // namespace kestrum::test
