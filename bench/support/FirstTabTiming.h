#pragma once

#include <QString>
#include <QUuid>

namespace kestrum {

class MainForm;

namespace bench {

// Opens the record's window (`table` is "MANDATOR" or "ARTIST") `repeat`
// times until its start tab is shown, in turns with that tab's SQL read
// alone on a connection of its own, and prints the medians: the window's
// own cost shows as the difference. `windowName` names the window in the
// figures ("Mandator").
void timeFirstTab(MainForm& main, const QString& table, const QUuid& id, const QString& windowName, int repeat);

} // namespace bench
} // namespace kestrum
