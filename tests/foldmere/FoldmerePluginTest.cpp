// Foldmere.spl as the program uses it: loaded by the real host from a program
// folder, against a database built by the installer and a folder tree on disk.
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QFile>
#include <QTemporaryDir>
#include <QObject>
#include <QUrl>

#include "common/Errors.h"
#include "db/ConnHelper.h"
#include "plugins/foldmere/FolderStatistics.h"
#include "plugins/foldmere/FoldmereNames.h"
#include "plugins/host/KestrumPluginClient.h"
#include "plugins/share/KestrumPluginShare.h"
#include "tests/foldmere/FolderTree.h"
#include "tests/plugins/FakePluginUi.h"
#include "plugins/host/PluginFiles.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/TempHome.h"

using namespace kestrum;
using namespace kestrum::test;
using namespace kestrum::foldmere;

namespace {

// The program folder the host takes its plug-ins from, holding a copy of the
// built Foldmere.spl.
class ProgramFolder {
    QTemporaryDir m_dir;
    // m_scope is built from m_dir's path, so m_dir must be declared first: members are constructed
    // in declaration order.
    ScopedPluginFolder m_scope{m_dir.path()};

public:
    // The copy runs in the body, after every member, plugin included, has been initialized, so
    // plugin already holds the destination path.
    ProgramFolder() { QFile::copy(QStringLiteral(FOLDMERE_PLUGIN), plugin); }
    const QString plugin = m_dir.filePath(QStringLiteral("Foldmere.spl"));
};

// Receives what the plug-in hands the desktop service instead of a file manager.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // Sends each file URL opened through QDesktopServices to open() instead of a file manager; the
    // destructor removes the handler so later tests get the default again.
    UrlRecorder() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~UrlRecorder() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.append(url); }
};

// Each test gets a fresh database, a fake UI that collects errors, beeps and opened windows, a
// program folder with the plug-in, a temporary tree and a URL recorder, plus one mandator, Mandy,
// with one artist, Anna.
class FoldmerePlugin : public ::testing::Test {
protected:
    TestDatabase db;
    FakePluginUi ui;
    ProgramFolder programs;
    // Refers to a string inside programs, which is declared above and lives as long as the
    // fixture.
    const QString& plugin = programs.plugin;
    FolderTree tree;
    UrlRecorder desktop;
    // Both ids depend on db, so these lines must stay below it.
    QString mandator = db.addMandator(QStringLiteral("Mandy"));
    QString artist = db.addArtist(mandator, QStringLiteral("Anna"));

    // Inserts a commission under Anna unless another artist id is given and returns its id; a null
    // QVariant stores a NULL folder.
    QString commission(const QString& name, const QVariant& folder, const QString& artistId = {})
    {
        return db.insert(QStringLiteral("insert into COMMISSION (ID, ARTIST_ID, NAME, FOLDER) values (?, ?, ?, ?)"),
                         {artistId.isEmpty() ? artist : artistId, name, folder});
    }
    // Sends the host's click event as a mandator, Mandy by default. OpenStatisticItemGuid opens
    // the statistic, RefreshStatisticItemGuid refills it, and a row's id stands for a double-click
    // on that row.
    TKestrumPluginClickResponse click(const QUuid& statistic, const QUuid& item = OpenStatisticItemGuid,
                                      const QString& as = {})
    {
        return TKestrumPluginClient::ClickEvent(db.connection(), QUuid::fromString(as.isEmpty() ? mandator : as),
                                                statistic, item);
    }
    // The rows a Statistics window of `as` would show, in the statistic's order.
    QList<QStringList> rows(const StatisticDef& statistic, const QString& columns, const QString& as = {})
    {
        // Reads the statistic's table directly, filtered to one mandator and sorted by the
        // statistic's initial order; columns are passed as SQL text.
        auto table = GetTable(db.connection(), QStringLiteral("select %1 from %2 where %3 order by %4")
                                                   .arg(columns, SqlBracket(ObjectName(statistic)),
                                                        MandatorFilter(QUuid::fromString(as.isEmpty() ? mandator : as)),
                                                        statistic.initialOrder));
        QList<QStringList> out;
        for (int row = 0; row < table->rowCount(); ++row) {
            QStringList values;
            for (int column = 0; column < table->columnCount(); ++column)
                values << (table->value(row, column).isNull() ? u"<null>"_qs : table->value(row, column).toString());
            out << values;
        }
        return out;
    }
    int count(const StatisticDef& statistic)
    {
        // Counts the rows of every mandator, not only Mandy's.
        return GetScalar(db.connection(), u"select count(*) from "_qs + SqlBracket(ObjectName(statistic))).toInt();
    }
    QString callFailed() const
    {
        // The error the host reports when the plug-in's click handler fails; tests compare the
        // collected errors with it.
        return formatMessage(u"Call to %s failed in %s"_qs, {u"ClickEventW"_qs, plugin});
    }
};

