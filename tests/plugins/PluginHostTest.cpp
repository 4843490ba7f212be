/*
 * Drives the plug-in host end to end. Statistics plug-ins are placed as *.spl shared libraries in
 * a program folder, and InitAllPlugins registers their statistics into the STATISTICS table.
 * ClickEvent asks the files in name order until one handles a click, and HandleClickResponse turns
 * the answer into calls on the recording user interface. Broken files are reported through that
 * interface's error list while the walk continues. The fixture gives each test a database with one
 * mandator, the recording interface and a program folder; askedPlugins reads back the call-log
 * table that the plug-ins write on each click.
 */
#include <array>
#include <cstdint>

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QUuid>

#include "common/Errors.h"
#include "db/ConnHelper.h"
#include "platform/SharedLibrary.h"
#include "plugins/host/KestrumPluginClient.h"
#include "plugins/host/PluginFiles.h"
#include "plugins/share/KestrumPluginShare.h"
#include "tests/plugins/FakePluginUi.h"
#include "tests/plugins/TestPluginIds.h"
#include "tests/plugins/TestPlugins.h"
#include "tests/support/TempHome.h"

using namespace kestrum;
using namespace kestrum::test;
namespace ids = kestrum::testplugin;

namespace {

class PluginHost : public ::testing::Test {
protected:
    test::TestDatabase db;
    FakePluginUi ui;
    ProgramFolder folder;
    // Members are built in declaration order, so db exists by the time this mandator row is added.
    QUuid mandator = QUuid::fromString(db.addMandator(QStringLiteral("Mandy")));

    QStringList registered()
    {
        QStringList names;
        // Each row reads as 'PLUGIN: NAME', sorted by plug-in name and then by the statistic's
        // number within it.
        auto rows = GetTable(db.connection(), QStringLiteral("select PLUGIN || ': ' || NAME from STATISTICS order by PLUGIN, NO"));
        for (int row = 0; row < rows->rowCount(); ++row)
            names.append(rows->value(row, 0).toString());
        return names;
    }
    // Which plug-ins were asked, in order.
    QStringList askedPlugins()
    {
        QStringList plugins;
        // Before any plug-in has created the call-log table there is nothing to read, which counts
        // as nobody asked.
        if (!TableExists(db.connection(), QString::fromUtf16(ids::kCallLog)))
            return plugins;
        // Rows come back in rowid order, which follows insertion here, so the list gives the order
        // in which the plug-ins were asked.
        auto rows = GetTable(db.connection(), QStringLiteral("select PLUGIN from %1 order by rowid")
                                                  .arg(SqlBracket(QString::fromUtf16(ids::kCallLog))));
        for (int row = 0; row < rows->rowCount(); ++row)
            plugins.append(rows->value(row, 0).toString());
        return plugins;
    }
    // The default item opens the statistic itself; passing a row's id instead clicks that row, as
    // the drill-down tests do.
    TKestrumPluginClickResponse click(const QUuid& statistic, const QUuid& item = OpenStatisticItemGuid)
    {
        return TKestrumPluginClient::ClickEvent(db.connection(), mandator, statistic, item);
    }
    // Expected error texts go through formatMessage with the same patterns, so cases differ only
    // in the values filled into the placeholders.
    QString message(const QString& pattern, const QStringList& args) { return formatMessage(pattern, args); }
};

// These are the statistics the good plug-in registers, in its own statistic order; registered()
// keeps this order because they share one plug-in name.
const QStringList kGoodStatistics{
    QStringLiteral("Test statistics: Commissions by status"), QStringLiteral("Test statistics: Artists & clients"),
    QStringLiteral("Test statistics: Cancelled by the user"), QStringLiteral("Test statistics: Nothing to show"),
    QStringLiteral("Test statistics: Odd name"),              QStringLiteral("Test statistics: Formats"),
    QStringLiteral("Test statistics: Bad formats"),           QStringLiteral("Test statistics: Format on text"),
    QStringLiteral("Test statistics: Without key"),
};

} // namespace

