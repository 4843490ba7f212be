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
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QInputDialog>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/KestrumApplication.h"
#include "app/MainForm.h"
#include "app/Watermark.h"
#include "db/ConnHelper.h"
#include "plugins/host/KestrumPluginClient.h"
#include "plugins/host/PluginFiles.h"
#include "plugins/host/StatisticsForm.h"
#include "plugins/host/StatisticsQuery.h"
#include "plugins/share/KestrumPluginShare.h"
#include "windows/DataGrid.h"
#include "windows/GridPanel.h"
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

// CPU time of this thread (the plug-ins and the window's query run on it):
// the machine is shared, and waiting for a core would otherwise count as work.
double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1.0e6;
}

TStatisticsForm* activeStatistics(MainForm& main)
{
    QMdiSubWindow* frame = main.mdiArea()->activeSubWindow();
    return frame ? qobject_cast<TStatisticsForm*>(frame->widget()) : nullptr;
}

// Waits until the window's grid is enabled again (its rows read and shown) and paints it once.
GridPanel* waitShown(TStatisticsForm* window, const QElapsedTimer& clock)
{
    GridPanel* panel = &window->panel(QStringLiteral("Query"));
    while (!panel->grid()->isEnabled() && clock.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    panel->grid()->viewport()->repaint();
    return panel;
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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    KestrumApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString source = option(args, QStringLiteral("--db"));
    const int repeat = std::max(1, option(args, QStringLiteral("--repeat"), QStringLiteral("3")).toInt());
    if (source.isEmpty()) {
        std::fprintf(stderr, "usage: bench_statistics --db FILE [--repeat N]\n");
        return 2;
    }
    const QString data = home.path() + QStringLiteral("/KESTRUM2/Data");
    QDir().mkpath(data);
    if (!QFile::copy(source, data + QStringLiteral("/kestrum2.db"))) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(source));
        return 1;
    }
    // The plug-ins as the program finds them: beside the kestrum2 executable.
    ScopedPluginFolder plugins(QStringLiteral(KESTRUM_PROGRAM_DIR));
    const QString emptyBase = home.path() + QStringLiteral("/base");
    QDir().mkpath(emptyBase);
    QTimer answerer;
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) {
            dialog->setTextValue(emptyBase);
            dialog->accept();
        }
    });
    answerer.start(10);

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
    Connection& db = main.connection();
    ExecSql(db, QStringLiteral("update CONFIG set VALUE = '' where NAME in ('PASSWORD_HASHED', 'CURRENCY_LAYER_API_KEY');"));

    const QUuid mandator = QUuid::fromString(GetScalar(db, QStringLiteral(
        "select MANDATOR_ID from ARTIST group by MANDATOR_ID order by count(*) desc, MANDATOR_ID limit 1")).toString());
    if (mandator.isNull()) {
        std::fprintf(stderr, "the book has no artists\n");
        return 1;
    }
    TKestrumPluginClient::InitAllPlugins(db);
    const auto list = GetTable(db, QStringLiteral("select ID, PLUGIN, NAME from STATISTICS order by PLUGIN, NO"));
    std::printf("book: %s\nmandator: %s\nstatistics: %d, %d runs each\n", qPrintable(source),
                qPrintable(GuidToSql(mandator)), int(list->rowCount()), repeat);

    Connection alone;
    alone.open(main.connectionString());
    // One statistic: the window (a click answered and shown), then the
    // plug-in's answer alone, then the window's query alone, in turns.
    const auto measure = [&](Timing& timing, const std::function<void()>& click,
                             const std::function<TKestrumPluginClickResponse()>& answer) {
        for (int i = 0; i < repeat; ++i) {
            QElapsedTimer clock;
            clock.start();
            double cpu = cpuMs();
            click();
            TStatisticsForm* window = activeStatistics(main);
            if (!window) {
                std::fprintf(stderr, "%s: no Statistics window opened\n", qPrintable(timing.name));
                return;
            }
            GridPanel* panel = waitShown(window, clock);
            timing.window.push_back(msSince(clock));
            timing.windowCpu.push_back(cpuMs() - cpu);
            const QString sql = panel->dataSet()->sql();
            timing.rows = panel->dataSet()->rowCount();
            qobject_cast<QMdiSubWindow*>(window->parentWidget())->close();
            QCoreApplication::processEvents();
            QTest::qWait(20);

            clock.restart();
            cpu = cpuMs();
            answer();
            timing.answer.push_back(msSince(clock));
            timing.answerCpu.push_back(cpuMs() - cpu);

            clock.restart();
            cpu = cpuMs();
            const auto table = GetTable(alone, sql);
            timing.query.push_back(msSince(clock));
            timing.queryCpu.push_back(cpuMs() - cpu);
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
    main.setExitBackup([](MainForm&) {});
    return 0;
}