// The answer to an open or refresh: show the statistic's temp table in a Statistics window, sorted
// by its initial order, filtered to the mandator, with deletes going to COMMISSION.
TKestrumPluginClickResponse expectedAnswer(const StatisticDef& statistic, const QString& mandator)
{
    TKestrumPluginClickResponse answer;
    answer.Handled = true;
    answer.Action = craStatistics;
    answer.StatId = statistic.id;
    answer.StatName = statistic.name;
    answer.SqlTable = TempTableName(statistic.id, statistic.suffix);
    answer.SqlInitialOrder = statistic.initialOrder;
    // The mandator id is quoted into the filter, giving __MANDATOR_ID = 'id'.
    answer.SqlAdditionalFilter = u"__MANDATOR_ID = '"_qs + mandator + u'\'';
    answer.BaseTableDelete = u"COMMISSION"_qs;
    return answer;
}

// The answer to a double-click on a commission's row: open the COMMISSION record with that id.
TKestrumPluginClickResponse commissionAnswer(const QString& id)
{
    TKestrumPluginClickResponse answer;
    answer.Handled = true;
    answer.Action = craObject;
    answer.ObjTable = u"COMMISSION"_qs;
    answer.ObjId = QUuid::fromString(id);
    return answer;
}

} // namespace

// Initializing the plug-ins writes one STATISTICS row per statistic, numbered 100, 200 and 300;
// the version info opens with the file name in brackets.
TEST_F(FoldmerePlugin, RegistersItsThreeStatisticsAndDescribesItself)
{
    TKestrumPluginClient::InitAllPlugins(db.connection());
    auto table = GetTable(db.connection(), u"select ID, PLUGIN, NO, NAME from STATISTICS order by NO"_qs);
    ASSERT_EQ(table->rowCount(), 3);
    const QStringList ids{u"{862A4FA7-A508-44F6-AFFF-090378342741}"_qs, u"{FAA3A129-9307-410D-BAEB-D3DF1B34D235}"_qs,
                          u"{DFB5D0CB-9746-4C23-8746-6DA9BD5DFA74}"_qs};
    const QStringList names{u"Commissions without folders"_qs, u"Commission folders not existing"_qs,
                            u"Comparison File System folders / Database folders"_qs};
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(table->value(row, 0).toString(), ids[row]);
        EXPECT_EQ(table->value(row, 1).toString(), u"Foldmere");
        EXPECT_EQ(table->value(row, 2).toInt(), 100 * (row + 1));
        EXPECT_EQ(table->value(row, 3).toString(), names[row]);
    }
    QStringList about;
    TKestrumPluginClient::GetVersionInfoOfPlugins(about);
    EXPECT_EQ(about, (QStringList{u"[ Foldmere.spl ]"_qs, u"Foldmere Plugin 1.0 by the Kestrum2 developers"_qs,
                                  u"Copyright (C) the Kestrum2 developers"_qs, u"License: Apache 2.0"_qs}));
    EXPECT_TRUE(ui.errors.isEmpty()) << ui.errors.join(u'|').toStdString();
}