TEST_F(PluginHost, WithoutPluginFilesRegistrationStillEmptiesAndAClickOnlyBeeps)
{
    // This is a leftover row from a plug-in named Gone; registration clears it even though no
    // plug-in file is there to replace it.
    ExecSql(db.connection(), QStringLiteral("insert into STATISTICS (ID, PLUGIN, NO, NAME) values (?, 'Gone', 1, 'Old')"),
            {GuidToSql(ids::kSecond)});
    TKestrumPluginClient::InitAllPlugins(db.connection());
    EXPECT_TRUE(registered().isEmpty());

    // With no plug-in to ask, the click comes back unhandled and the user hears exactly one beep.
    const TKestrumPluginClickResponse response = click(ids::kCommissions);
    EXPECT_FALSE(response.Handled);
    EXPECT_EQ(ui.beeps, 1);

    QStringList lines;
    TKestrumPluginClient::GetVersionInfoOfPlugins(lines);
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_TRUE(ui.errors.isEmpty());
}

TEST_F(PluginHost, EveryBrokenFileGivesItsMessageOnceAndTheWalkGoesOn)
{
    // The a_ to h_ prefixes fix the walk order. h_other.so is skipped because only *.spl files
    // count, while the folder f_folder.spl still counts and fails to load.
    const QString good = folder.add(QStringLiteral("a_good.spl"), goodPlugin());
    const QString noId = folder.add(QStringLiteral("b_noid.spl"), noIdPlugin());
    const QString foreign = folder.add(QStringLiteral("c_foreign.spl"), foreignPlugin());
    const QString fails = folder.add(QStringLiteral("d_fails.spl"), failingPlugin());
    const QString notElf = folder.addText(QStringLiteral("e_text.spl"), "not a shared object\n");
    const QString dir = folder.addFolder(QStringLiteral("f_folder.spl"));
    folder.add(QStringLiteral("g_second.spl"), secondPlugin());
    folder.addText(QStringLiteral("h_other.so"), "ignored: not named *.spl\n");

    const QString notValid = QStringLiteral("%s is not a valid KESTRUM2 Statistics Plugin");
    const QString failedToLoad = QStringLiteral("Failed to load %s");
    const QString callFailed = QStringLiteral("Call to %s failed in %s");

    TKestrumPluginClient::InitAllPlugins(db.connection());
    // There is one message per broken file, in file order: two files that are not valid plug-ins,
    // one whose InitW failed, and two that cannot be loaded at all.
    EXPECT_EQ(ui.errors, (QStringList{message(notValid, {noId}), message(notValid, {foreign}),
                                      message(callFailed, {QStringLiteral("InitW"), fails}),
                                      message(failedToLoad, {notElf}), message(failedToLoad, {dir})}));
    // Rows registered before InitW failed stay.
    EXPECT_EQ(registered(), (QStringList{QStringLiteral("Failing calls: Registered before the failure"),
                                         QStringLiteral("Second statistics: Second statistic")} +
                             kGoodStatistics));

    // Only the second plug-in knows kSecond: every file before it is tried.
    ui.errors.clear();
    // The errors repeat on every walk, this time naming ClickEventW for the failing file. The call
    // log shows that the good plug-in was asked first and declined before the second one answered.
    const TKestrumPluginClickResponse response = click(ids::kSecond);
    EXPECT_TRUE(response.Handled);
    EXPECT_EQ(response.StatName, u"Second statistic");
    EXPECT_EQ(ui.errors, (QStringList{message(notValid, {noId}), message(notValid, {foreign}),
                                      message(callFailed, {QStringLiteral("ClickEventW"), fails}),
                                      message(failedToLoad, {notElf}), message(failedToLoad, {dir})}));
    EXPECT_EQ(askedPlugins(), (QStringList{QStringLiteral("Test statistics"), QStringLiteral("Second statistics")}));
    EXPECT_EQ(ui.beeps, 0);

    // The About lines: file name only, an empty line between plug-ins, the
    // more-info line only where there is one.
    ui.errors.clear();
    QStringList lines;
    TKestrumPluginClient::GetVersionInfoOfPlugins(lines);
    // d_fails.spl is listed although its calls fail. g_second.spl has no more-info line, and no
    // empty line follows the last plug-in.
    EXPECT_EQ(lines, (QStringList{
                         QStringLiteral("[ a_good.spl ]"), QStringLiteral("Test statistics 1.0 by Test author"),
                         QStringLiteral("(C) Test"), QStringLiteral("License: MIT"),
                         QStringLiteral("https://example.org/test"), QString(),
                         QStringLiteral("[ d_fails.spl ]"), QStringLiteral("Failing calls 1.0 by Test author"),
                         QStringLiteral("(C) Test"), QStringLiteral("License: MIT"),
                         QStringLiteral("https://example.org/test"), QString(),
                         QStringLiteral("[ g_second.spl ]"), QStringLiteral("Second statistics 1.0 by Test author"),
                         QStringLiteral("(C) Test"), QStringLiteral("License: MIT")}));
    // Here the failing plug-in adds no message; only files that are not valid or cannot load are
    // reported.
    EXPECT_EQ(ui.errors, (QStringList{message(notValid, {noId}), message(notValid, {foreign}),
                                      message(failedToLoad, {notElf}), message(failedToLoad, {dir})}));
    Q_UNUSED(good);
}

