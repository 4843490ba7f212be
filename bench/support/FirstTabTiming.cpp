#include "bench/support/FirstTabTiming.h"

#include <cstdio>
#include <vector>

#include "app/MainForm.h"
#include "app/WindowFactory.h"
#include "bench/support/BenchSupport.h"
#include "common/Errors.h"
#include "db/ConnHelper.h"
#include "windows/DataWindow.h"
#include "windows/GridPanel.h"
#include "windows/core/DataSet.h"

namespace kestrum::bench {

void timeFirstTab(MainForm& main, const QString& table, const QUuid& id, const QString& windowName, int repeat)
{
    // The program's own window, with a note of when its start tab's rows were
    // read: what follows (formats, widths, painting) is the window's own
    // cost, free of the noise of two separate query runs.
    const RecordWindowFactory* builtIn = recordWindowFactory(table);
    if (!builtIn)
        throw Error(RecordWindowMissingText(table));
    const RecordWindowFactory make = *builtIn;
    QElapsedTimer clock;
    double rowsReadMs = 0.0;
    registerRecordWindow(table, [&](WindowHost& host, const QUuid& recordId) -> DataWindow* {
        DataWindow* window = make(host, recordId);
        for (GridPanel* panel : window->panels())
            QObject::connect(panel->dataSet(), &DataSet::aboutToReset, panel,
                             [&] { rowsReadMs = msSince(clock); });
        return window;
    });
    struct Restore {
        const QString& table;
        const RecordWindowFactory& make;
        ~Restore() { registerRecordWindow(table, make); }
    } restore{table, make};

    // The window's runs and the query's runs take turns, so both meet the
    // same machine load and the same page cache.
    Connection alone;
    alone.open(main.connectionString());
    std::vector<double> opens, afterRead, queries, dataSets;
    QString firstTab;
    int rows = 0;
    for (int i = 0; i < repeat; ++i) {
        clock.start();
        DataWindow* window = main.OpenDbObject(table, id);
        if (!window)
            throw Error(QStringLiteral("no %1 window opened").arg(windowName));
        // Shown means painted once with its start grid enabled again.
        GridPanel* panel = window->activePanel();
        waitUntilShown(*panel, clock, 60000);
        opens.push_back(msSince(clock));
        afterRead.push_back(opens.back() - rowsReadMs);
        firstTab = panel->decl().caption;
        const QString sql = panel->dataSet()->sql();
        rows = panel->dataSet()->rowCount();
        closeDataWindow(*window);

        // The same SQL on a connection of its own: every row read into a table,
        clock.restart();
        const auto rowsRead = GetTable(alone, sql);
        queries.push_back(msSince(clock));
        // and into a data set without any widget.
        clock.restart();
        DataSet set(alone, QStringLiteral("ttAlone"));
        set.setSql(sql);
        set.open();
        dataSets.push_back(msSince(clock));
        if (int(rowsRead->rowCount()) != rows || set.rowCount() != rows)
            std::fprintf(stderr, "row counts differ: window %d, table %d, data set %d\n", rows,
                         int(rowsRead->rowCount()), set.rowCount());
    }

    std::printf("first tab: %s, %d rows, %d runs\n", qPrintable(firstTab), rows, repeat);
    printMedianAndMax(QStringLiteral("open %1 window to first tab shown:").arg(windowName), opens, 46);
    printMedianAndMax(QStringLiteral("  of which after its rows were read:"), afterRead, 46);
    printMedianAndMax(QStringLiteral("that tab's query alone (GetTable):"), queries, 46);
    printMedianAndMax(QStringLiteral("that tab's query alone (DataSet, no widget):"), dataSets, 46);
    std::printf("window's own cost over the data set (difference of medians): %.1f ms\n",
                median(opens) - median(dataSets));
}

} // namespace kestrum::bench