// Here "abc" and "" count as no folder and "/art" does not; the commission with a NULL folder is
// not among the expected rows.
TEST_F(FoldmerePlugin, CommissionsWithoutFoldersAreThoseWithAFolderTextShorterThanFourCharacters)
{
    const QString abc = commission(u"Short"_qs, u"abc"_qs);
    const QString empty = commission(u"Empty"_qs, u""_qs);
    commission(u"Null"_qs, QVariant());
    commission(u"Long"_qs, u"/art"_qs);
    // A commission event gives Short the art status idea; Empty has no event and shows <null>.
    db.insert(u"insert into COMMISSION_EVENT (ID, COMMISSION_ID, DATE, STATE) values (?, ?, '2025-01-01 00:00:00', 'idea')"_qs,
              {abc});
    const QString other = db.addMandator(u"Other"_qs);
    // A short folder under the other mandator, listed only when reading rows as Other.
    commission(u"Elsewhere"_qs, u"ab"_qs, db.addArtist(other, u"Otto"_qs));

    EXPECT_EQ(click(kNoFolderId), expectedAnswer(NoFolderStatistic(), mandator));
    EXPECT_EQ(rows(NoFolderStatistic(), u"__ID, ARTIST, NAME, ART_STATUS, FOLDER"_qs),
              (QList<QStringList>{{empty, u"Anna"_qs, u"Empty"_qs, u"<null>"_qs, u""_qs},
                                  {abc, u"Anna"_qs, u"Short"_qs, u"idea"_qs, u"abc"_qs}}));
    EXPECT_EQ(rows(NoFolderStatistic(), u"NAME"_qs, other), (QList<QStringList>{{u"Elsewhere"_qs}}));

    // The view follows the books; a refresh makes it anew.
    ExecSql(db.connection(), u"update COMMISSION set FOLDER = '/art/x' where ID = ?"_qs, {abc});
    EXPECT_EQ(click(kNoFolderId, RefreshStatisticItemGuid), expectedAnswer(NoFolderStatistic(), mandator));
    EXPECT_EQ(rows(NoFolderStatistic(), u"NAME"_qs), (QList<QStringList>{{u"Empty"_qs}}));

    // A row's id as the item answers with that commission to open.
    EXPECT_EQ(click(kNoFolderId, QUuid::fromString(abc)), commissionAnswer(abc));
    EXPECT_TRUE(ui.errors.isEmpty()) << ui.errors.join(u'|').toStdString();
}

