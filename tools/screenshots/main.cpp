// Shoots the documentation screenshots from the real program in a throw-away
// home folder:  kestrum2-screenshots OUTPUT_DIR
#include <cstdio>

#include <QDir>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include "app/KestrumApplication.h"
#include "app/MainForm.h"
#include "app/Watermark.h"
#include "db/ConnHelper.h"
#include "platform/PlatformProbes.h"
#include "plugins/host/KestrumPluginClient.h"
#include "plugins/host/PluginFiles.h"
#include "plugins/host/StatisticsForm.h"
#include "plugins/share/KestrumPluginShare.h"
#include "tools/screenshots/CommissionShots.h"
#include "tools/screenshots/FoldmereShots.h"
#include "tools/screenshots/SampleBooks.h"
#include "windows/ArtistForm.h"
#include "windows/DatabaseForm.h"
#include "windows/MandatorForm.h"

using namespace kestrum;

namespace {

// Adds three mandators, four backup rows and two CONFIG values in one ExecSql call holding several
// statements. The CONFIG updates change existing rows and add none.
void sampleData(Connection& db)
{
    ExecSql(db, QStringLiteral(
                    "insert into MANDATOR (NAME) values ('Private commissions'), ('Studio Lindgren'), ('Test books');"
                    "insert into BACKUP (BAK_ID, BAK_DATE, BAK_LINES, CHECKSUM, ANNOTATION) values "
                    "(1, '2026-10-02 21:14:05', 412, 'a3f1', 'first import'),"
                    "(2, '2026-11-15 19:02:44', 1288, 'b7c2', NULL),"
                    "(3, '2026-12-01 22:40:13', 1342, 'c9d0', 'before the year-end clean-up'),"
                    "(4, '2026-12-12 18:05:51', 1355, 'd4e8', NULL);"
                    "update CONFIG set VALUE = 'demo-0123456789abcdef' where NAME = 'CURRENCY_LAYER_API_KEY';"
                    "update CONFIG set VALUE = 'EUR' where NAME = 'LOCAL_CURRENCY';"));
}

// Grabs only the given widget, so a single panel can be shot on its own. The 100 ms wait lets
// pending paints run first.
void save(QWidget* widget, const QString& file)
{
    QTest::qWait(100);
    if (!widget->grab().save(file))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    else
        std::printf("%s\n", qPrintable(file));
}

} // namespace

