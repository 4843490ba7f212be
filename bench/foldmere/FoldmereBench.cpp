// How long opening each of Foldmere's statistics takes for the largest mandator
// of a book: the plug-in's call alone (view made, or table filled from the
// disk), and end to end until the Statistics window shows its rows, beside the
// window's query alone on a connection of its own. Not a test: nothing here
// asserts a time.
//
//   bench_foldmere --db FILE [--repeat N]
//
// FILE (the large book written by bench_views) is copied into a throw-away
// home folder first. The copy's commissions of that mandator get folders below
// a temporary base folder: one in twenty "abc", one in twenty none, the rest
// "c<n>", of which every second exists on disk, plus 500 folders on disk that
// no commission records.
#include <cstdio>
#include <vector>

#include <QDir>
#include <QElapsedTimer>

#include "app/MainForm.h"
#include "bench/support/BenchSupport.h"
#include "common/Errors.h"
#include "db/ConnHelper.h"
#include "plugins/foldmere/FoldmereNames.h"
#include "plugins/host/KestrumPluginClient.h"
#include "plugins/host/PluginFiles.h"
#include "plugins/host/StatisticsForm.h"
#include "windows/Dialogs.h"
#include "windows/GridPanel.h"
#include "windows/core/DataSet.h"

using namespace kestrum;
using namespace kestrum::bench;
using namespace kestrum::foldmere;

namespace {

// Messages go to the terminal instead of boxes nobody would click away.
class PrintingDialogs final : public Dialogs {
public:
    PrintingDialogs() { Dialogs::setInstance(this); }
    ~PrintingDialogs() override { Dialogs::setInstance(nullptr); }
    void error(QWidget*, const QString& text) override { print("error", text); }
    void warning(QWidget*, const QString& text) override { print("warning", text); }
    void information(QWidget*, const QString& text) override { print("information", text); }
    Answer question(QWidget*, const QString& text, bool) override
    {
        print("question (answered No)", text);
        return Answer::No;
    }
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString openFileName(QWidget*, const QString&, const QString&) override { return {}; }
    QString directory(QWidget*, const QString&) override { return {}; }
    QString inputText(QWidget*, const QString&, const QString&, bool, bool* ok) override
    {
        if (ok)
            *ok = false;
        return {};
    }
    void beep() override {}

private:
    static void print(const char* kind, const QString& text) { std::fprintf(stderr, "%s: %s\n", kind, qPrintable(text)); }
};

// Gives the mandator's commissions folders below `base` and makes half of them.
int prepareFolders(Connection& connection, const QString& mandator, const QString& base)
{
    const auto ids = GetTable(connection, QStringLiteral("select c.ID from COMMISSION c join ARTIST a on a.ID = c.ARTIST_ID "
                                                         "where a.MANDATOR_ID = ? order by c.ID"),
                              {mandator});
    Transaction transaction(connection);
    Statement update(connection, QStringLiteral("update COMMISSION set FOLDER = ? where ID = ?"));
    for (int n = 0; n < ids->rowCount(); ++n) {
        QVariant folder;
        if (n % 20 == 0)
            folder = QStringLiteral("abc");
        else if (n % 20 != 1)
            folder = base + QStringLiteral("/c%1").arg(n);
        if (n % 2 == 0 && folder.toString().startsWith(base))
            QDir().mkpath(folder.toString());
        update.reset();
        update.bindAll({folder, ids->value(n, 0)});
        update.step();
    }
    transaction.commit();
    for (int k = 0; k < 500; ++k)
        QDir().mkpath(base + QStringLiteral("/extra%1").arg(k));
    return ids->rowCount();
}

} // namespace

int main(int argc, char* argv[])
{
    BenchProgram program(argc, argv, "bench_foldmere", 3);
    ScopedPluginFolder plugins(QStringLiteral(KESTRUM_PROGRAM_DIR));
    PrintingDialogs dialogs;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    return program.run([&](MainForm& main) {
        const QString mandator = largestMandator(main.connection());
        const QString base = program.home() + QStringLiteral("/art");
        QElapsedTimer clock;
        clock.start();
        const int commissions = prepareFolders(main.connection(), mandator, base);
        std::printf("book: %s\nmandator: %s, %d commissions; folders made in %.0f ms\n", qPrintable(program.book()),
                    qPrintable(mandator), commissions, msSince(clock));

        // The base-folder question, answered at once with the base folder.
        InputAnswerer answerer(base, 1);

        Connection alone;
        alone.open(main.connectionString());
        const QUuid mandatorId = QUuid::fromString(mandator);
        for (const StatisticDef* statistic : {&NoFolderStatistic(), &NotExistingStatistic(), &CompareStatistic()}) {
            std::vector<double> calls, opens, queries, callsCpu, opensCpu, queriesCpu;
            int rows = 0;
            for (int i = 0; i < program.repeat(); ++i) {
                // The plug-in's call, then the window the host opens for its answer,
                // until its grid is enabled and painted.
                clock.restart();
                const double cpuStart = processCpuMs();
                const TKestrumPluginClickResponse response =
                    TKestrumPluginClient::ClickEvent(main.connection(), mandatorId, statistic->id, OpenStatisticItemGuid);
                calls.push_back(msSince(clock));
                callsCpu.push_back(processCpuMs() - cpuStart);
                HandleClickResponse(main.connection(), mandatorId, response);
                TStatisticsForm* window = nullptr;
                for (DataWindow* shown : main.dataWindows())
                    if (auto* candidate = qobject_cast<TStatisticsForm*>(shown))
                        window = candidate;
                if (!window)
                    throw Error(QStringLiteral("no Statistics window opened for %1").arg(statistic->name));
                GridPanel* panel = window->activePanel();
                waitUntilShown(*panel, clock, 120000);
                opens.push_back(msSince(clock));
                opensCpu.push_back(processCpuMs() - cpuStart);
                rows = panel->dataSet()->rowCount();
                const QString sql = window->BuildStatisticsQuery(QString());
                closeDataWindow(*window);

                // The window's query alone, every row read.
                clock.restart();
                const double queryCpu = processCpuMs();
                const auto table = GetTable(alone, sql);
                queries.push_back(msSince(clock));
                queriesCpu.push_back(processCpuMs() - queryCpu);
                if (table->rowCount() != rows)
                    std::fprintf(stderr, "row counts differ: window %d, query %d\n", rows, table->rowCount());
            }
            std::printf("%s: %d rows, %d runs\n", qPrintable(statistic->name), rows, program.repeat());
            const auto line = [](const char* what, const std::vector<double>& wall, const std::vector<double>& cpu) {
                std::printf("  %-38s median %9.1f ms wall, %9.1f ms CPU\n", what, median(wall), median(cpu));
            };
            line("plug-in call (ClickEvent):", calls, callsCpu);
            line("end to end, window shown:", opens, opensCpu);
            line("the window's query alone (GetTable):", queries, queriesCpu);
        }
    });
}
