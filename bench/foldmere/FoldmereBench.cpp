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
#include <algorithm>
#include <cstdio>
#include <ctime>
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
#include "db/ConnHelper.h"
#include "plugins/foldmere/FoldmereNames.h"
#include "plugins/host/KestrumPluginClient.h"
#include "plugins/host/PluginFiles.h"
#include "plugins/host/StatisticsForm.h"
#include "windows/Dialogs.h"
#include "windows/DataGrid.h"
#include "windows/GridPanel.h"
#include "windows/core/DataSet.h"

using namespace kestrum;
using namespace kestrum::foldmere;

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

// CPU time of this process: on a machine shared with other work the wall
// time says more about the neighbours than about the statistic.
double cpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1.0e3 + double(now.tv_nsec) / 1.0e6;
}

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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    KestrumApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString source = option(args, QStringLiteral("--db"));
    const int repeat = std::max(1, option(args, QStringLiteral("--repeat"), QStringLiteral("3")).toInt());
    if (source.isEmpty()) {
        std::fprintf(stderr, "usage: bench_foldmere --db FILE [--repeat N]\n");
        return 2;
    }
    const QString data = home.path() + QStringLiteral("/KESTRUM2/Data");
    QDir().mkpath(data);
    if (!QFile::copy(source, data + QStringLiteral("/kestrum2.db"))) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(source));
        return 1;
    }
    ScopedPluginFolder plugins(QStringLiteral(KESTRUM_PROGRAM_DIR));
    PrintingDialogs dialogs;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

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

    const QString mandator = GetScalar(main.connection(), QStringLiteral(
        "select MANDATOR_ID from ARTIST group by MANDATOR_ID order by count(*) desc, MANDATOR_ID limit 1")).toString();
    if (mandator.isEmpty()) {
        std::fprintf(stderr, "the book has no artists\n");
        return 1;
    }
    const QString base = home.path() + QStringLiteral("/art");
    QElapsedTimer clock;
    clock.start();
    const int commissions = prepareFolders(main.connection(), mandator, base);
    std::printf("book: %s\nmandator: %s, %d commissions; folders made in %.0f ms\n", qPrintable(source),
                qPrintable(mandator), commissions, msSince(clock));

    // The base-folder question, answered at once with the base folder.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) {
            dialog->setTextValue(base);
            dialog->accept();
        }
    });
    answer.start(1);

    Connection alone;
    alone.open(main.connectionString());
    const QUuid mandatorId = QUuid::fromString(mandator);
    for (const StatisticDef* statistic : {&NoFolderStatistic(), &NotExistingStatistic(), &CompareStatistic()}) {
        std::vector<double> calls, opens, queries, callsCpu, opensCpu, queriesCpu;
        int rows = 0;
        for (int i = 0; i < repeat; ++i) {
            // The plug-in's call, then the window the host opens for its answer,
            // until its grid is enabled and painted.
            clock.restart();
            const double cpuStart = cpuMs();
            const TKestrumPluginClickResponse response =
                TKestrumPluginClient::ClickEvent(main.connection(), mandatorId, statistic->id, OpenStatisticItemGuid);
            calls.push_back(msSince(clock));
            callsCpu.push_back(cpuMs() - cpuStart);
            HandleClickResponse(main.connection(), mandatorId, response);
            TStatisticsForm* window = nullptr;
            for (DataWindow* shown : main.dataWindows())
                if (auto* candidate = qobject_cast<TStatisticsForm*>(shown))
                    window = candidate;
            if (!window) {
                std::fprintf(stderr, "no Statistics window opened for %s\n", qPrintable(statistic->name));
                return 1;
            }
            GridPanel* panel = window->activePanel();
            while (!panel->grid()->isEnabled() && clock.elapsed() < 120000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            panel->grid()->viewport()->repaint();
            opens.push_back(msSince(clock));
            opensCpu.push_back(cpuMs() - cpuStart);
            rows = panel->dataSet()->rowCount();
            const QString sql = window->BuildStatisticsQuery(QString());
            qobject_cast<QMdiSubWindow*>(window->parentWidget())->close();
            QCoreApplication::processEvents();
            QTest::qWait(20);

            // The window's query alone, every row read.
            clock.restart();
            const double queryCpu = cpuMs();
            const auto table = GetTable(alone, sql);
            queries.push_back(msSince(clock));
            queriesCpu.push_back(cpuMs() - queryCpu);
            if (table->rowCount() != rows)
                std::fprintf(stderr, "row counts differ: window %d, query %d\n", rows, table->rowCount());
        }
        std::printf("%s: %d rows, %d runs\n", qPrintable(statistic->name), rows, repeat);
        const auto line = [](const char* what, const std::vector<double>& wall, const std::vector<double>& cpu) {
            std::printf("  %-38s median %9.1f ms wall, %9.1f ms CPU\n", what, median(wall), median(cpu));
        };
        line("plug-in call (ClickEvent):", calls, callsCpu);
        line("end to end, window shown:", opens, opensCpu);
        line("the window's query alone (GetTable):", queries, queriesCpu);
    }
    main.setExitBackup([](MainForm&) {});
    return 0;
}
