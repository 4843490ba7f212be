#pragma once

#include <QObject>
#include <QString>

namespace kestrum {

// The one channel through which a data window hears that another window
// saved or deleted rows: a payment entered in an artist's window changes the
// totals a mandator's window shows. Each window marks the grids that may show
// such rows stale and reads them anew when the user returns to it. The main
// window owns the notifier (WindowHost::changeNotifier).
class ChangeNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // source wrote rows of table (the base table, e.g. "PAYMENT").
    void notifyChanged(QObject* source, const QString& table) { emit changed(source, table); }

signals:
    void changed(QObject* source, const QString& table);
};

} // namespace kestrum
