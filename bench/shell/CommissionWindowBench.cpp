// How long opening the Commission window of the commission with the most
// events takes until its event grid is enabled and painted, with the sub-tab
// of the first quote event read, beside the events' query alone on a
// connection of its own and the commission's row that gives the title.
// Not a test: nothing here asserts a time.
//
//   bench_commission_window --db FILE [--repeat N]
//
// FILE (the large book written by bench_views) is copied into a throw-away
// home folder first, so it is never changed.
#include <cstdio>
#include <vector>

#include "app/MainForm.h"
#include "bench/support/BenchSupport.h"
#include "common/Errors.h"
#include "db/ConnHelper.h"
#include "windows/DataWindow.h"
#include "windows/GridPanel.h"
#include "windows/core/DataSet.h"

using namespace kestrum;
using namespace kestrum::bench;

int main(int argc, char* argv[])
{
    BenchProgram program(argc, argv, "bench_commission_window", 5);
    return program.run([&](MainForm& main) {
        const QString commission = GetScalar(main.connection(), QStringLiteral(
            "select COMMISSION_ID from COMMISSION_EVENT group by COMMISSION_ID order by count(*) desc, COMMISSION_ID "
            "limit 1")).toString();
        if (commission.isEmpty())
            throw Error(QStringLiteral("the book has no events"));
        std::printf("book: %s\ncommission: %s\n", qPrintable(program.book()), qPrintable(commission));

        Connection alone;
        alone.open(main.connectionString());
        std::vector<double> opens, queries, titles;
        int events = 0;
        int quotes = 0;
        for (int i = 0; i < program.repeat(); ++i) {
            QElapsedTimer clock;
            clock.start();
            DataWindow* window = main.OpenDbObject(QStringLiteral("COMMISSION"), QUuid::fromString(commission));
            if (!window)
                throw Error(QStringLiteral("no Commission window opened"));
            GridPanel& panel = window->panel(QStringLiteral("Events"));
            waitUntilShown(panel, clock, 60000);
            opens.push_back(msSince(clock));
            events = panel.dataSet()->rowCount();
            quotes = window->panel(QStringLiteral("Quotes")).dataSet()->rowCount();
            const QString sql = panel.dataSet()->sql();
            closeDataWindow(*window);

            clock.restart();
            const auto table = GetTable(alone, sql);
            queries.push_back(msSince(clock));
            // The commission's row for the title, read through its view.
            clock.restart();
            const auto title = GetTable(alone, QStringLiteral("select * from vw_COMMISSION where ID = ?"), {commission});
            titles.push_back(msSince(clock));
        }
        std::printf("events: %d, quotes of the current event: %d, %d runs\n", events, quotes, program.repeat());
        printMedianAndMax(QStringLiteral("open Commission window to events shown:"), opens, 44);
        printMedianAndMax(QStringLiteral("the events' query alone (GetTable):"), queries, 44);
        printMedianAndMax(QStringLiteral("the commission's row for the title alone:"), titles, 44);
    });
}
