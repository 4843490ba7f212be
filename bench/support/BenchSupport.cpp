/*
 * Shared scaffolding for the bench programs. BenchProgram reads --db and --repeat, points HOME at
 * a throw-away folder and copies the book into its data folder; run() then shows a main window and
 * hands it to the bench. The helpers wait for a grid, close a window, answer input dialogs on a
 * timer, read wall and CPU clocks, and summarise runs by median and maximum. A failure in the
 * constructor is only stored, and run() returns it without starting anything.
 */
#include "bench/support/BenchSupport.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QMdiSubWindow>
#include <QTest>

#include "app/MainForm.h"
#include "common/Errors.h"
#include "db/ConnHelper.h"
#include "windows/DataGrid.h"
#include "windows/GridPanel.h"

namespace kestrum::bench {

namespace {

// The value is the argument after the first `name`; if `name` is missing or is the last argument,
// `fallback` is returned.
QString option(const QStringList& args, const QString& name, const QString& fallback = {})
{
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : fallback;
}

// Seconds and nanoseconds become milliseconds: 2 s and 500000 ns give 2000.5.
double cpuMs(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) * 1.0e3 + double(now.tv_nsec) / 1.0e6;
}

} // namespace

BenchProgram::Home::Home()
{
    // Offscreen is set only when the variable is empty, so a platform the caller chose stands.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("HOME", dir.path().toLocal8Bit());
}

BenchProgram::BenchProgram(int& argc, char** argv, const char* name, int defaultRepeat, Book book)
    : m_app(argc, argv)
{
    const QStringList args = m_app.arguments();
    m_book = option(args, QStringLiteral("--db"));
    // Zero, negative or non-numeric counts (toInt gives 0) all become 1.
    m_repeat = std::max(1, option(args, QStringLiteral("--repeat"), QString::number(defaultRepeat)).toInt());
    // Code 2 is kept for run() to return.
    if (m_book.isEmpty() && book == Book::Required) {
        std::fprintf(stderr, "usage: %s --db FILE [--repeat N]\n", name);
        m_failed = 2;
        return;
    }
    const QString data = home() + QStringLiteral("/KESTRUM2/Data");
    QDir().mkpath(data);
    // Code 1 is kept for run() to return.
    if (!m_book.isEmpty() && !QFile::copy(m_book, data + QStringLiteral("/kestrum2.db"))) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(m_book));
        m_failed = 1;
    }
}

int BenchProgram::run(const std::function<void(MainForm&)>& bench, StartUp startUp)
{
    if (m_failed)
        return m_failed;
    MainForm::setAutoStart(false);
    MainForm main;
    main.resize(1280, 800);
    main.show();
    if (!QTest::qWaitForWindowExposed(&main)) {
        std::fprintf(stderr, "the main window was never shown\n");
        return 1;
    }
    main.setExitBackup([](MainForm&) {});
    try {
        // With StartUp::ByHand the bench calls the start-up step itself, as bench_shell does to
        // time it.
        if (startUp == StartUp::Run) {
            main.Timer1Timer();
            QCoreApplication::processEvents();
        }
        bench(main);
    } catch (const Error& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
    return 0;
}

QString largestMandator(Connection& connection)
{
    // The mandator with the most artists; ties go to the lowest ID.
    const QString mandator = GetScalar(connection, QStringLiteral(
        "select MANDATOR_ID from ARTIST group by MANDATOR_ID order by count(*) desc, MANDATOR_ID limit 1")).toString();
    if (mandator.isEmpty())
        throw Error(QStringLiteral("the book has no artists"));
    return mandator;
}

InputAnswerer::InputAnswerer(const QString& text, int everyMs)
{
    QObject::connect(&m_timer, &QTimer::timeout, [text] {
        // Each tick answers only an input dialog; any other modal widget is left open.
        if (auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) {
            dialog->setTextValue(text);
            dialog->accept();
        }
    });
    m_timer.start(everyMs);
}

void waitUntilShown(GridPanel& panel, const QElapsedTimer& clock, qint64 limitMs)
{
    // Polls every 5 ms. On timeout it still repaints and returns, so the caller's time then shows
    // the limit.
    while (!panel.grid()->isEnabled() && clock.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    panel.grid()->viewport()->repaint();
}

void closeDataWindow(QWidget& window)
{
    qobject_cast<QMdiSubWindow*>(window.parentWidget())->close();
    QCoreApplication::processEvents();
    QTest::qWait(20);
}

double msSince(const QElapsedTimer& clock)
{
    return double(clock.nsecsElapsed()) / 1.0e6;
}

double threadCpuMs()
{
    return cpuMs(CLOCK_THREAD_CPUTIME_ID);
}

double processCpuMs()
{
    return cpuMs(CLOCK_PROCESS_CPUTIME_ID);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // For even counts this is the upper middle: {1,2,3,4} gives 3. Empty gives 0.
    return values.empty() ? 0.0 : values[values.size() / 2];
}

double maximum(const std::vector<double>& values)
{
    return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end());
}

void printMedianAndMax(const QString& what, const std::vector<double>& ms, int width)
{
    std::printf("%-*s median %8.1f ms, max %8.1f ms\n", width, qPrintable(what), median(ms), maximum(ms));
}

} // namespace kestrum::bench
