#include "app/KestrumApplication.h"

#include "windows/Guard.h"

namespace kestrum {

KestrumApplication::KestrumApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Kestrum2"));
}

bool KestrumApplication::notify(QObject* receiver, QEvent* event)
{
    bool handled = false;
    guarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

} // namespace kestrum
