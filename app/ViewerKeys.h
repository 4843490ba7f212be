#pragma once

#include <QWidget>

namespace kestrum {

// Key handling shared by the help and text windows: every key that reaches the
// window itself is swallowed, and Escape released after such a key closes it.
class ViewerWindow : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    bool m_marked = false;
};

} // namespace kestrum