// Each open and refresh tests every commission folder on disk: a dangling link, a link to itself,
// a plain file and a path never made count as not existing, a link to a real folder as existing.
TEST_F(FoldmerePlugin, FoldersNotExistingAreReadFromTheDiskOnEveryOpenAndRefresh)
{
    const QString kept = tree.folder(u"art/Kept"_qs);
    const QString later = tree.folder(u"art/Deleted later"_qs);
    tree.folder(u"elsewhere/target"_qs);
    const QString linked = tree.link(tree.path(u"elsewhere/target"_qs), u"art/Linked"_qs);
    const QString dangling = tree.link(tree.path(u"art/nowhere"_qs), u"art/Dangling"_qs);
    const QString loop = tree.link(tree.path(u"art/Loop"_qs), u"art/Loop"_qs);
    const QString file = tree.file(u"art/a file"_qs);
    // Never created; its quotes, semicolon and comment marks must come back unchanged in FOLDER.
    const QString odd = tree.path(u"art/Ärger 'quoted'); drop table COMMISSION; -- 100% [x]"_qs);

    commission(u"Kept"_qs, kept);
    const QString laterId = commission(u"Later"_qs, later);
    commission(u"Linked"_qs, linked);
    const QString danglingId = commission(u"Dangling"_qs, dangling);
    const QString loopId = commission(u"Loop"_qs, loop);
    const QString fileId = commission(u"File"_qs, file);
    const QString oddId = commission(u"Odd"_qs, odd);
    commission(u"Short"_qs, u"abc"_qs);
    commission(u"Null"_qs, QVariant());
    const QString other = db.addMandator(u"Other"_qs);
    commission(u"Elsewhere"_qs, tree.path(u"gone"_qs), db.addArtist(other, u"Otto"_qs));

    EXPECT_EQ(click(kNotExistingId), expectedAnswer(NotExistingStatistic(), mandator));
    const QString columns = u"__ID, ARTIST, NAME, FOLDER"_qs;
    // Short ("abc") and Null are not listed: they count as having no folder, not as a missing one.
    QList<QStringList> missing{{danglingId, u"Anna"_qs, u"Dangling"_qs, dangling},
                               {fileId, u"Anna"_qs, u"File"_qs, file},
                               {loopId, u"Anna"_qs, u"Loop"_qs, loop},
                               {oddId, u"Anna"_qs, u"Odd"_qs, odd}};
    EXPECT_EQ(rows(NotExistingStatistic(), columns), missing);
    EXPECT_EQ(rows(NotExistingStatistic(), u"NAME"_qs, other), (QList<QStringList>{{u"Elsewhere"_qs}}));
    // The fill only reads COMMISSION: all ten commissions remain.
    EXPECT_EQ(GetScalar(db.connection(), u"select count(*) from COMMISSION"_qs).toInt(), 10);

    ASSERT_TRUE(tree.remove(u"art/Deleted later"_qs));
    EXPECT_EQ(click(kNotExistingId, RefreshStatisticItemGuid), expectedAnswer(NotExistingStatistic(), mandator));
    // Later goes between File and Loop, the rows being in name order.
    missing.insert(2, {laterId, u"Anna"_qs, u"Later"_qs, later});
    EXPECT_EQ(rows(NotExistingStatistic(), columns), missing);

    EXPECT_EQ(click(kNotExistingId, QUuid::fromString(fileId)), commissionAnswer(fileId));
    EXPECT_TRUE(ui.errors.isEmpty()) << ui.errors.join(u'|').toStdString();
}

// A refill that fails partway keeps the earlier result: the host reports the failed call and the
// table still holds only the first fill's row.
TEST_F(FoldmerePlugin, AFillThatFailsOnARowLeavesTheRowsOfTheLastFill)
{
    const QString id = commission(u"Gone"_qs, tree.path(u"gone"_qs));
    click(kNotExistingId);
    ASSERT_EQ(count(NotExistingStatistic()), 1);

    // A commission without artist belongs to no mandator: its row cannot be stored.
    db.insert(u"insert into COMMISSION (ID, ARTIST_ID, NAME, FOLDER) values (?, NULL, 'Orphan', ?)"_qs,
              {tree.path(u"gone too"_qs)});
    // A valid new row; it must not appear, since the whole failed refill is dropped.
    commission(u"Also gone"_qs, tree.path(u"gone as well"_qs));
    click(kNotExistingId, RefreshStatisticItemGuid);
    // Exactly one error is reported, the failed call itself.
    EXPECT_EQ(ui.errors, QStringList{callFailed()});
    EXPECT_EQ(rows(NotExistingStatistic(), u"__ID"_qs), (QList<QStringList>{{id}}));
}

