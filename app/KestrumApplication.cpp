/*
 * Sets up the QApplication with its name and a program icon painted at run time. Every event
 * delivery is wrapped in guarded, and an accepted quit event is reported as a termination request.
 */
#include "app/KestrumApplication.h"

#include <QFont>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

#include "platform/Termination.h"
#include "windows/Guard.h"

namespace kestrum {

namespace {

// The program's icon, drawn rather than shipped: "K2" on the Database window's colour.
QIcon programIcon()
{
    QIcon icon;
    for (int size : {16, 32, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x8A, 0x2B, 0xE2));
        painter.drawRoundedRect(QRectF(0, 0, size, size), size / 6.0, size / 6.0);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setBold(true);
        // Integer division: icons of 16, 32 and 64 pixels get text of 9, 18 and 36 pixels.
        font.setPixelSize(size * 9 / 16);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QStringLiteral("K2"));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

KestrumApplication::KestrumApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Kestrum2"));
    setWindowIcon(programIcon());
}

bool KestrumApplication::event(QEvent* event)
{
    // The base class runs first so that isAccepted reflects whether the quit went through; a
    // refused quit is not noted.
    const bool handled = QApplication::event(event);
    if (event->type() == QEvent::Quit && event->isAccepted())
        NoteTerminationRequested();
    return handled;
}

bool KestrumApplication::notify(QObject* receiver, QEvent* event)
{
    bool handled = false;
    // If delivery throws, handled stays false and guarded receives the exception.
    guarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

} // namespace kestrum