TEST_F(PluginHost, TheFirstFileByNameThatHandlesAClickWinsAndTheNextIsNotAsked)
{
    struct Case {
        QString first;
        QString second;
        QString statName;
        QString asked;
    };
    const Case cases[] = {
        {goodPlugin(), secondPlugin(), QStringLiteral("Commissions by status"), QStringLiteral("Test statistics")},
        {secondPlugin(), goodPlugin(), QStringLiteral("Commissions by status (second)"), QStringLiteral("Second statistics")},
    };
    // Files are added B before A, yet name order puts A.spl first either way; once it handles the
    // click, B.spl is never asked.
    for (const Case& c : cases) {
        ProgramFolder own;
        own.add(QStringLiteral("B.spl"), c.second);
        own.add(QStringLiteral("A.spl"), c.first);
        // The call log is dropped each round, so askedPlugins shows only this click.
        ExecSql(db.connection(), QStringLiteral("drop table if exists %1").arg(SqlBracket(QString::fromUtf16(ids::kCallLog))));
        const TKestrumPluginClickResponse response = click(ids::kCommissions);
        EXPECT_EQ(response.StatName, c.statName);
        EXPECT_EQ(askedPlugins(), QStringList{c.asked});
    }
}

TEST_F(PluginHost, AnswersThatEndTheSearch)
{
    folder.add(QStringLiteral("a.spl"), goodPlugin());
    folder.add(QStringLiteral("b.spl"), secondPlugin());

    // Handled with craNone: no beep, no action, nobody else asked.
    const TKestrumPluginClickResponse nothing = click(ids::kNothing);
    EXPECT_TRUE(nothing.Handled);
    EXPECT_EQ(nothing.Action, craNone);
    HandleClickResponse(db.connection(), mandator, nothing);
    EXPECT_EQ(ui.beeps, 0);
    EXPECT_TRUE(ui.opened.isEmpty());
    EXPECT_TRUE(ui.statistics.isEmpty());
    // Only the first plug-in is in the log: a handled answer ends the search, even one with no
    // action.
    EXPECT_EQ(askedPlugins(), QStringList{QStringLiteral("Test statistics")});

    // craAbort ends the user's action silently.
    EXPECT_THROW(click(ids::kCancel), SilentAbort);
    // The log holds the earlier click and this one, both to the first plug-in, so aborting also
    // stops the search; no error is shown.
    EXPECT_EQ(askedPlugins().size(), 2);
    EXPECT_TRUE(ui.errors.isEmpty());

    // An item nobody knows: everybody is asked, one beep.
    const TKestrumPluginClickResponse unknown = click(ids::kCommissions, ids::kUnknownItem);
    EXPECT_TRUE(unknown.Handled); // a commission row opens the COMMISSION window, whether the row exists or not
    const TKestrumPluginClickResponse none = click(ids::kSecond, ids::kUnknownItem);
    // The second statistic does not know the item either, so after every file has been asked the
    // click is unhandled and beeps once.
    EXPECT_FALSE(none.Handled);
    EXPECT_EQ(ui.beeps, 1);
}

