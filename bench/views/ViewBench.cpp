// Times the reads of the computed views on a large generated book, each
// against a plain read of the base rows the view covers. Not a test: the
// figures are for people, nothing here asserts a time.
//
//   bench_views [--db FILE] [--regenerate] [--repeat N]
//               [--mandators N] [--artists N] [--artist-events N] [--commissions N]
//               [--events N] [--quotes N] [--uploads N] [--payments N] [--seed N]
//   bench_views --db FILE --views-only      re-create the views of FILE and stop
//   bench_views --db FILE --query SQL...    time queries (--query may be repeated)
//   --plan                                   print each query's plan before its time
//   --no-reference                           leave out the views' first form
//
// Without --regenerate an existing FILE is reused with this build's indexes and views.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include "bench/views/BookGenerator.h"
#include "common/Errors.h"
#include "db/ConnHelper.h"
#include "db/Connection.h"
#include "db/Installer.h"
#include "tests/views/ViewSchema.h"

using namespace kestrum;

namespace {

// CPU time of this thread: the machine is shared, and waiting for a core
// would otherwise count as work.
double cpuMs()
{
    // POSIX thread CPU clock turned into milliseconds, e.g. 2 s and 500000 ns give 2000.5 ms.
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1.0e6;
}

// A median time in milliseconds and the rows counted in the last repetition.
struct Reading {
    double ms = 0;
    long long rows = 0;
};

// Reads every row and every column, as a grid filling its cache would.
Reading readAll(Connection& connection, const QStringList& statements, const QString& key, int repeat)
{
    std::vector<double> times;
    long long rows = 0;
    // Every repetition prepares its statements anew, so compiling is part of each time; repeat
    // must be at least 1, since the median below indexes the times.
    for (int r = 0; r < repeat; ++r) {
        rows = 0;
        const double start = cpuMs();
        for (const QString& sql : statements) {
            Statement statement(connection, sql);
            // The key is bound only to a statement that has a parameter, so keyless table scans
            // can share this function.
            if (sql.contains(u'?'))
                statement.bind(1, key);
            while (statement.step()) {
                ++rows;
                // Each column value is fetched so that decoding is timed, not just stepping.
                for (int c = 0; c < statement.columnCount(); ++c)
                    (void)statement.value(c);
            }
        }
        times.push_back(cpuMs() - start);
    }
    std::sort(times.begin(), times.end());
    // Index size/2 of the sorted times: the middle of 5 runs is index 2; with an even count it is
    // the upper of the two middle values.
    return {times[times.size() / 2], rows};
}

// Plain reads of the base rows under one mandator, artist or commission.
QStringList baseRows(const QString& scope, bool withArtistEvents, bool withCommissionRows, bool withPayments)
{
    // `scope` is an ARTIST column (MANDATOR_ID or ID), so one builder covers a mandator or an
    // artist; every statement reaches its table through ARTIST and has exactly one parameter,
    // bound to the key. baseRows("ID", false, false, true) gives two statements: the artist row
    // and that artist's payments.
    QStringList sql;
    const QString artistWhere = QStringLiteral(" WHERE a.%1 = ?").arg(scope);
    sql << QStringLiteral("SELECT a.* FROM ARTIST a") + artistWhere;
    if (withArtistEvents)
        sql << QStringLiteral("SELECT x.* FROM ARTIST a JOIN ARTIST_EVENT x ON x.ARTIST_ID = a.ID") + artistWhere;
    if (withCommissionRows) {
        const QString commissions = QStringLiteral(" FROM ARTIST a JOIN COMMISSION c ON c.ARTIST_ID = a.ID");
        const QString events = commissions + QStringLiteral(" JOIN COMMISSION_EVENT e ON e.COMMISSION_ID = c.ID");
        sql << QStringLiteral("SELECT c.*") + commissions + artistWhere;
        sql << QStringLiteral("SELECT e.*") + events + artistWhere;
        sql << QStringLiteral("SELECT q.*") + events + QStringLiteral(" JOIN QUOTE q ON q.EVENT_ID = e.ID") + artistWhere;
        sql << QStringLiteral("SELECT u.*") + events + QStringLiteral(" JOIN UPLOAD u ON u.EVENT_ID = e.ID") + artistWhere;
    }
    if (withPayments)
        sql << QStringLiteral("SELECT p.* FROM ARTIST a JOIN PAYMENT p ON p.ARTIST_ID = a.ID") + artistWhere;
    return sql;
}

QStringList commissionRows()
{
    // The commission's own row, its events, and the quotes and uploads under those events, each
    // keyed by the commission ID.
    return {QStringLiteral("SELECT c.* FROM COMMISSION c WHERE c.ID = ?"),
            QStringLiteral("SELECT e.* FROM COMMISSION_EVENT e WHERE e.COMMISSION_ID = ?"),
            QStringLiteral("SELECT q.* FROM COMMISSION_EVENT e JOIN QUOTE q ON q.EVENT_ID = e.ID WHERE e.COMMISSION_ID = ?"),
            QStringLiteral("SELECT u.* FROM COMMISSION_EVENT e JOIN UPLOAD u ON u.EVENT_ID = e.ID WHERE e.COMMISSION_ID = ?")};
}

void report(const char* what, const Reading& view, const Reading& base)
{
    // Ratio is view time over base time, e.g. 12 ms against 4 ms prints 3.00; a base of 0 ms
    // prints 0 rather than dividing.
    std::printf("%-52s %9.2f ms %7lld rows | base %8.2f ms %7lld rows | ratio %6.2f\n", what, view.ms, view.rows,
                base.ms, base.rows, base.ms > 0 ? view.ms / base.ms : 0.0);
}

// The reference copies of the views' first form (tests/views/reference).
bool installReference(Connection& connection)
{
    // Stops at the first file that cannot be opened and answers false, so the caller leaves out
    // every first-form row, even though earlier files may already be installed.
    for (const char* name : {"CONFIG", "COMMISSION", "ARTIST", "PAYMENT"}) {
        QFile file(QStringLiteral(KESTRUM_REFERENCE_VIEWS) + QStringLiteral("/ref_%1.sql").arg(QLatin1String(name)));
        if (!file.open(QIODevice::ReadOnly))
            return false;
        ExecSql(connection, QString::fromUtf8(file.readAll()));
    }
    return true;
}

// Answers the integer after `name` and removes both from args; a missing option or value answers
// the fallback, and a value that is not a number gives 0 (QString::toInt). E.g. "--repeat 3"
// answers 3.
int intOption(QStringList& args, const QString& name, int fallback)
{
    const qsizetype at = args.indexOf(name);
    if (at < 0 || at + 1 >= args.size())
        return fallback;
    const int value = args.at(at + 1).toInt();
    args.remove(at, 2);
    return value;
}

int run(QStringList args)
{
    BookSize size;
    // --db is read in place and not removed; without it the default file is taken from the working
    // folder.
    const qsizetype dbAt = args.indexOf(QStringLiteral("--db"));
    const QString file = QFileInfo(dbAt >= 0 && dbAt + 1 < args.size() ? args.at(dbAt + 1)
                                                                       : QStringLiteral("kestrum2-bench.db"))
                             .absoluteFilePath();
    // A missing file is generated even without --regenerate.
    const bool regenerate = args.contains(QStringLiteral("--regenerate")) || !QFileInfo::exists(file);
    const int repeat = intOption(args, QStringLiteral("--repeat"), 5);
    size.mandators = intOption(args, QStringLiteral("--mandators"), size.mandators);
    size.artists = intOption(args, QStringLiteral("--artists"), size.artists);
    size.artistEvents = intOption(args, QStringLiteral("--artist-events"), size.artistEvents);
    size.commissions = intOption(args, QStringLiteral("--commissions"), size.commissions);
    size.commissionEvents = intOption(args, QStringLiteral("--events"), size.commissionEvents);
    size.quotes = intOption(args, QStringLiteral("--quotes"), size.quotes);
    size.uploads = intOption(args, QStringLiteral("--uploads"), size.uploads);
    size.payments = intOption(args, QStringLiteral("--payments"), size.payments);
    // The seed passes through int, so the command line reaches only seeds that fit in an int; the
    // default fits.
    size.seed = std::uint64_t(intOption(args, QStringLiteral("--seed"), int(size.seed)));

    Connection connection;
    if (regenerate) {
        // The SQLite -wal and -shm files go too, so the new database starts without another file's
        // journal.
        QFile::remove(file);
        QFile::remove(file + QStringLiteral("-wal"));
        QFile::remove(file + QStringLiteral("-shm"));
        createViewDatabase(connection, file);
        // Only the generation is timed, on the wall clock.
        const auto start = std::chrono::steady_clock::now();
        generateBook(connection, size);
        std::printf("generated %s in %.1f s\n", qPrintable(file),
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        // ANALYZE gathers the statistics the SQLite planner uses, so queries plan as they would on
        // a filled book.
        ExecSql(connection, QStringLiteral("ANALYZE"));
    } else {
        connection.open(QStringLiteral("Data Source=") + file);
        // The indexes and views of the scripts under test, not those the file was made with.
        InstallSchema(connection);
        createViews(connection);
    }
    if (args.contains(QStringLiteral("--views-only")))
        return 0;
    // Each --query in turn, so that their figures come from one run.
    bool queried = false;
    // Each --query takes the next argument as its SQL; the search resumes after that value, so
    // "--query A --query B" times A then B.
    for (qsizetype at = args.indexOf(QStringLiteral("--query")); at >= 0 && at + 1 < args.size();
         at = args.indexOf(QStringLiteral("--query"), at + 2)) {
        if (args.contains(QStringLiteral("--plan"))) {
            // Column 3 of SQLite's EXPLAIN QUERY PLAN is the detail text of each step.
            Statement plan(connection, QStringLiteral("EXPLAIN QUERY PLAN ") + args.at(at + 1));
            while (plan.step())
                std::printf("  %s\n", qPrintable(plan.value(3).toString()));
        }
        const Reading reading = readAll(connection, {args.at(at + 1)}, QString(), repeat);
        std::printf("%.2f ms, %lld rows\n", reading.ms, reading.rows);
        queried = true;
    }
    // Timing given queries replaces the standard report entirely.
    if (queried)
        return 0;

    // The mandator with the most artists; ties go to the smallest ID so the choice is the same on
    // every run.
    const QString mandator = GetScalar(connection, QStringLiteral(
        "SELECT MANDATOR_ID FROM ARTIST GROUP BY MANDATOR_ID ORDER BY count(*) DESC, MANDATOR_ID LIMIT 1")).toString();
    // A typical artist: the median by number of commissions.
    const QString artist = GetScalar(connection, QStringLiteral(
        "SELECT ARTIST_ID FROM (SELECT ARTIST_ID, count(*) n FROM COMMISSION GROUP BY ARTIST_ID) "
        "ORDER BY n, ARTIST_ID LIMIT 1 OFFSET (SELECT count(DISTINCT ARTIST_ID) / 2 FROM COMMISSION)")).toString();
    const QString commission = GetScalar(connection, QStringLiteral(
        "SELECT ID FROM COMMISSION WHERE ARTIST_ID = '%1' ORDER BY ID LIMIT 1").arg(artist)).toString();
    std::printf("rows: %s artists, %s commissions, %s events, %s quotes, %s uploads, %s payments\n",
                qPrintable(GetScalar(connection, QStringLiteral("SELECT count(*) FROM ARTIST")).toString()),
                qPrintable(GetScalar(connection, QStringLiteral("SELECT count(*) FROM COMMISSION")).toString()),
                qPrintable(GetScalar(connection, QStringLiteral("SELECT count(*) FROM COMMISSION_EVENT")).toString()),
                qPrintable(GetScalar(connection, QStringLiteral("SELECT count(*) FROM QUOTE")).toString()),
                qPrintable(GetScalar(connection, QStringLiteral("SELECT count(*) FROM UPLOAD")).toString()),
                qPrintable(GetScalar(connection, QStringLiteral("SELECT count(*) FROM PAYMENT")).toString()));
    std::printf("CPU time, median of %d runs; base = plain read of the base rows the view covers\n\n", repeat);

    // One statement, the key bound, median of `repeat` runs.
    const auto view = [&](const char* sql, const QString& key) {
        return readAll(connection, {QString::fromLatin1(sql)}, key, repeat);
    };
    // Scope columns for baseRows: the mandator column or the artist's own ID.
    const QString mid = QStringLiteral("MANDATOR_ID");
    const QString aid = QStringLiteral("ID");

    // Plain scans of whole tables: the cheapest read there is, and the
    // yardstick when the mandator holds every artist (its base rows are then
    // whole tables).
    const bool wholeBook =
        GetScalar(connection, QStringLiteral("SELECT count(*) FROM ARTIST WHERE MANDATOR_ID <> '%1'").arg(mandator))
            .toInt() == 0;
    const auto scans = [&](std::initializer_list<const char*> tables) {
        QStringList sql;
        for (const char* table : tables)
            sql << QStringLiteral("SELECT * FROM %1").arg(QString::fromLatin1(table));
        return readAll(connection, sql, QString(), repeat);
    };
    // Each scan set covers the same tables as the baseRows flags passed with it below: all seven
    // for vw_ARTIST, all but ARTIST_EVENT for vw_COMMISSION, ARTIST and PAYMENT for vw_PAYMENT.
    const Reading artistScans = scans({"ARTIST", "ARTIST_EVENT", "COMMISSION", "COMMISSION_EVENT", "QUOTE", "UPLOAD",
                                       "PAYMENT"});
    const Reading commissionScans = scans({"ARTIST", "COMMISSION", "COMMISSION_EVENT", "QUOTE", "UPLOAD", "PAYMENT"});
    const Reading paymentScans = scans({"ARTIST", "PAYMENT"});

    // The views' first, all-SQL form, as temporary views, for the figures
    // before and after in the same run.
    const bool withReference = !args.contains(QStringLiteral("--no-reference")) && installReference(connection);

    // The comparison with table scans is printed only when the mandator holds every artist; the
    // first form is compared with the table scans whenever it is installed and given.
    const auto mandatorWide = [&](const char* name, const char* sql, const Reading& base, const Reading& tableScans,
                                  const char* referenceSql) {
        const Reading reading = view(sql, mandator);
        report(QByteArray(name).append(", one mandator").constData(), reading, base);
        if (wholeBook)
            report(QByteArray(name).append(", one mandator (vs table scans)").constData(), reading, tableScans);
        if (withReference && referenceSql) {
            const Reading before = view(referenceSql, mandator);
            report(QByteArray(name).append(", first form (vs table scans)").constData(), before, tableScans);
        }
    };
    // The base reading is taken before the view's, as an argument, with every base flag set.
    mandatorWide("vw_ARTIST", "SELECT * FROM vw_ARTIST WHERE MANDATOR_ID = ?",
                 readAll(connection, baseRows(mid, true, true, true), mandator, repeat), artistScans,
                 "SELECT * FROM temp.ref_ARTIST WHERE MANDATOR_ID = ?");
    mandatorWide("vw_COMMISSION", "SELECT * FROM vw_COMMISSION WHERE MANDATOR_ID = ?",
                 readAll(connection, baseRows(mid, false, true, true), mandator, repeat), commissionScans,
                 "SELECT * FROM temp.ref_COMMISSION WHERE MANDATOR_ID = ?");
    mandatorWide("vw_PAYMENT", "SELECT * FROM vw_PAYMENT WHERE MANDATOR_ID = ?",
                 readAll(connection, baseRows(mid, false, false, true), mandator, repeat), paymentScans,
                 "SELECT * FROM temp.ref_PAYMENT WHERE MANDATOR_ID = ?");
    report("vw_CONFIG, all (vs table scans)", view("SELECT * FROM vw_CONFIG", QString()),
           readAll(connection, {QStringLiteral("SELECT * FROM CONFIG")}, QString(), repeat));
    // The pass-through views read their table and nothing else.
    for (const char* table : {"MANDATOR", "ARTIST_EVENT", "COMMISSION_EVENT", "QUOTE", "UPLOAD", "COMMUNICATION",
                              "STATISTICS", "BACKUP"}) {
        // Each pass-through view against a plain read of its own table.
        const QString name = QString::fromLatin1(table);
        report(qPrintable(QStringLiteral("vw_%1, all (vs table scans)").arg(name)),
               readAll(connection, {QStringLiteral("SELECT * FROM vw_%1").arg(name)}, QString(), repeat),
               readAll(connection, {QStringLiteral("SELECT * FROM %1").arg(name)}, QString(), repeat));
    }
    std::printf("\n");

    const Reading oneArtist = view("SELECT * FROM vw_ARTIST WHERE ID = ?", artist);
    // The same flags as the mandator case, narrowed to one artist by ID.
    report("vw_ARTIST, one artist", oneArtist, readAll(connection, baseRows(aid, true, true, true), artist, repeat));
    if (withReference)
        report("vw_ARTIST, one artist, first form", view("SELECT * FROM temp.ref_ARTIST WHERE ID = ?", artist),
               readAll(connection, baseRows(aid, true, true, true), artist, repeat));
    report("vw_COMMISSION, one artist", view("SELECT * FROM vw_COMMISSION WHERE ARTIST_ID = ?", artist),
           readAll(connection, baseRows(aid, false, true, true), artist, repeat));
    if (withReference)
        report("vw_COMMISSION, one artist, first form",
               view("SELECT * FROM temp.ref_COMMISSION WHERE ARTIST_ID = ?", artist),
               readAll(connection, baseRows(aid, false, true, true), artist, repeat));
    report("vw_PAYMENT, one artist", view("SELECT * FROM vw_PAYMENT WHERE ARTIST_ID = ?", artist),
           readAll(connection, baseRows(aid, false, false, true), artist, repeat));
    // One reading of the view, printed against two bases: the commission's own rows and all rows
    // under its artist.
    const Reading one = view("SELECT * FROM vw_COMMISSION WHERE ID = ?", commission);
    report("vw_COMMISSION, one commission (own rows)", one, readAll(connection, commissionRows(), commission, repeat));
    report("vw_COMMISSION, one commission (artist rows)", one,
           readAll(connection, baseRows(aid, false, true, true), artist, repeat));
    if (withReference)
        report("vw_COMMISSION, one commission, first form",
               view("SELECT * FROM temp.ref_COMMISSION WHERE ID = ?", commission),
               readAll(connection, commissionRows(), commission, repeat));
    // Compiling the view's statement is part of every read above, unless the
    // connection kept it from an earlier read.
    report("vw_COMMISSION, preparing and finding nothing", view("SELECT * FROM vw_COMMISSION WHERE ID = ?", QString()),
           readAll(connection, commissionRows(), QString(), repeat));
    // Ends the report normally; errors leave by an Error thrown to main.
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    try {
        // The program name is dropped; an Error prints its message and answers 1, other exceptions
        // are not caught here.
        return run(app.arguments().mid(1));
    } catch (const Error& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
}
