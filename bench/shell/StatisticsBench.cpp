// How long opening each statistic of the shipped plug-ins takes for the
// largest mandator, from the click in the Mandator window's list to the
// Statistics window shown with its rows, beside the time of the statistic's
// query alone (the window's SQL read to the last row on a connection of its
// own) and the plug-in's answer alone (the click without a window: creating
// the view, for Foldmere also reading the disk). The drill-downs of the
// yearly and monthly sums are timed from their last row. Not a test: nothing
// here asserts a time.
//
//   bench_statistics --db FILE [--repeat N]
//
// FILE (the large book written by bench_views) is copied into a throw-away
// home folder first, so it is never changed. The comparison's base-folder
// question is answered with an empty folder.
#include <cstdio>
#include <functional>
#include <vector>

#include <QDir>
#include <QElapsedTimer>
#include <QMdiSubWindow>

#include "app/MainForm.h"
#include "app/Watermark.h"
#include "bench/support/BenchSupport.h"
#include "db/ConnHelper.h"
#include "plugins/host/KestrumPluginClient.h"
#include "plugins/host/PluginFiles.h"
#include "plugins/host/StatisticsForm.h"
#include "plugins/host/StatisticsQuery.h"
#include "plugins/share/KestrumPluginShare.h"
#include "windows/GridPanel.h"
#include "windows/core/DataSet.h"

using namespace kestrum;
using namespace kestrum::bench;

namespace {

TStatisticsForm* activeStatistics(MainForm& main)
{
    QMdiSubWindow* frame = main.mdiArea()->activeSubWindow();
    return frame ? qobject_cast<TStatisticsForm*>(frame->widget()) : nullptr;
}

struct Timing {
    QString name;
    int rows = 0;
    std::vector<double> window, answer, query;          // wall
    std::vector<double> windowCpu, answerCpu, queryCpu; // this thread's CPU
};

} // namespace

int main(int argc, char* argv[])
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each statistic's line as soon as it is measured
    BenchProgram program(argc, argv, "bench_statistics", 3);
    // The plug-ins as the program finds them: beside the kestrum2 executable.
    ScopedPluginFolder plugins(QStringLiteral(KESTRUM_PROGRAM_DIR));
    const QString emptyBase = program.home() + QStringLiteral("/base");
    QDir().mkpath(emptyBase);
    InputAnswerer answerer(emptyBase, 10);
    return program.run([&](MainForm& main) {
        Connection& db = main.connection();
        ExecSql(db, QStringLiteral("update CONFIG set VALUE = '' where NAME in ('PASSWORD_HASHED', 'CURRENCY_LAYER_API_KEY');"));

        const QUuid mandator = QUuid::fromString(largestMandator(db));
        TKestrumPluginClient::InitAllPlugins(db);
        const auto list = GetTable(db, QStringLiteral("select ID, PLUGIN, NAME from STATISTICS order by PLUGIN, NO"));
        std::printf("book: %s\nmandator: %s\nstatistics: %d, %d runs each\n", qPrintable(program.book()),
                    qPrintable(GuidToSql(mandator)), int(list->rowCount()), program.repeat());

        Connection alone;
        alone.open(main.connectionString());
        // One statistic: the window (a click answered and shown), then the
        // plug-in's answer alone, then the window's query alone, in turns.
        const auto measure = [&](Timing& timing, const std::function<void()>& click,
                                 const std::function<TKestrumPluginClickResponse()>& answer) {
            for (int i = 0; i < program.repeat(); ++i) {
                QElapsedTimer clock;
                clock.start();
                double cpu = threadCpuMs();
                click();
                TStatisticsForm* window = activeStatistics(main);
                if (!window) {
                    std::fprintf(stderr, "%s: no Statistics window opened\n", qPrintable(timing.name));
                    return;
                }
                GridPanel* panel = &window->panel(QStringLiteral("Query"));
                waitUntilShown(*panel, clock, 120000);
                timing.window.push_back(msSince(clock));
                timing.windowCpu.push_back(threadCpuMs() - cpu);
                const QString sql = panel->dataSet()->sql();
                timing.rows = panel->dataSet()->rowCount();
                closeDataWindow(*window);

                clock.restart();
                cpu = threadCpuMs();
                answer();
                timing.answer.push_back(msSince(clock));
                timing.answerCpu.push_back(threadCpuMs() - cpu);

                clock.restart();
                cpu = threadCpuMs();
                const auto table = GetTable(alone, sql);
                timing.query.push_back(msSince(clock));
                timing.queryCpu.push_back(threadCpuMs() - cpu);
                if (int(table->rowCount()) != timing.rows)
                    std::fprintf(stderr, "%s: row counts differ: window %d, query %d\n", qPrintable(timing.name),
                                 timing.rows, int(table->rowCount()));
            }
        };

        const auto print = [](const Timing& t) {
            std::printf("%-52s %6d %8.0f /%6.0f %8.0f /%6.0f %8.0f /%6.0f\n", qPrintable(t.name.left(52)), t.rows,
                        median(t.window), median(t.windowCpu), median(t.answer), median(t.answerCpu), median(t.query),
                        median(t.queryCpu));
        };
        std::printf("%-52s %6s %15s %15s %15s\n", "statistic", "rows", "window ms", "answer ms", "query ms");
        std::printf("%-52s %6s %15s %15s %15s\n", "", "", "wall /   CPU", "wall /   CPU", "wall /   CPU");
        for (int s = 0; s < list->rowCount(); ++s) {
            const QUuid statistic = QUuid::fromString(list->value(s, 0).toString());
            Timing timing;
            timing.name = list->value(s, 1).toString() + QStringLiteral(": ") + list->value(s, 2).toString();
            const auto answer = [&] { return TKestrumPluginClient::ClickEvent(db, mandator, statistic, OpenStatisticItemGuid); };
            measure(timing, [&] { HandleClickResponse(db, mandator, answer()); }, answer);
            print(timing);

            // The drill-down of the sums' last row (the latest period).
            const TKestrumPluginClickResponse open = answer();
            if (!open.SqlInitialOrder.startsWith(QStringLiteral("YEAR")) && !open.SqlInitialOrder.startsWith(QStringLiteral("MONTH")))
                continue;
            const auto rows = GetTable(db, StatisticsSelect(open.SqlTable) + StatisticsWhere(open.SqlAdditionalFilter) +
                                               StatisticsOrderClause(open.SqlInitialOrder, QString(), QString()));
            if (rows->rowCount() == 0)
                continue;
            const QUuid last = QUuid::fromString(rows->value(rows->rowCount() - 1, QStringLiteral("__ID")).toString());
            Timing drill;
            drill.name = QStringLiteral("  drill-down of its last row");
            const auto drillAnswer = [&] { return TKestrumPluginClient::ClickEvent(db, mandator, statistic, last); };
            measure(drill, [&] { HandleClickResponse(db, mandator, drillAnswer()); }, drillAnswer);
            print(drill);
        }

        std::printf("(medians; wall clock / this thread's CPU time; window: click to the Statistics window shown with its rows; answer: the plug-in's click "
                    "alone; query: the window's SQL alone on a connection of its own)\n");
    });
}
