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
#include "db/ConnHelper.h"
#include "windows/CommissionForm.h"
#include "windows/DataGrid.h"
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
        std::fprintf(stderr, "usage: bench_commission_window --db FILE [--repeat N]\n");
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

    const QString commission = GetScalar(main.connection(), QStringLiteral(
        "select COMMISSION_ID from COMMISSION_EVENT group by COMMISSION_ID order by count(*) desc, COMMISSION_ID "
        "limit 1")).toString();
    if (commission.isEmpty()) {
        std::fprintf(stderr, "the book has no events\n");
        return 1;
    }
    std::printf("book: %s\ncommission: %s\n", qPrintable(source), qPrintable(commission));

    Connection alone;
    alone.open(main.connectionString());
    std::vector<double> opens, queries, titles;
    int events = 0;
    int quotes = 0;
    for (int i = 0; i < repeat; ++i) {
        QElapsedTimer clock;
        clock.start();
        auto* window = qobject_cast<TCommissionForm*>(
            main.OpenDbObject(QStringLiteral("COMMISSION"), QUuid::fromString(commission)));
        if (!window) {
            std::fprintf(stderr, "no Commission window opened\n");
            return 1;
        }
        GridPanel& panel = window->panel(QStringLiteral("Events"));
        while (!panel.grid()->isEnabled() && clock.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        panel.grid()->viewport()->repaint();
        opens.push_back(msSince(clock));
        events = panel.dataSet()->rowCount();
        quotes = window->panel(QStringLiteral("Quotes")).dataSet()->rowCount();
        const QString sql = panel.dataSet()->sql();
        qobject_cast<QMdiSubWindow*>(window->parentWidget())->close();
        QCoreApplication::processEvents();
        QTest::qWait(20);

        clock.restart();
        const auto table = GetTable(alone, sql);
        queries.push_back(msSince(clock));
        // The commission's row for the title, read through its view.
        clock.restart();
        const auto title = GetTable(alone, QStringLiteral("select * from vw_COMMISSION where ID = ?"), {commission});
        titles.push_back(msSince(clock));
    }
    const auto line = [&](const char* what, const std::vector<double>& ms) {
        std::printf("%-44s median %8.1f ms, max %8.1f ms\n", what, median(ms), *std::max_element(ms.begin(), ms.end()));
    };
    std::printf("events: %d, quotes of the current event: %d, %d runs\n", events, quotes, repeat);
    line("open Commission window to events shown:", opens);
    line("the events' query alone (GetTable):", queries);
    line("the commission's row for the title alone:", titles);
    main.setExitBackup([](MainForm&) {});
    return 0;
}
