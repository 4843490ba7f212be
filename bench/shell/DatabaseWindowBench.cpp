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
#include <algorithm>
#include <cstdio>
#include <vector>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/KestrumApplication.h"
#include "app/MainForm.h"
#include "platform/PlatformProbes.h"
#include "windows/DatabaseForm.h"
#include "windows/core/DataSet.h"

using namespace kestrum;

namespace {

QString option(const QStringList& args, const QString& name, const QString& fallback = {})
{
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : fallback;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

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
    const double ms = double(clock.nsecsElapsed()) / 1.0e6;
    QObject::disconnect(connection);
    return reloaded ? ms : -1.0;
}

} // namespace

int main(int argc, char* argv[])
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    KestrumApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString source = option(args, QStringLiteral("--db"));
    const int repeat = option(args, QStringLiteral("--repeat"), QStringLiteral("5")).toInt();

    const QString data = home.path() + QStringLiteral("/KESTRUM2/Data");
    QDir().mkpath(data);
    if (!source.isEmpty() && !QFile::copy(source, data + QStringLiteral("/kestrum2.db"))) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(source));
        return 1;
    }

    // The start-up must not stop at the offer to install xdg-utils.
    HeadlessPlatformProbes probes;
    ScopedPlatformProbes probesScope(probes);
    MainForm::setAutoStart(false);
    MainForm main;
    main.resize(1280, 800);
    main.show();
    if (!QTest::qWaitForWindowExposed(&main)) {
        std::fprintf(stderr, "the main window was never shown\n");
        return 1;
    }

    QElapsedTimer clock;
    clock.start();
    main.Timer1Timer();
    QCoreApplication::processEvents(); // the window painted once
    const double openMs = double(clock.nsecsElapsed()) / 1.0e6;
    auto* window = main.databaseForm();
    if (!window) {
        std::fprintf(stderr, "no Database window opened\n");
        return 1;
    }
    std::printf("book: %s\n", source.isEmpty() ? "new database" : qPrintable(source));
    std::printf("start-up step to Database window: %.1f ms (%.1f ms from main(), copying the book included)\n",
                openMs, double(sinceMain.nsecsElapsed()) / 1.0e6);
    for (const char* name : {"Mandator", "TextBackup", "Config"})
        std::printf("  %-10s rows: %d\n", name, window->panel(QString::fromLatin1(name)).dataSet()->rowCount());

    std::printf("Mandators search (search delay %d ms), last keystroke to reloaded grid:\n",
                window->searchTimer()->interval());
    window->activatePage(QStringLiteral("Mandator"));
    for (const char* text : {"a", "^Mand", "1$", "zzz", "\"Mandator 0\""}) {
        std::vector<double> runs;
        for (int i = 0; i < repeat; ++i)
            runs.push_back(timeSearch(*window, QString::fromLatin1(text)));
        std::printf("  %-14s median %.1f ms, max %.1f ms, rows %d\n", text, median(runs),
                    *std::max_element(runs.begin(), runs.end()),
                    window->panel(QStringLiteral("Mandator")).dataSet()->rowCount());
    }
    main.setExitBackup([](MainForm&) {});
    return 0;
}
