// How long opening the Artist/Client window of the busiest artist (the most
// commissions) takes until its Commissions tab is on screen, beside the time
// of that tab's query alone (the same SQL text read to the last row on a
// connection of its own), so the window's own cost shows as the difference.
// Not a test: nothing here asserts a time.
//
//   bench_artist_window --db FILE [--repeat N]
//
// FILE (the large book written by bench_views) is copied into a throw-away
// home folder first, so it is never changed.
#include <algorithm>
#include <cstdio>
#include <vector>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>

#include "app/KestrumApplication.h"
#include "app/MainForm.h"
#include "app/WindowFactory.h"
#include "db/ConnHelper.h"
#include "windows/DataGrid.h"
#include "windows/ArtistForm.h"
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

double msSince(const QElapsedTimer& clock)
{
    return double(clock.nsecsElapsed()) / 1.0e6;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    KestrumApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString source = option(args, QStringLiteral("--db"));
    const int repeat = std::max(1, option(args, QStringLiteral("--repeat"), QStringLiteral("5")).toInt());
    if (source.isEmpty()) {
        std::fprintf(stderr, "usage: bench_artist_window --db FILE [--repeat N]\n");
        return 2;
    }
    const QString data = home.path() + QStringLiteral("/KESTRUM2/Data");
    QDir().mkpath(data);
    if (!QFile::copy(source, data + QStringLiteral("/kestrum2.db"))) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(source));
        return 1;
    }

    MainForm::setAutoStart(false);
    MainForm main;
    main.resize(1280, 800);
    main.show();
    if (!QTest::qWaitForWindowExposed(&main)) {
        std::fprintf(stderr, "the main window was never shown\n");
        return 1;
    }
    main.Timer1Timer();
    QCoreApplication::processEvents();

    const QString artist = GetScalar(main.connection(), QStringLiteral(
        "select ARTIST_ID from COMMISSION where ARTIST_ID is not null group by ARTIST_ID "
        "order by count(*) desc, ARTIST_ID limit 1")).toString();
    if (artist.isEmpty()) {
        std::fprintf(stderr, "the book has no commissions with an artist\n");
        return 1;
    }
    std::printf("book: %s\nartist: %s\n", qPrintable(source), qPrintable(artist));

    // The same window, with a note of when its start tab's rows were read: what
    // follows (formats, widths, painting) is the window's own cost, free of
    // the noise of two separate query runs.
    QElapsedTimer clock;
    double rowsReadMs = 0.0;
    registerRecordWindow(QStringLiteral("ARTIST"), [&](WindowHost& host, const QUuid& id) -> DataWindow* {
        auto* window = new TArtistForm(host);
        window->ArtistId = id;
        for (GridPanel* panel : window->panels())
            QObject::connect(panel->dataSet(), &DataSet::aboutToReset, panel,
                             [&] { rowsReadMs = msSince(clock); });
        return window;
    });

    // The window's runs and the query's runs take turns, so both meet the
    // same machine load and the same page cache.
    Connection alone;
    alone.open(main.connectionString());
    std::vector<double> opens, afterRead, queries, dataSets;
    QString firstTab;
    int rows = 0;
    for (int i = 0; i < repeat; ++i) {
        clock.start();
        auto* window = qobject_cast<TArtistForm*>(main.OpenDbObject(QStringLiteral("ARTIST"),
                                                                  QUuid::fromString(artist)));
        if (!window) {
            std::fprintf(stderr, "no Artist/Client window opened\n");
            return 1;
        }
        // Shown means painted once with its start grid enabled again.
        GridPanel* panel = window->activePanel();
        while (!panel->grid()->isEnabled() && clock.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        panel->grid()->viewport()->repaint();
        opens.push_back(msSince(clock));
        afterRead.push_back(opens.back() - rowsReadMs);
        firstTab = panel->decl().caption;
        const QString sql = panel->dataSet()->sql();
        rows = panel->dataSet()->rowCount();
        qobject_cast<QMdiSubWindow*>(window->parentWidget())->close();
        QCoreApplication::processEvents();
        QTest::qWait(20);

        // The same SQL on a connection of its own: every row read into a table,
        clock.restart();
        const auto table = GetTable(alone, sql);
        queries.push_back(msSince(clock));
        // and into a data set without any widget.
        clock.restart();
        DataSet set(alone, QStringLiteral("ttAlone"));
        set.setSql(sql);
        set.open();
        dataSets.push_back(msSince(clock));
        if (int(table->rowCount()) != rows || set.rowCount() != rows)
            std::fprintf(stderr, "row counts differ: window %d, table %d, data set %d\n", rows,
                         int(table->rowCount()), set.rowCount());
    }

    const auto line = [&](const char* what, const std::vector<double>& ms) {
        std::printf("%-46s median %8.1f ms, max %8.1f ms\n", what, median(ms), *std::max_element(ms.begin(), ms.end()));
    };
    std::printf("first tab: %s, %d rows, %d runs\n", qPrintable(firstTab), rows, repeat);
    line("open Artist/Client window to first tab shown:", opens);
    line("  of which after its rows were read:", afterRead);
    line("that tab's query alone (GetTable):", queries);
    line("that tab's query alone (DataSet, no widget):", dataSets);
    std::printf("window's own cost over the data set (difference of medians): %.1f ms\n",
                median(opens) - median(dataSets));
    main.setExitBackup([](MainForm&) {});
    return 0;
}
