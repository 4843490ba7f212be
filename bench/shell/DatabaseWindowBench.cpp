// How long the program takes from its start-up step to a Database window on
// screen, and how long a search typed into the Mandators grid takes to answer
// (from the last keystroke to the reloaded grid, the search delay included).
// Not a test: the figures are for people, nothing here asserts a time.
//
//   bench_shell [--db FILE] [--repeat N]
//
// FILE (for example the large book written by bench_views) is copied into a
// throw-away home folder first, so it is never changed. Without it the
// program starts on a new database.
#include <cstdio>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "app/MainForm.h"
#include "bench/support/BenchSupport.h"
#include "common/Errors.h"
#include "platform/PlatformProbes.h"
#include "windows/DatabaseForm.h"
#include "windows/GridPanel.h"
#include "windows/core/DataSet.h"

using namespace kestrum;
using namespace kestrum::bench;

namespace {

// Milliseconds from the last typed character until the grid was reloaded.
double timeSearch(DatabaseForm& window, const QString& text)
{
    GridPanel& page = window.panel(QStringLiteral("Mandator"));
    QLineEdit* search = window.searchEdit();
    search->clear();
    QTest::qWait(window.searchTimer()->interval() + 50); // let the clearing search run first
    bool reloaded = false;
    QElapsedTimer clock;
    const auto connection = QObject::connect(page.dataSet(), &DataSet::reset, [&] { reloaded = true; });
    QTest::keyClicks(search, text);
    clock.start();
    while (!reloaded && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const double ms = msSince(clock);
    QObject::disconnect(connection);
    return reloaded ? ms : -1.0;
}

} // namespace

int main(int argc, char* argv[])
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    BenchProgram program(argc, argv, "bench_shell", 5, BenchProgram::Book::Optional);
    // The start-up must not stop at the offer to install xdg-utils.
    HeadlessPlatformProbes probes;
    ScopedPlatformProbes probesScope(probes);
    return program.run(
        [&](MainForm& main) {
            QElapsedTimer clock;
            clock.start();
            main.Timer1Timer();
            QCoreApplication::processEvents(); // the window painted once
            const double openMs = msSince(clock);
            auto* window = main.databaseForm();
            if (!window)
                throw Error(QStringLiteral("no Database window opened"));
            const QString& source = program.book();
            std::printf("book: %s\n", source.isEmpty() ? "new database" : qPrintable(source));
            std::printf("start-up step to Database window: %.1f ms (%.1f ms from main(), copying the book included)\n",
                        openMs, msSince(sinceMain));
            for (const char* name : {"Mandator", "TextBackup", "Config"})
                std::printf("  %-10s rows: %d\n", name, window->panel(QString::fromLatin1(name)).dataSet()->rowCount());

            std::printf("Mandators search (search delay %d ms), last keystroke to reloaded grid:\n",
                        window->searchTimer()->interval());
            window->activatePage(QStringLiteral("Mandator"));
            for (const char* text : {"a", "^Mand", "1$", "zzz", "\"Mandator 0\""}) {
                std::vector<double> runs;
                for (int i = 0; i < program.repeat(); ++i)
                    runs.push_back(timeSearch(*window, QString::fromLatin1(text)));
                std::printf("  %-14s median %.1f ms, max %.1f ms, rows %d\n", text, median(runs), maximum(runs),
                            window->panel(QStringLiteral("Mandator")).dataSet()->rowCount());
            }
        },
        BenchProgram::StartUp::ByHand);
}
