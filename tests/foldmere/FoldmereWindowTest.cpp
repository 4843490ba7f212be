// The shipped plug-ins as the program loads them from its own build folder:
// Foldmere's statistics in the Mandator window and the Statistics window,
// with the base-folder question answered as a user would.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QTest>
#include <QUrl>

#include "app/MainForm.h"
#include "app/Watermark.h"
#include "app/WindowFactory.h"
#include "db/ConnHelper.h"
#include "plugins/foldmere/FoldmereNames.h"
#include "plugins/host/PluginFiles.h"
#include "plugins/host/StatisticsForm.h"
#include "tests/foldmere/FolderTree.h"
#include "tests/support/FakeDialogs.h"
#include "tests/support/GridActions.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/ProgramFixture.h"
#include "windows/GridPanel.h"
#include "windows/DataGrid.h"
#include "windows/MandatorForm.h"
#include "windows/core/DataSet.h"
#include "windows/core/DataSetModel.h"

using namespace kestrum;
using namespace kestrum::test;
using namespace kestrum::foldmere;

namespace {

// Counts what reaches the desktop service instead of a file manager.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    OpenedUrls() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~OpenedUrls() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.append(url); }
};

class FoldmereWindow : public ProgramFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startProgram());
        unprotect();
    }
    void TearDown() override
    {
        ProgramFixture::TearDown();
        expectNoErrors(dialogs);
        expectNoWarnings(dialogs);
    }

    FakeDialogs dialogs;
    // The program's own folder in the build: Foldmere.spl and the other shipped plug-ins.
    ScopedPluginFolder programFolder{QFileInfo(QStringLiteral(FOLDMERE_PLUGIN)).absolutePath()};
    FolderTree tree;
    OpenedUrls desktop;
};

} // namespace

TEST_F(FoldmereWindow, TheComparisonOpensFromTheMandatorWindowAndItsRowsOpenFolderOrCommission)
{
    const QString base = tree.path(u"art"_qs);
    tree.folder(u"art/Kept"_qs);
    const QString onlyOnDisk = tree.folder(u"art/Ünïcödé 'new' 100%"_qs);
    const QString m = mandator(u"Mandy"_qs);
    const QString anna = artist(m, u"Anna"_qs);
    const QString commission = u"insert into COMMISSION (ID, ARTIST_ID, NAME, FOLDER) values (?, ?, ?, ?)"_qs;
    add(commission, {anna, u"Kept"_qs, base + u"/Kept"_qs});
    const QString lost = add(commission, {anna, u"Lost"_qs, base + u"/Lost"_qs});

    auto* mandatorWindow = openRecord<TMandatorForm>(u"MANDATOR"_qs, m);
    ASSERT_NE(mandatorWindow, nullptr);
    mandatorWindow->activatePage(u"Statistics"_qs);
    GridPanel& list = mandatorWindow->panel(u"Statistics"_qs);
    // Foldmere comes first in the list ordered by plug-in, its statistics by number.
    EXPECT_EQ(texts(list, u"NAME"_qs).mid(0, 3),
              (QStringList{u"Commissions without folders"_qs, u"Commission folders not existing"_qs,
                           u"Comparison File System folders / Database folders"_qs}));
    EXPECT_EQ(texts(list, u"PLUGIN"_qs).mid(0, 3), (QStringList(3, u"Foldmere"_qs)));

    // Cancelling the question opens nothing and says nothing.
    ModalAnswerer answerer;
    answerer.type(QString(), false);
    openStatistic(mandatorWindow, kCompareId);
    EXPECT_EQ(statisticsWindows().size(), 0);
    EXPECT_TRUE(dialogs.informations.isEmpty());
    EXPECT_EQ(dialogs.beeps, 0);
    ASSERT_EQ(answerer.seen.size(), 1);
    EXPECT_EQ(answerer.seen[0].title, CompareStatistic().name);

    answerer.type(QString()); // the guess: the folder most commission folders lie in
    TStatisticsForm* window = openStatistic(mandatorWindow, kCompareId);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), u"Comparison File System folders / Database folders for Mandy"_qs);
    GridPanel& rows = window->panel(u"Query"_qs);
    EXPECT_EQ(texts(rows, u"PROBLEM"_qs), (QStringList{u"InDatabase / NoBaseCommissionFolder"_qs,
                                                       u"NotInDatabase / HasBaseCommissionFolder"_qs}));
    EXPECT_EQ(texts(rows, u"FOLDER"_qs), (QStringList{base + u"/Lost"_qs, onlyOnDisk}));
    EXPECT_EQ(texts(rows, u"COMMISSION"_qs), (QStringList{u"Lost by Anna"_qs, QString()}));

    // A folder only on disk opens in the file manager; no window opens.
    const int windows = main->dataWindows().size();
    doubleClickCell(rows, 1, u"FOLDER"_qs);
    EXPECT_EQ(desktop.urls, QList<QUrl>{QUrl::fromLocalFile(onlyOnDisk)});
    EXPECT_EQ(main->dataWindows().size(), windows);

    // A commission whose folder is missing opens its window (or, in a build
    // without the Commission window, the program says so).
    doubleClickCell(rows, 0, u"FOLDER"_qs);
    bool opened = false;
    for (DataWindow* shown : main->dataWindows())
        opened = opened || shown->showsRecord(u"COMMISSION"_qs, lost);
    EXPECT_TRUE(opened || dialogs.informations.contains(RecordWindowMissingText(u"COMMISSION"_qs)));
    EXPECT_EQ(desktop.urls.size(), 1);
    EXPECT_TRUE(answerer.allAnswered());
}

