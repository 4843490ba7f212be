// The set-up and the figures every window bench shares, so that a bench's
// own file holds only what it measures. Not a test: nothing asserts a time.
#pragma once

#include <functional>
#include <vector>

#include <QElapsedTimer>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>

#include "app/KestrumApplication.h"

class QWidget;

namespace kestrum {

class Connection;
class GridPanel;
class MainForm;

namespace bench {

// The program in a throw-away home folder, offscreen unless QT_QPA_PLATFORM
// says otherwise, with `--db FILE [--repeat N]` read. FILE is copied to where
// the program looks for its database, so the book itself never changes.
class BenchProgram {
public:
    enum class Book { Required, Optional }; // without a book the program starts on a new database
    enum class StartUp { Run, ByHand };     // ByHand: the bench times the start-up step itself

    BenchProgram(int& argc, char** argv, const char* name, int defaultRepeat, Book book = Book::Required);
    BenchProgram(const BenchProgram&) = delete;
    BenchProgram& operator=(const BenchProgram&) = delete;

    const QString& book() const { return m_book; }
    int repeat() const { return m_repeat; }
    QString home() const { return m_home.dir.path(); }

    // Shows the main window at 1280x800, runs its start-up step (the
    // Database window) unless the bench does, then the bench, and skips the
    // exit backup of the throw-away book. Answers the exit code: 2 for a
    // command line without the book; 1 when the book cannot be copied, the
    // window is never shown or the bench throws an Error (its message is
    // printed); else 0.
    int run(const std::function<void(MainForm&)>& bench, StartUp startUp = StartUp::Run);

private:
    // Made before the application, which reads HOME and the platform.
    struct Home {
        Home();
        QTemporaryDir dir;
    } m_home;
    KestrumApplication m_app;
    QString m_book;
    int m_repeat = 1;
    int m_failed = 0;
};

// The ID of the mandator with the most artists, the one the benches open.
QString largestMandator(Connection& connection);

// Answers every input dialog that comes up with `text`, looking every `everyMs`.
class InputAnswerer {
public:
    InputAnswerer(const QString& text, int everyMs);

private:
    QTimer m_timer;
};

// Lets the event loop run until the panel's grid is enabled again (its rows
// read and shown), at most until `limitMs` after the clock's start, then
// paints it once.
void waitUntilShown(GridPanel& panel, const QElapsedTimer& clock, qint64 limitMs);
// Closes a data window's frame and lets the closing settle before the next run.
void closeDataWindow(QWidget& window);

double msSince(const QElapsedTimer& clock);
// CPU time of this thread: on a shared machine waiting for a core would
// otherwise count as work.
double threadCpuMs();
// CPU time of the whole process, its other threads included.
double processCpuMs();

double median(std::vector<double> values);
double maximum(const std::vector<double>& values);
// "WHAT  median X ms, max Y ms" with WHAT padded to `width`.
void printMedianAndMax(const QString& what, const std::vector<double>& ms, int width);

} // namespace bench
} // namespace kestrum
