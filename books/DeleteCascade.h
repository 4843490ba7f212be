#pragma once

#include <QList>
#include <QString>

#include "books/RecordKind.h"

namespace kestrum {

class Connection;

// An open record window that would show deleted data: its kind and the ID of
// the record it is known by, as the database stores it.
struct WindowToClose {
    WindowKind window;
    QString id;
    bool operator==(const WindowToClose&) const = default;
};

// The windows a delete of the record `id` of `kind` closes. The database's
// cascading keys remove the dependent rows; this lists the windows that show
// any of them. Read before the delete, since afterwards the rows are gone:
// - a mandator: its Mandator window, the windows of its artists and clients
//   and of their commissions, and its Statistics window;
// - an artist or client: its window and those of its commissions;
// - a commission: its window;
// - any other kind: none.
QList<WindowToClose> WindowsClosedByDelete(Connection& connection, RecordKind kind, const QString& id);

} // namespace kestrum