TEST_F(FoldmerePlugin, TheComparisonListsFoldersOnlyOnDiskAndCommissionsWhoseFolderIsNotThere)
{
    const QString base = tree.path(u"base"_qs);
    tree.folder(u"base/A"_qs);
    tree.folder(u"base/B"_qs);
    tree.folder(u"base/It's 100% [x]"_qs);
    tree.folder(u"base/Ärger"_qs);
    tree.folder(u"base/.hidden"_qs);
    tree.folder(u"elsewhere/target"_qs);
    tree.link(tree.path(u"elsewhere/target"_qs), u"base/linked"_qs);
    tree.link(tree.path(u"base/loop"_qs), u"base/loop"_qs);
    tree.file(u"base/file.txt"_qs);

    commission(u"Lower a"_qs, base + u"/a"_qs);                    // matches A: ASCII case is ignored
    const QString slash = commission(u"Slash"_qs, base + u"/B/"_qs); // a trailing separator does not match
    const QString other = commission(u"Other"_qs, u"/other/C"_qs);
    const QString none = commission(u"None"_qs, QVariant());
    const QString umlaut = commission(u"Umlaut"_qs, base + u"/ärger"_qs); // Ä is not folded
    commission(u"Quotes"_qs, base + u"/It's 100% [x]"_qs);
    const QString secondMandator = db.addMandator(u"Second"_qs);
    const QString otto = db.addArtist(secondMandator, u"Otto"_qs);
    commission(u"Linked"_qs, base + u"/linked"_qs, otto);            // recorded under another mandator
    commission(u"Hidden"_qs, base + u"/.hidden"_qs, otto);
    const QString ottos = commission(u"Outside"_qs, u"/other/D"_qs, otto);

    // The guess is the most frequent parent folder; accepting it compares with it.
    ModalAnswerer answerer;
    // An empty answer accepts the suggested base, here base, the parent of most commission
    // folders.
    answerer.type(QString());
    EXPECT_EQ(click(kCompareId), expectedAnswer(CompareStatistic(), mandator));
    ASSERT_EQ(answerer.seen.size(), 1);
    EXPECT_EQ(answerer.seen[0].title, u"Comparison File System folders / Database folders");
    EXPECT_EQ(answerer.seen[0].text,
              u"Enter the commission base path which should be compared with the commission folders in the database");

    const QString notOnDisk = u"InDatabase / NoBaseCommissionFolder"_qs;
    const QString notInBooks = u"NotInDatabase / HasBaseCommissionFolder"_qs;
    const QString columns = u"__PROBLEM_INT, PROBLEM, COMMISSION, FOLDER"_qs;
    // Problem-2 rows, in the database but not on disk, come before problem-1 rows, on disk but not
    // in the database. A is matched by "/a", the quoted folder by its exact text, linked and
    // .hidden by Otto's commissions despite their other mandator; the loop link and the file are
    // not folders.
    EXPECT_EQ(rows(CompareStatistic(), columns),
              (QList<QStringList>{{u"2"_qs, notOnDisk, u"None by Anna"_qs, u""_qs},
                                  {u"2"_qs, notOnDisk, u"Other by Anna"_qs, u"/other/C"_qs},
                                  {u"2"_qs, notOnDisk, u"Slash by Anna"_qs, base + u"/B/"_qs},
                                  {u"2"_qs, notOnDisk, u"Umlaut by Anna"_qs, base + u"/ärger"_qs},
                                  {u"1"_qs, notInBooks, u"<null>"_qs, base + u"/B"_qs},
                                  {u"1"_qs, notInBooks, u"<null>"_qs, base + u"/Ärger"_qs}}));
    // The commission rows carry the commissions' ids, so a double-click on them can open the
    // commission.
    EXPECT_EQ(rows(CompareStatistic(), u"__ID"_qs).mid(0, 4),
              (QList<QStringList>{{none}, {other}, {slash}, {umlaut}}));
    // Otto's folder outside base appears only for the second mandator; the disk-only folders went
    // to Mandy, who asked.
    EXPECT_EQ(rows(CompareStatistic(), columns, secondMandator),
              (QList<QStringList>{{u"2"_qs, notOnDisk, u"Outside by Otto"_qs, u"/other/D"_qs}}));
    EXPECT_EQ(GetScalar(db.connection(), u"select __ID from "_qs + SqlBracket(ObjectName(CompareStatistic())) +
                                             u" where FOLDER = '/other/D'"_qs).toString(), ottos);

    // A base typed with a trailing separator gives the same entries.
    answerer.type(base + u'/');
    EXPECT_EQ(click(kCompareId, RefreshStatisticItemGuid), expectedAnswer(CompareStatistic(), mandator));
    // With base typed plus a separator, the disk-only rows still read base/B and base/Ärger, not
    // base//B.
    EXPECT_EQ(rows(CompareStatistic(), u"FOLDER"_qs).mid(4), (QList<QStringList>{{base + u"/B"_qs}, {base + u"/Ärger"_qs}}));

    // Folders only on disk go to the mandator who asked.
    answerer.type(QString());
    // As the second mandator asks, the disk-only folders become that mandator's rows, next to
    // Otto's missing one, and Mandy keeps only her four commission rows.
    EXPECT_EQ(click(kCompareId, OpenStatisticItemGuid, secondMandator), expectedAnswer(CompareStatistic(), secondMandator));
    EXPECT_EQ(rows(CompareStatistic(), u"__PROBLEM_INT"_qs, secondMandator),
              (QList<QStringList>{{u"2"_qs}, {u"1"_qs}, {u"1"_qs}}));
    EXPECT_EQ(rows(CompareStatistic(), u"__PROBLEM_INT"_qs), (QList<QStringList>{{u"2"_qs}, {u"2"_qs}, {u"2"_qs}, {u"2"_qs}}));
    EXPECT_TRUE(answerer.allAnswered());
    EXPECT_TRUE(ui.errors.isEmpty()) << ui.errors.join(u'|').toStdString();
}

