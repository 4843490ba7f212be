#pragma once

#include <QList>
#include <QString>
#include <QUuid>

class QWidget;

namespace kestrum {

class ChangeNotifier;
class DataWindow;

// The navigation service of the main window, as the data windows see it.
// The main window implements it; tests use a small fake.
class WindowHost {
public:
    virtual ~WindowHost() = default;

    // Opens or activates the record window of a row of "MANDATOR", "ARTIST" or
    // "COMMISSION"; nullptr when the row does not exist or the table is another.
    virtual DataWindow* OpenDbObject(const QString& tableName, const QUuid& id) = 0;
    virtual DataWindow* FindForm(const QUuid& id, const QString& additionalInfo) = 0;
    virtual void RestoreMdiChild(QWidget* window) = 0;
    virtual DataWindow* OpenDatabaseForm() = 0;
    virtual void ShowHelpWindow(const QString& fileName) = 0;

    // The open data windows in the order of the MDI children (first to last).
    virtual QList<DataWindow*> dataWindows() const = 0;
    // The main window's connection string; every data window opens its own connection with it.
    virtual QString connectionString() const = 0;
    // Where windows tell each other that they wrote rows.
    virtual ChangeNotifier& changeNotifier() = 0;
};

} // namespace kestrum
