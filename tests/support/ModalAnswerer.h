#pragma once

#include <deque>
#include <functional>

#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include "tests/support/QtPrinters.h"

namespace kestrum::test {

// Answers the program's modal dialogs the way a user would, with real clicks
// and keys, in the order the test scripted them. A dialog nobody scripted is
// recorded and closed with Escape, so a test never hangs on a modal loop.
// Answerers nest: the one created last answers until it is destroyed.
class ModalAnswerer : public QObject {
    Q_OBJECT
public:
    struct Seen {
        QString kind; // "message" or "input"
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        bool masked = false;
        bool scripted = true;
    };

    ModalAnswerer();
    ~ModalAnswerer() override;

    // Clicks this button of the next message box.
    ModalAnswerer& click(QMessageBox::StandardButton button);
    // Types into the next input box, then Enter (accept) or Escape.
    ModalAnswerer& type(const QString& text, bool accept = true);

    QList<Seen> seen;
    bool allAnswered() const { return m_steps.empty(); }
    QStringList texts() const;

private:
    void poll();

    struct Step {
        bool message;
        QMessageBox::StandardButton button;
        QString text;
        bool accept;
    };
    std::deque<Step> m_steps;
    QTimer m_timer;
    ModalAnswerer* m_outer;
    bool m_busy = false;
};

} // namespace kestrum::test