// Only Ärger is expected, and no problem-2 row, since both commission folders match a folder on
// disk.
TEST_F(FoldmerePlugin, FolderNamesDifferingOnlyInTheCaseOfOtherLettersAreTwoFolders)
{
    const QString base = tree.path(u"base"_qs);
    tree.folder(u"base/Ärger"_qs);
    tree.folder(u"base/ärger"_qs);
    tree.folder(u"base/Anna"_qs);
    tree.folder(u"base/anna"_qs);
    commission(u"Umlaut"_qs, base + u"/ärger"_qs);
    commission(u"Ascii"_qs, base + u"/ANNA"_qs);
    ModalAnswerer answerer;
    answerer.type(base);
    click(kCompareId);
    // "ANNA" stands for both spellings of Anna; "ärger" only for itself.
    EXPECT_EQ(rows(CompareStatistic(), u"__PROBLEM_INT, FOLDER"_qs),
              (QList<QStringList>{{u"1"_qs, base + u"/Ärger"_qs}}));
}

// Cancelling throws SilentAbort and empties the table, on a refresh as on an open, with no beep
// and no error.
TEST_F(FoldmerePlugin, CancellingTheBaseFolderQuestionEmptiesTheComparisonAndAbortsQuietly)
{
    tree.folder(u"base/A"_qs);
    commission(u"Elsewhere"_qs, u"/other/C"_qs);
    ModalAnswerer answerer;
    answerer.type(tree.path(u"base"_qs));
    click(kCompareId);
    ASSERT_EQ(count(CompareStatistic()), 2);

    for (const QUuid& item : {RefreshStatisticItemGuid, OpenStatisticItemGuid}) {
        // The false makes the answerer cancel the question instead of accepting it.
        answerer.type(QString(), false);
        EXPECT_THROW(click(kCompareId, item), SilentAbort);
        EXPECT_EQ(count(CompareStatistic()), 0);
    }
    EXPECT_TRUE(answerer.allAnswered());
    EXPECT_EQ(ui.beeps, 0);
    EXPECT_TRUE(ui.errors.isEmpty()) << ui.errors.join(u'|').toStdString();
}

