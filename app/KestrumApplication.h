#pragma once

#include <QApplication>

namespace kestrum {

// Last line of defence: a handler that forgot its guard still shows its error
// in the application's error box instead of ending the program.
class KestrumApplication : public QApplication {
    Q_OBJECT
public:
    KestrumApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

protected:
    // A quit that went through (the main window closed) is the termination
    // request that long waits look at.
    bool event(QEvent* event) override;
};

} // namespace kestrum