int main(int argc, char* argv[])
{
    // Uses offscreen rendering unless the caller chose a platform, so no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    // HOME is set before the application is built. Whatever the program keeps under HOME then goes
    // into the temporary folder, which QTemporaryDir deletes when main returns.
    qputenv("HOME", home.path().toLocal8Bit());
    KestrumApplication app(argc, argv);
    // The first argument is the output folder. Without one, docs/screenshots is used, relative to
    // the current folder.
    const QString out = app.arguments().value(1, QStringLiteral("docs/screenshots"));
    QDir().mkpath(out);

    // The start-up must not stop at the offer to install xdg-utils.
    HeadlessPlatformProbes probes;
    ScopedPlatformProbes probesScope(probes);
    MainForm::setAutoStart(false);
    MainForm main;
    main.resize(1280, 800);
    main.show();
    // Without an exposed window there is nothing to grab, so the run ends with 1.
    if (!QTest::qWaitForWindowExposed(&main)) {
        std::fprintf(stderr, "the main window was never shown\n");
        return 1;
    }
    main.Timer1Timer();
    sampleData(main.connection());
    // Closes whatever windows start-up opened, so the first shot shows the bare main window.
    main.mdiArea()->closeAllSubWindows();
    save(&main, out + QStringLiteral("/main-window.png"));

    auto* database = qobject_cast<DatabaseForm*>(main.OpenDatabaseForm());
    auto* frame = qobject_cast<QMdiSubWindow*>(database->parentWidget());
    // The Mandator and Artist frames below get the same 1240 by 560 geometry.
    frame->setGeometry(20, 20, 1240, 560);
    // Entry i names the shot of page i, so the loop bound 3 must match the array's size.
    const char* tabs[] = {"database-mandators.png", "database-backups.png", "database-settings.png"};
    for (int i = 0; i < 3; ++i) {
        database->pageControl()->setCurrentIndex(i);
        save(&main, out + u'/' + QString::fromLatin1(tabs[i]));
    }

    // The ID is looked up by name because sampleData lets the database choose the mandator IDs.
    const QString studio =
        GetScalar(main.connection(), QStringLiteral("select ID from MANDATOR where NAME = 'Studio Lindgren'")).toString();
    FillSampleBooks(main.connection(), studio);
    // qobject_cast gives null when the opened window is not a TMandatorForm, which is why the
    // result is checked.
    auto* mandator = qobject_cast<TMandatorForm*>(main.OpenDbObject(QStringLiteral("MANDATOR"), QUuid::fromString(studio)));
    if (!mandator) {
        std::fprintf(stderr, "the Mandator window did not open\n");
        return 1;
    }
    qobject_cast<QMdiSubWindow*>(mandator->parentWidget())->setGeometry(20, 20, 1240, 560);
    const std::pair<const char*, const char*> mandatorTabs[] = {
        {"Artists", "mandator-artists.png"}, {"Commissions", "mandator-commissions.png"}, {"Payment", "mandator-payments.png"}};
    for (const auto& [tab, file] : mandatorTabs) {
        // Pages here are chosen by name, unlike the Database window's pages, which are chosen by
        // index.
        mandator->activatePage(QString::fromLatin1(tab));
        save(&main, out + u'/' + QString::fromLatin1(file));
    }
    // The summary line under the artists, with the bottom of their grid.
    mandator->activatePage(QStringLiteral("Artists"));
    // Only this panel is grabbed, not the whole main window.
    QWidget* artistsTab = &mandator->panel(QStringLiteral("Artists"));
    save(artistsTab, out + QStringLiteral("/mandator-summary.png"));

    // An artist with commissions, payments, events and channels, over the Mandator window.
    const QString mira =
        GetScalar(main.connection(), QStringLiteral("select ID from ARTIST where NAME = 'Mira Kovač'")).toString();
    // Adds to the artist that FillSampleBooks created, before the Artist window opens and reads
    // the data.
    FillArtistDetails(main.connection(), mira);
    auto* artist = qobject_cast<TArtistForm*>(main.OpenDbObject(QStringLiteral("ARTIST"), QUuid::fromString(mira)));
    if (!artist) {
        std::fprintf(stderr, "the Artist/Client window did not open\n");
        return 1;
    }
    qobject_cast<QMdiSubWindow*>(artist->parentWidget())->setGeometry(20, 20, 1240, 560);
    const std::pair<const char*, const char*> artistTabs[] = {{"Commission", "artist-commissions.png"},
                                                              {"Payment", "artist-payments.png"},
                                                              {"ArtistEvent", "artist-events.png"},
                                                              {"Communication", "artist-communication.png"}};
    for (const auto& [tab, file] : artistTabs) {
        artist->activatePage(QString::fromLatin1(tab));
        save(&main, out + u'/' + QString::fromLatin1(file));
    }

    // Two statistics of the shipped Sumbrook plug-in, found beside the program as it would find them.
    {
        ScopedPluginFolder plugins(QStringLiteral(KESTRUM_PROGRAM_DIR));
        TKestrumPluginClient::InitAllPlugins(main.connection());
        const std::pair<const char*, const char*> statistics[] = {
            {"{08F3D4C0-8DBD-4F3E-8891-241858779E49}", "statistics-sum-years.png"},
            {"{1D9DB7D5-A5FD-405D-9AFF-7C1781D6E1C6}", "statistics-todo.png"}};
        for (const auto& [id, file] : statistics) {
            const QUuid studioId = QUuid::fromString(studio);
            // Each click is handled for the studio mandator. The statistics window it opens
            // becomes the active MDI window checked below.
            HandleClickResponse(main.connection(), studioId,
                                TKestrumPluginClient::ClickEvent(main.connection(), studioId,
                                                                 QUuid::fromString(QLatin1StringView(id)),
                                                                 OpenStatisticItemGuid));
            QMdiSubWindow* shown = main.mdiArea()->activeSubWindow();
            if (!shown || !qobject_cast<TStatisticsForm*>(shown->widget())) {
                std::fprintf(stderr, "the statistic %s did not open\n", id);
                return 1;
            }
            shown->setGeometry(60, 60, 1000, 420);
            save(&main, out + u'/' + QString::fromLatin1(file));
            // The yearly sums once more with their chart shown.
            if (auto* chart = shown->widget()->findChild<QPushButton*>(QStringLiteral("btnChart"))) {
                // The frame is made taller than the first shot, 680 instead of 420, to leave room
                // for the chart. Only a form with a btnChart button reaches this.
                shown->setGeometry(60, 60, 1000, 680);
                chart->click();
                save(&main, out + QStringLiteral("/statistics-chart.png"));
            }
        }
    }

    // Foldmere's comparison of the artwork folders on disk with the books.
    ShootFolderComparison(main, studio, home.path() + QStringLiteral("/Artwork"),
                          out + QStringLiteral("/statistics-folder-comparison.png"));

    // One commission with its events, quotes, uploads and folder.
    ShootCommissionWindow(main, home.path() + QStringLiteral("/Artwork"), out);

    // A page whose table shows at the top.
    main.ShowHelpWindow(QStringLiteral("HELP_MandatorWindow.md"));
    save(&main, out + QStringLiteral("/help-window.png"));
    // Installs an exit backup that does nothing, before main returns and the window goes away with
    // the temporary home.
    main.setExitBackup([](MainForm&) {});
    // Failed saves and failures inside the two helper shots are only printed. The exit code is 1
    // only when the main, Mandator, Artist or a statistics window fails to open.
    return 0;
}