// A base that is missing, is a file or is left empty makes the refresh fail with the host's error,
// and the table keeps the rows of the last fill.
TEST_F(FoldmerePlugin, ABaseFolderThatCannotBeListedFailsAndLeavesTheLastComparison)
{
    tree.folder(u"base/A"_qs);
    commission(u"Elsewhere"_qs, u"/other/C"_qs);
    ModalAnswerer answerer;
    answerer.type(tree.path(u"base"_qs));
    click(kCompareId);
    const QList<QStringList> before = rows(CompareStatistic(), u"__ID, FOLDER"_qs);
    ASSERT_EQ(before.size(), 2);

    const QString file = tree.file(u"plain.txt"_qs);
    for (const QString& path : {tree.path(u"missing"_qs), file, QString()}) {
        ui.errors.clear();
        answerer.type(path.isEmpty() ? u"\b"_qs : path); // the empty answer: the default deleted
        click(kCompareId, RefreshStatisticItemGuid);
        EXPECT_EQ(ui.errors, QStringList{callFailed()}) << path.toStdString();
        // The rows, ids included, are the very ones of the first fill.
        EXPECT_EQ(rows(CompareStatistic(), u"__ID, FOLDER"_qs), before);
    }
    EXPECT_TRUE(answerer.allAnswered());
}

TEST_F(FoldmerePlugin, ADoubleClickOpensTheFolderOnDiskOrTheCommission)
{
    const QString onlyOnDisk = tree.folder(u"base/Ünïcödé 'folder' 100%"_qs);
    const QString gone = tree.folder(u"base/Gone soon"_qs);
    const QString id = commission(u"Elsewhere"_qs, u"/other/C"_qs);
    ModalAnswerer answerer;
    answerer.type(tree.path(u"base"_qs));
    click(kCompareId);
    // Looks up a row's __ID by its FOLDER; disk-only folders have an id of their own, used here as
    // the double-clicked item.
    auto idOf = [&](const QString& folder) {
        return QUuid::fromString(GetScalar(db.connection(), u"select __ID from "_qs +
                                                                 SqlBracket(ObjectName(CompareStatistic())) +
                                                                 u" where FOLDER = ?"_qs, {folder}).toString());
    };

    TKestrumPluginClickResponse folderAnswer = click(kCompareId, idOf(onlyOnDisk));
    EXPECT_TRUE(folderAnswer.Handled);
    EXPECT_EQ(folderAnswer.Action, craNone);
    // The folder reaches the URL handler as a local file URL; the answer is handled but asks the
    // host for nothing, and no record window opens.
    EXPECT_EQ(desktop.urls, QList<QUrl>{QUrl::fromLocalFile(onlyOnDisk)});
    EXPECT_TRUE(ui.opened.isEmpty());

    EXPECT_EQ(click(kCompareId, QUuid::fromString(id)), commissionAnswer(id));

    // A folder removed since the fill, or a row that is not there: nothing opens, the host beeps.
    ASSERT_TRUE(tree.remove(u"base/Gone soon"_qs));
    // A folder gone since the fill and an unknown id are both left unhandled; the fake UI counts
    // one beep for each.
    EXPECT_FALSE(click(kCompareId, idOf(gone)).Handled);
    EXPECT_FALSE(click(kCompareId, QUuid::createUuid()).Handled);
    EXPECT_EQ(ui.beeps, 2);
    EXPECT_EQ(desktop.urls.size(), 1);
    EXPECT_TRUE(ui.errors.isEmpty()) << ui.errors.join(u'|').toStdString();
}

TEST_F(FoldmerePlugin, StatisticsOfOtherPluginsAreLeftToThem)
{
    // A statistic id not among Foldmere's three is left unhandled, and the host beeps once.
    EXPECT_FALSE(click(QUuid::createUuid()).Handled);
    EXPECT_EQ(ui.beeps, 1);
    EXPECT_TRUE(ui.errors.isEmpty());
}