TEST_F(PluginHost, HandleClickResponseOpensWhatTheAnswerSays)
{
    TKestrumPluginClickResponse response;
    response.Action = craObject;
    response.ObjTable = QStringLiteral("ARTIST");
    response.ObjId = ids::kUnknownItem;
    // Handled is still false here, so even a craObject answer opens nothing.
    HandleClickResponse(db.connection(), mandator, response); // not handled: nothing
    EXPECT_TRUE(ui.opened.isEmpty());

    response.Handled = true;
    HandleClickResponse(db.connection(), mandator, response);
    ASSERT_EQ(ui.opened.size(), 1);
    EXPECT_EQ(ui.opened[0].first, u"ARTIST");
    EXPECT_EQ(ui.opened[0].second, ids::kUnknownItem);

    response.Action = craStatistics;
    response.StatId = ids::kCommissions;
    HandleClickResponse(db.connection(), mandator, response);
    ASSERT_EQ(ui.statistics.size(), 1);
    EXPECT_EQ(ui.statistics[0].connectionString, db.connection().connectionString());
    EXPECT_EQ(ui.statistics[0].mandatorId, mandator);
    EXPECT_EQ(ui.statistics[0].response.StatId, ids::kCommissions);

    // An action value outside the known ones is ignored like craNone: neither list grows.
    response.Action = static_cast<TKestrumPluginClickResponseAction>(9);
    HandleClickResponse(db.connection(), mandator, response);
    response.Action = craNone;
    HandleClickResponse(db.connection(), mandator, response);
    EXPECT_EQ(ui.opened.size(), 1);
    EXPECT_EQ(ui.statistics.size(), 1);

    response.Action = craAbort;
    // A craAbort answer is acted on by throwing SilentAbort, the same exception an aborting click
    // produces.
    EXPECT_THROW(HandleClickResponse(db.connection(), mandator, response), SilentAbort);
}

TEST_F(PluginHost, AnAnswerThatRunsPastTheBufferNamesThePluginAndTheNextOneAnswers)
{
    const QString garbled = folder.add(QStringLiteral("a.spl"), garbledPlugin());
    folder.add(QStringLiteral("b.spl"), goodPlugin());
    // a.spl is asked first. Its unreadable answer is reported with the export name and file path,
    // and the search goes on to b.spl, whose answer is returned.
    const TKestrumPluginClickResponse response = click(ids::kCommissions);
    EXPECT_EQ(response.StatName, u"Commissions by status");
    EXPECT_EQ(ui.errors, QStringList{QStringLiteral("ClickEventW in ") + garbled +
                                     QStringLiteral(" wrote an answer that cannot be read: StatName runs past the end of the buffer.")});
}

TEST_F(PluginHost, StatisticsAnswerDescribesTheViewThePluginJustMade)
{
    folder.add(QStringLiteral("good.spl"), goodPlugin());
    const TKestrumPluginClickResponse response = click(ids::kCommissions);
    EXPECT_TRUE(response.Handled);
    EXPECT_EQ(response.Action, craStatistics);
    EXPECT_EQ(response.StatId, ids::kCommissions);
    // The view name is derived from the statistic id and the base name COMMISSIONS, and the view
    // must really exist in the database after the click.
    EXPECT_EQ(response.SqlTable, TempTableName(ids::kCommissions, QStringLiteral("COMMISSIONS")));
    EXPECT_EQ(response.SqlInitialOrder, u"__STATUS_ORDER, ART_STATUS, FOLDER");
    EXPECT_EQ(response.SqlAdditionalFilter, MandatorFilter(mandator));
    EXPECT_EQ(response.BaseTableDelete, u"COMMISSION");
    EXPECT_TRUE(ViewExists(db.connection(), response.SqlTable));

    // A row of the artists statistic drills down into a further statistic.
    const QString artist = db.addArtist(GuidToSql(mandator), QStringLiteral("Ann"));
    // Clicking an artist row of the artists statistic returns another statistic,
    // kArtistCommissions, named after the artist and filtered to that artist's id.
    const TKestrumPluginClickResponse drill = click(ids::kArtists, QUuid::fromString(artist));
    EXPECT_EQ(drill.Action, craStatistics);
    EXPECT_EQ(drill.StatId, ids::kArtistCommissions);
    EXPECT_EQ(drill.StatName, u"Commissions of Ann");
    EXPECT_EQ(drill.SqlAdditionalFilter, QStringLiteral("__ARTIST_ID = '") + artist + u'\'');
}

