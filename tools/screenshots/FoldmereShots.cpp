/*
 * Records an artwork folder for each of a mandator's commissions and builds a matching tree on
 * disk, with some folders missing and one extra. It then opens a plug-in's folder comparison and
 * screenshots the main window. The comparison asks for a folder in a modal input dialog, which a
 * timer running beside the call answers with artFolder. The shot is saved only when the active MDI
 * window afterwards is a statistics form.
 */
#include "tools/screenshots/FoldmereShots.h"

#include <cstdio>

#include <QApplication>
#include <QDir>
#include <QInputDialog>
#include <QMdiSubWindow>
#include <QTest>
#include <QTimer>

#include "app/MainForm.h"
#include "app/Watermark.h"
#include "db/ConnHelper.h"
#include "plugins/host/KestrumPluginClient.h"
#include "plugins/host/PluginFiles.h"
#include "plugins/host/StatisticsForm.h"
#include "plugins/share/KestrumPluginShare.h"

namespace kestrum {

void ShootFolderComparison(MainForm& main, const QString& mandatorId, const QString& artFolder, const QString& file)
{
    // The shipped plug-ins lie beside kestrum2, not beside this tool.
    ScopedPluginFolder plugins(QStringLiteral(KESTRUM_PROGRAM_DIR));
    Connection& db = main.connection();
    const auto commissions = GetTable(db, QStringLiteral(
        "select c.ID, a.NAME || ' - ' || c.NAME from COMMISSION c join ARTIST a on a.ID = c.ARTIST_ID "
        "where a.MANDATOR_ID = ? order by a.NAME, c.NAME"), {mandatorId});
    for (int row = 0; row < commissions->rowCount(); ++row) {
        // Each folder is named "artist - commission", taken from the second column of the query.
        const QString folder = artFolder + u'/' + commissions->value(row, 1).toString();
        ExecSql(db, QStringLiteral("update COMMISSION set FOLDER = ? where ID = ?"), {folder, commissions->value(row, 0)});
        // Rows 1, 5, 9 and so on keep their folder in the books but get none on disk. For example,
        // 8 commissions leave rows 1 and 5 without a folder on disk.
        if (row % 4 != 1)
            QDir().mkpath(folder);
    }
    QDir().mkpath(artFolder + QStringLiteral("/Unsorted sketches"));

    QTimer answer;
    // Fires every 10 ms while the click blocks in the dialog's own event loop. Ticks with no input
    // dialog showing do nothing.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) {
            dialog->setTextValue(artFolder);
            dialog->accept();
        }
    });
    answer.start(10);
    const QUuid mandator = QUuid::fromString(mandatorId);
    const QUuid comparison{0xDFB5D0CB, 0x9746, 0x4C23, 0x87, 0x46, 0x6D, 0xA9, 0xBD, 0x5D, 0xFA, 0x74};
    HandleClickResponse(db, mandator, TKestrumPluginClient::ClickEvent(db, mandator, comparison, OpenStatisticItemGuid));
    // Stopped once the call returns, so later dialogs are not answered.
    answer.stop();
    QMdiSubWindow* frame = main.mdiArea()->activeSubWindow();
    if (!frame || !qobject_cast<TStatisticsForm*>(frame->widget())) {
        std::fprintf(stderr, "the comparison did not open\n");
        return;
    }
    // The 300 ms wait gives the statistics form time to lay out and paint before the grab.
    frame->setGeometry(40, 40, 1200, 520);
    QTest::qWait(300);
    if (!main.grab().save(file))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    else
        std::printf("%s\n", qPrintable(file));
}

} // namespace kestrum