// CommissionFoldersSql must give the same rows as vw_COMMISSION joined to ARTIST: mandator,
// folder, project name and id, compared with except both ways. The orphan, without an artist, is
// still one of the four rows, with a NULL mandator.
TEST(FoldmereComparison, ReadsTheRowsAndValuesOfTheCommissionView)
{
    TestDatabase db;
    const QString mandator = db.addMandator(u"M"_qs);
    const QString artist = db.addArtist(mandator, u"Artist"_qs);
    const QString client = db.addArtist(mandator, u"Client"_qs, false);
    db.addCommission(artist, u"Drawn"_qs);
    db.addCommission(client, u"Ordered"_qs);
    // A commission with a NULL name.
    db.insert(u"insert into COMMISSION (ID, ARTIST_ID, NAME, FOLDER) values (?, ?, NULL, '/x')"_qs, {artist});
    db.insert(u"insert into COMMISSION (ID, ARTIST_ID, NAME, FOLDER) values (?, NULL, 'Orphan', '/y')"_qs, {});
    // Drawn's folder becomes "Ä/Drawn", a text outside ASCII.
    ExecSql(db.connection(), u"update COMMISSION set FOLDER = 'Ä/' || NAME where NAME = 'Drawn'"_qs);
    const QString view = u"select art.MANDATOR_ID, cm.FOLDER, cm.PROJECT_NAME, cm.ID from vw_COMMISSION cm "
                         "left join ARTIST art on art.ID = cm.ARTIST_ID"_qs;
    const QString ours = CommissionFoldersSql();
    auto differences = [&](const QString& a, const QString& b) {
        return GetScalar(db.connection(), u"select count(*) from (%1 except %2)"_qs.arg(a, b)).toInt();
    };
    EXPECT_EQ(GetScalar(db.connection(), u"select count(*) from (%1)"_qs.arg(ours)).toInt(), 4);
    EXPECT_EQ(differences(ours, view), 0);
    EXPECT_EQ(differences(view, ours), 0);
    // A project name reads "name by artist", or "name for client" for an artist added with false;
    // the NULL-name and orphan rows add nothing, as group_concat skips NULLs.
    EXPECT_EQ(GetScalar(db.connection(), u"select group_concat(PROJECT_NAME, '|') from (%1 order by 4)"_qs.arg(ours))
                  .toString(),
              u"Drawn by Artist|Ordered for Client"_qs);
}

// GuessBaseFolder counts the commissions by the parent of their folder, ignoring ASCII case, and
// returns the most frequent; the commissions without a folder form one group, whose guess is
// empty.
TEST(FoldmereBaseFolder, TheGuessIsTheMostFrequentParentFolder)
{
    TestDatabase db;
    const QString artist = db.addArtist(db.addMandator(u"M"_qs), u"A"_qs);
    auto guess = [&] { return GuessBaseFolder(db.connection()); };
    // With no commissions the guess is empty.
    EXPECT_EQ(guess(), u"");
    // A new commission has a NULL folder, so each update sets only the one just added; the comma
    // runs both calls for each folder.
    for (const char16_t* folder : {u"/art/one", u"/ART/two", u"/pics/x", u"/pics/y/", u"plain"})
        db.addCommission(artist, u"c"_qs), ExecSql(db.connection(), u"update COMMISSION set FOLDER = ? where FOLDER is null"_qs,
                                                   {QString::fromUtf16(folder)});
    EXPECT_EQ(guess(), u"/art"); // "/art" and "/ART" are one folder; "/pics/y/" has the parent "/pics/y"
    for (int i = 0; i < 3; ++i)
        db.addCommission(artist, u"c"_qs);
    EXPECT_EQ(guess(), u""); // three without a folder outnumber them
}

#include "FoldmerePluginTest.moc"
