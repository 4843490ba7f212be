#pragma once

#include <functional>

#include <QString>
#include <QUuid>

namespace kestrum {

class DataWindow;
class WindowHost;

// Record windows are created through the table they show, so the main
// window needs no knowledge of each class: a record window's file registers
// a factory that constructs the window and sets its record key. The main
// window connects, places and initialises it.
using RecordWindowFactory = std::function<DataWindow*(WindowHost& host, const QUuid& id)>;

// The factory for "MANDATOR", "ARTIST" or "COMMISSION" (exact case), or
// nullptr while no such window has been registered.
const RecordWindowFactory* recordWindowFactory(const QString& tableName);
void registerRecordWindow(const QString& tableName, RecordWindowFactory factory);

// Registers the record windows this build has; the main window calls it
// when it is created.
void registerBuiltInRecordWindows();

// What opening a record says while its kind has no window in this build.
QString RecordWindowMissingText(const QString& tableName);

// The record kinds FindForm looks through, in its order.
const QStringList& recordWindowKinds();

} // namespace kestrum