TEST_F(PluginHost, NoPluginIsCalledInsideAnOpenTransaction)
{
    folder.add(QStringLiteral("good.spl"), goodPlugin());
    db.connection().beginTransaction();
    // An open transaction makes both registering and clicking throw Error before any plug-in runs,
    // which the empty call log after the rollback confirms.
    EXPECT_THROW(TKestrumPluginClient::InitAllPlugins(db.connection()), Error);
    EXPECT_THROW(click(ids::kCommissions), Error);
    db.connection().rollback();
    EXPECT_TRUE(askedPlugins().isEmpty());

    // Outside one, the plug-in writes through its own connection at once.
    TKestrumPluginClient::InitAllPlugins(db.connection());
    EXPECT_EQ(registered(), kGoodStatistics);
}

TEST_F(PluginHost, TheMinimalCExampleRegistersOpensAndClicksThrough)
{
    const QString example = folder.add(QStringLiteral("Minimal.spl"), minimalPlugin());
    TKestrumPluginClient::InitAllPlugins(db.connection());
    EXPECT_EQ(registered(), QStringList{QStringLiteral("Minimal: Mandators")});
    // The example registers exactly one statistic, so the single ID in STATISTICS is its id.
    const QUuid statistic = QUuid::fromString(
        GetScalar(db.connection(), QStringLiteral("select ID from STATISTICS")).toString());

    const TKestrumPluginClickResponse open = click(statistic);
    EXPECT_EQ(open.Action, craStatistics);
    EXPECT_EQ(open.StatName, u"Mandators");
    EXPECT_EQ(open.SqlTable, TempTableName(statistic, QStringLiteral("MANDATORS")));
    // The view the example built holds the fixture's mandator, found by its id in __ID, under its
    // name.
    EXPECT_EQ(GetScalar(db.connection(), QStringLiteral("select NAME from %1 where __ID = ?").arg(SqlBracket(open.SqlTable)),
                        {GuidToSql(mandator)})
                  .toString(),
              u"Mandy");

    const TKestrumPluginClickResponse row = click(statistic, mandator);
    EXPECT_EQ(row.Action, craObject);
    EXPECT_EQ(row.ObjTable, u"MANDATOR");
    EXPECT_EQ(row.ObjId, mandator);

    QStringList lines;
    TKestrumPluginClient::GetVersionInfoOfPlugins(lines);
    // Without a more-info line the example's block has four lines and, being the only plug-in, no
    // trailing empty line.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("[ Minimal.spl ]"), QStringLiteral("Minimal example 1.0 by Kestrum2 developers"),
                                  QStringLiteral("Public domain"), QStringLiteral("License: CC0")}));
    EXPECT_TRUE(ui.errors.isEmpty()) << ui.errors.join(u'\n').toStdString();
    Q_UNUSED(example);
}