TEST_F(FoldmereWindow, RefreshAsksAgainAndDeleteRemovesOnlyCommissions)
{
    const QString base = tree.path(u"art"_qs);
    const QString m = mandator(u"Mandy"_qs);
    const QString anna = artist(m, u"Anna"_qs);
    const QString lost = add(u"insert into COMMISSION (ID, ARTIST_ID, NAME, FOLDER) values (?, ?, 'Lost', ?)"_qs,
                             {anna, base + u"/Lost"_qs});
    const QString extra = tree.folder(u"art/Extra"_qs);
    auto* mandatorWindow = qobject_cast<TMandatorForm*>(main->OpenDbObject(u"MANDATOR"_qs, QUuid::fromString(m)));
    ASSERT_NE(mandatorWindow, nullptr);
    ModalAnswerer answerer;
    answerer.type(base);
    TStatisticsForm* window = openStatistic(mandatorWindow, kCompareId);
    ASSERT_NE(window, nullptr);
    GridPanel& rows = window->panel(u"Query"_qs);
    EXPECT_EQ(texts(rows, u"FOLDER"_qs), (QStringList{base + u"/Lost"_qs, extra}));

    // The commission's folder appears on disk: a refresh asks again and reads the disk anew.
    tree.folder(u"art/Lost"_qs);
    answerer.type(base);
    QTest::keyClick(rows.grid(), Qt::Key_F5);
    EXPECT_EQ(answerer.seen.size(), 2);
    EXPECT_EQ(texts(rows, u"FOLDER"_qs), QStringList{extra});

    // Cancelling the refresh's question keeps what the window shows.
    answerer.type(QString(), false);
    QTest::keyClick(rows.grid(), Qt::Key_F5);
    EXPECT_EQ(texts(rows, u"FOLDER"_qs), QStringList{extra});
    EXPECT_TRUE(dialogs.informations.isEmpty());

    // A folder only on disk stands for no commission: deleting its row deletes nothing.
    tree.remove(u"art/Lost"_qs);
    answerer.type(base);
    QTest::keyClick(rows.grid(), Qt::Key_F5);
    ASSERT_EQ(texts(rows, u"FOLDER"_qs), (QStringList{base + u"/Lost"_qs, extra}));
    const int commissions = GetScalar(db(), u"select count(*) from COMMISSION"_qs).toInt();
    rows.dataSet()->setCurrentRow(1);
    dialogs.answers = {Answer::Yes};
    QTest::keyClick(rows.grid(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(GetScalar(db(), u"select count(*) from COMMISSION"_qs).toInt(), commissions);
    EXPECT_TRUE(QFileInfo(extra).isDir());

    // A commission's row deletes the commission.
    rows.dataSet()->setCurrentRow(0);
    dialogs.answers = {Answer::Yes};
    QTest::keyClick(rows.grid(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(GetScalar(db(), u"select count(*) from COMMISSION where ID = ?"_qs, {lost}).toInt(), 0);
    EXPECT_TRUE(answerer.allAnswered());
}

#include "FoldmereWindowTest.moc"
