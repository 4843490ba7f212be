/*
 * Gives one sample commission, found by its name and its artist's name, a full history and a
 * folder of files, then opens its window and saves three screenshots of the main window. Rows are
 * written through local lambdas that draw a new sequential GUID for each ID. The quote and upload
 * lines extend events that FillSampleBooks created, so that must have run first. All database
 * writes share one transaction, annotations are regenerated after the commit, and only then is the
 * window opened on the finished data.
 */
#include "tools/screenshots/CommissionShots.h"

#include <cstdio>

#include <QDir>
#include <QFile>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QTest>

#include "app/MainForm.h"
#include "books/EventAnnotations.h"
#include "db/ConnHelper.h"
#include "windows/CommissionForm.h"
#include "windows/core/DataSet.h"

namespace kestrum {

namespace {

void save(MainForm& main, const QString& file)
{
    // The 150 ms wait lets the window repaint before the grab. Success prints the path on stdout;
    // failure is reported on stderr and the run goes on.
    QTest::qWait(150);
    if (!main.grab().save(file))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    else
        std::printf("%s\n", qPrintable(file));
}

void writeFile(const QString& path, qint64 size)
{
    // The content is filler letters; each file exists to be listed with the given size. A file
    // that cannot be opened is skipped without a message.
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(QByteArray(int(size), 'x'));
}

} // namespace

void ShootCommissionWindow(MainForm& main, const QString& folderRoot, const QString& outDir)
{
    Connection& db = main.connection();
    const QString commission = GetScalar(db, QStringLiteral(
        "select c.ID from COMMISSION c join ARTIST a on a.ID = c.ARTIST_ID "
        "where c.NAME = 'Book cover \"Ashes\"' and a.NAME = 'Mira Kovač'")).toString();
    // Without the commission that FillSampleBooks makes, nothing is written and no screenshot is
    // saved.
    if (commission.isEmpty()) {
        std::fprintf(stderr, "no sample commission for the Commission window\n");
        return;
    }
    // The fresh ID is put in front of the caller's values, so each statement's first placeholder
    // is ID. The ID is returned for rows that refer to it.
    const auto add = [&](const QString& sql, QVariantList values) {
        const QString id = GuidToSql(NewSequentialGuid(db));
        values.prepend(id);
        ExecSql(db, sql, values);
        return id;
    };
    const auto event = [&](const QString& day, const QString& state, const QString& note) {
        return add(QStringLiteral("insert into COMMISSION_EVENT (ID, COMMISSION_ID, DATE, STATE, ANNOTATION) "
                                  "values (?, ?, ?, ?, ?)"),
                   {commission, day + QStringLiteral(" 00:00:00"), state, note});
    };
    // Looks up an event of this commission by state. The quote and upload a events it is used for
    // come from FillSampleBooks, not from the inserts just above.
    const auto eventOf = [&](const QString& state) {
        return GetScalar(db, QStringLiteral("select ID from COMMISSION_EVENT where COMMISSION_ID = ? and STATE = ?"),
                         {commission, state}).toString();
    };
    // One transaction covers every row below and is closed by the commit after the folder is set.
    ExecSql(db, QStringLiteral("begin"));
    event(QStringLiteral("2025-10-28"), QStringLiteral("idea"), QStringLiteral("cover for the second novel"));
    event(QStringLiteral("2025-11-03"), QStringLiteral("c aw ack"), QStringLiteral("asked by mail, sent the synopsis"));
    event(QStringLiteral("2025-11-26"), QStringLiteral("c aw sk"), QStringLiteral("three thumbnails"));
    event(QStringLiteral("2025-12-02"), QStringLiteral("c td feedback"), QStringLiteral("chose thumbnail B"));
    event(QStringLiteral("2025-12-12"), QStringLiteral("c aw hires"), {});
    const QString quote = eventOf(QStringLiteral("quote"));
    // The existing quote line is number 1, so the added lines take NO 2 to 4. One shows a foreign
    // currency with its local value (60 USD stored as 55.2), and one is marked free with a local
    // amount of 0.
    ExecSql(db, QStringLiteral("update QUOTE set DESCRIPTION = 'Cover illustration, front and spine' where EVENT_ID = ?"),
            {quote});
    add(QStringLiteral("insert into QUOTE (ID, EVENT_ID, NO, AMOUNT, CURRENCY, AMOUNT_LOCAL, IS_FREE, DESCRIPTION) "
                       "values (?, ?, 2, 80, 'EUR', 80, 0, 'Title lettering')"),
        {quote});
    add(QStringLiteral("insert into QUOTE (ID, EVENT_ID, NO, AMOUNT, CURRENCY, AMOUNT_LOCAL, IS_FREE, DESCRIPTION) "
                       "values (?, ?, 3, 60, 'USD', 55.2, 0, 'Print licence for the US edition')"),
        {quote});
    add(QStringLiteral("insert into QUOTE (ID, EVENT_ID, NO, AMOUNT, CURRENCY, AMOUNT_LOCAL, IS_FREE, DESCRIPTION) "
                       "values (?, ?, 4, 40, 'EUR', 0, 1, 'Bookmark variant, a gift')"),
        {quote});
    // The upload made with that event is likewise number 1 and gets an address here. The added
    // uploads are 2 to 4, the last prohibited and without an address.
    const QString artistUpload = eventOf(QStringLiteral("upload a"));
    ExecSql(db, QStringLiteral("update UPLOAD set URL = 'https://www.artstation.com/artwork/ashes-cover' "
                               "where EVENT_ID = ?"),
            {artistUpload});
    add(QStringLiteral("insert into UPLOAD (ID, EVENT_ID, NO, PAGE, URL, PROHIBIT, ANNOTATION) "
                       "values (?, ?, 2, 'DeviantArt', 'https://www.deviantart.com/mirakovac/art/Ashes', 0, NULL)"),
        {artistUpload});
    add(QStringLiteral("insert into UPLOAD (ID, EVENT_ID, NO, PAGE, URL, PROHIBIT, ANNOTATION) "
                       "values (?, ?, 3, 'ArtStation', 'https://www.artstation.com/artwork/ashes-process', 0, "
                       "'process video')"),
        {artistUpload});
    add(QStringLiteral("insert into UPLOAD (ID, EVENT_ID, NO, PAGE, URL, PROHIBIT, ANNOTATION) "
                       "values (?, ?, 4, 'Instagram', NULL, 1, 'not before the book is out')"),
        {artistUpload});
    // A folder already recorded is kept; ShootFolderComparison sets one when it runs first. Only a
    // commission without a folder gets one under folderRoot.
    QString folder = GetScalar(db, QStringLiteral("select FOLDER from COMMISSION where ID = ?"), {commission}).toString();
    if (folder.isEmpty()) {
        folder = folderRoot + QStringLiteral("/Mira Kovač - Book cover \"Ashes\"");
        ExecSql(db, QStringLiteral("update COMMISSION set FOLDER = ? where ID = ?"), {folder, commission});
    }
    ExecSql(db, QStringLiteral("commit"));
    // These run after the commit, so they see the new quote and upload rows.
    RegnerateQuoteAnnotationAll(db);
    RegnerateUploadAnnotationAll(db);

    // mkpath also creates the commission folder itself, which the folder comparison may have left
    // absent on disk.
    QDir().mkpath(folder + QStringLiteral("/references"));
    QDir().mkpath(folder + QStringLiteral("/thumbnails"));
    writeFile(folder + QStringLiteral("/ashes-cover-final.png"), 4'812'305);
    writeFile(folder + QStringLiteral("/ashes-cover-final.psd"), 48'120'774);
    writeFile(folder + QStringLiteral("/ashes-cover-print-cmyk.tif"), 23'544'019);
    writeFile(folder + QStringLiteral("/briefing.pdf"), 182'433);
    writeFile(folder + QStringLiteral("/invoice-2025-12.pdf"), 64'210);

    auto* window =
        qobject_cast<TCommissionForm*>(main.OpenDbObject(QStringLiteral("COMMISSION"), QUuid::fromString(commission)));
    if (!window) {
        std::fprintf(stderr, "the Commission window did not open\n");
        return;
    }
    // Sizing the window's MDI frame gives all three shots the same layout.
    qobject_cast<QMdiSubWindow*>(window->parentWidget())->setGeometry(60, 40, 900, 640);
    save(main, outDir + QStringLiteral("/commission-quotes.png"));
    // Moving the Events grid to the upload a event lets the next shot show that event's uploads.
    window->panel(QStringLiteral("Events")).dataSet()->locate(QStringLiteral("STATE"), QStringLiteral("upload a"));
    save(main, outDir + QStringLiteral("/commission-uploads.png"));
    // Switches to the page named tsFiles for the last shot.
    window->pageControl()->setCurrentWidget(window->findChild<QWidget*>(QStringLiteral("tsFiles")));
    save(main, outDir + QStringLiteral("/commission-files.png"));
}

} // namespace kestrum