// What the contract asks of a plug-in itself, checked on both the C++
// test plug-in and the C example.
TEST_F(PluginHost, PluginExportsHonourNullPointersAndBadArguments)
{
    for (const QString& path : {goodPlugin(), minimalPlugin()}) {
        SCOPED_TRACE(path.toStdString());
        SharedLibrary library(path);
        ASSERT_TRUE(library.isLoaded()) << library.errorString().toStdString();
        auto zyn = library.function<Kestrum2ZynPluginIDFunc>("ZynPluginID");
        auto initW = library.function<Kestrum2InitWFunc>("InitW");
        auto clickW = library.function<Kestrum2ClickEventWFunc>("ClickEventW");
        ASSERT_TRUE(zyn && initW && clickW);
        EXPECT_EQ(library.symbol("NoSuchExport"), nullptr);

        std::array<std::uint8_t, kPluginBufferSize> buffer{};
        // With only a buffer given, ZynPluginID writes the author information there, which must
        // read back with a name; with only the type and version pointers it fills just those.
        EXPECT_FALSE(PluginCallFailed(zyn(nullptr, nullptr, nullptr, buffer.data())));
        TZynPluginAuthorInfo info;
        info.ReadFromMemory(buffer.data());
        EXPECT_FALSE(info.PluginName.isEmpty());
        Kestrum2Guid type{};
        std::uint32_t version = 0;
        EXPECT_FALSE(PluginCallFailed(zyn(&type, nullptr, &version, nullptr)));
        EXPECT_EQ(GuidFromPluginGuid(type), StatisticsPluginTypeGuid);
        EXPECT_EQ(version, 0x01000000u);

        // An empty or missing connection string is refused, and nothing is registered.
        EXPECT_EQ(initW(u""), E_PLUGIN_BAD_ARGS);
        EXPECT_EQ(initW(nullptr), E_PLUGIN_BAD_ARGS);
        EXPECT_EQ(GetScalar(db.connection(), QStringLiteral("select count(*) from STATISTICS")).toInt(), 0);

        const QString connection = db.connection().connectionString();
        const Kestrum2Guid m = GuidToPluginGuid(mandator);
        const Kestrum2Guid foreign = GuidToPluginGuid(ids::kUnknownItem);
        const Kestrum2Guid open = GuidToPluginGuid(OpenStatisticItemGuid);
        // The buffer is filled with 0xAA first, so the two zero bytes after the call prove the
        // plug-in wrote its answer for an unknown statistic; without a buffer the same call is
        // refused.
        buffer.fill(0xAA);
        EXPECT_EQ(clickW(reinterpret_cast<const char16_t*>(connection.utf16()), &m, &foreign, &open, buffer.data()),
                  S_PLUGIN_OK);
        EXPECT_EQ(buffer[0], 0);
        EXPECT_EQ(buffer[1], 0);
        EXPECT_EQ(clickW(reinterpret_cast<const char16_t*>(connection.utf16()), &m, &foreign, &open, nullptr),
                  E_PLUGIN_BAD_ARGS);
    }
    SharedLibrary missing;
    // Loading a file that does not exist fails and leaves an error text.
    EXPECT_FALSE(missing.load(folder.path() + QStringLiteral("/missing.spl")));
    EXPECT_FALSE(missing.errorString().isEmpty());
}

TEST(PluginFiles, SortedByNameWhateverTheirKind)
{
    ProgramFolder folder;
    folder.addText(QStringLiteral("b.spl"), "x");
    folder.addFolder(QStringLiteral("a.spl"));
    folder.addText(QStringLiteral("C.spl"), "x");
    folder.addText(QStringLiteral("c.txt"), "x");
    // C.spl sorts before a.spl, so the comparison is by name with case counted. The folder a.spl
    // is listed like the files, and c.txt is left out.
    EXPECT_EQ(PluginFiles(), (QStringList{folder.path() + QStringLiteral("/C.spl"), folder.path() + QStringLiteral("/a.spl"),
                                          folder.path() + QStringLiteral("/b.spl")}));
}

TEST(PluginDocs, TheGuideShowsTheExamplePluginAsBuilt)
{
    QFile guide(QStringLiteral(KESTRUM_SOURCE_DIR "/docs/PLUGINS.md"));
    QFile example(QStringLiteral(KESTRUM_SOURCE_DIR "/plugins/example/minimal_plugin.c"));
    ASSERT_TRUE(guide.open(QIODevice::ReadOnly));
    ASSERT_TRUE(example.open(QIODevice::ReadOnly));
    // The guide must quote the example source byte for byte inside a c code fence, so changing
    // either file alone breaks this check.
    EXPECT_TRUE(guide.readAll().contains("```c\n" + example.readAll() + "```\n"));
}
