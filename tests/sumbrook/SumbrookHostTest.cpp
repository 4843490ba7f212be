// Sumbrook.spl as built, called through the host against a hand-made book
// (tests/sumbrook/SumbrookBook.h) whose sums were worked out by hand.
#include <array>
#include <cstdint>

#include <gtest/gtest.h>

#include <QStringList>
#include <QUuid>

#include "common/Errors.h"
#include "db/ConnHelper.h"
#include "platform/SharedLibrary.h"
#include "plugins/host/KestrumPlugin.h"
#include "plugins/host/KestrumPluginClient.h"
#include "plugins/share/KestrumPluginShare.h"
#include "tests/sumbrook/SumbrookBook.h"
#include "tests/sumbrook/SumbrookPlugin.h"
#include "tests/support/TempHome.h"

using namespace kestrum;
using namespace kestrum::test;

namespace {

// Row GUIDs of Mandy's sums: SHA-1 over UTF-16LE of view name + mandator ID
// without braces + period + IS_ARTIST, computed outside the program.
const QString kYear2023Out = QStringLiteral("{F2BAACD2-3EB8-8C53-06EC-C4651520930C}");
// Each constant is the __ID of one of Mandy's rows in the year or month sums. The tests use it
// both to check the __ID column and as the item GUID of a drill-down click.
const QString kYear2024In = QStringLiteral("{3756F1A4-01F2-726F-7671-98709CB04BDF}");
const QString kYear2024Out = QStringLiteral("{EA63FA7F-1497-58CD-BA96-A0322195BF13}");
// Only periods with a counted commission have a row. There is none for 2024-02: K5 started then
// but was cancelled, and K8 is an idea without a start date.
const QString kMonth202312Out = QStringLiteral("{04C6DD8E-CF12-0DC4-C2EC-0A4C849AB251}");
const QString kMonth202401In = QStringLiteral("{A5A83270-75A5-07B8-11A3-E5BE6D4ED452}");
const QString kMonth202401Out = QStringLiteral("{EFF18714-0C74-EFED-02D1-A888731CA817}");
const QString kMonth202403In = QStringLiteral("{14970A8F-93A7-459E-E95B-75716348EB43}");
const QString kMonth202404In = QStringLiteral("{BCE1EDD1-C0B8-987B-CECD-B7EB5CE669CC}");

// printf with two decimals turns the reals into fixed text, so expected rows compare as strings.
// In every expected row MEAN_SINGLE is AMOUNT_LOCAL over COUNT_COMMISSIONS, e.g. 300.00 / 4 =
// 75.00 for 2024 IN.
const QStringList kSumColumns{QStringLiteral("COUNT_COMMISSIONS"), QStringLiteral("printf('%.2f', AMOUNT_LOCAL)"),
                              QStringLiteral("printf('%.2f', MEAN_SINGLE)")};

// Members are built in declaration order: db first, then book, whose constructor fills db through
// its connection, then the plug-in. gtest builds a new fixture for each test, so every test starts
// from the same freshly filled book.
class Sumbrook : public ::testing::Test {
protected:
    TestDatabase db;
    SumbrookBook book{db.connection()};
    // The plug-in is loaded from sumbrookPlugin(), the same argument the tests pass to
    // SharedLibrary when they call the exported functions directly.
    TKestrumPlugin plugin{sumbrookPlugin()};

    // Always clicks as Mandy; tests that need the other mandator call plugin.ClickEvent
    // themselves. The default item opens the statistic, while passing a row's __ID is a click on
    // that row.
    TKestrumPluginClickResponse click(const QUuid& statistic, const QUuid& item = OpenStatisticItemGuid)
    {
        return plugin.ClickEvent(book.connectionString(), book.mandy(), statistic, item);
    }
    // Taking columns by value leaves the caller's list untouched. Returning it lets the call chain
    // "<< __ID" in one expression.
    static QStringList with(QStringList columns, const QStringList& more)
    {
        columns.append(more);
        return columns;
    }
};

} // namespace

// Needs no book, so it is a plain test rather than one on the fixture.
TEST(SumbrookIdentity, TheHostReadsTheAuthorInformationAndListsThePlugin)
{
    TKestrumPlugin plugin(sumbrookPlugin());
    EXPECT_EQ(plugin.VerInfo.PluginName, u"Sumbrook Plugin");
    EXPECT_EQ(plugin.VerInfo.PluginVersion, u"1.1");
    EXPECT_EQ(plugin.VerInfo.PluginLicense, u"Apache 2.0");
    EXPECT_TRUE(plugin.VerInfo.PluginMoreInfo.isEmpty());
    EXPECT_FALSE(plugin.VerInfo.PluginAuthor.isEmpty());
    EXPECT_FALSE(plugin.VerInfo.PluginCopyright.isEmpty());

    // Calls the exported ZynPluginID through the raw library to check the type, ID and version it
    // writes into the out-parameters; a zero result is required before these are read.
    SharedLibrary library(sumbrookPlugin());
    Kestrum2Guid type{};
    Kestrum2Guid id{};
    std::uint32_t version = 0;
    ASSERT_EQ(library.function<Kestrum2ZynPluginIDFunc>("ZynPluginID")(&type, &id, &version, nullptr), 0);
    EXPECT_EQ(GuidFromPluginGuid(type), StatisticsPluginTypeGuid);
    EXPECT_EQ(GuidFromPluginGuid(id), QUuid::fromString(u"{72FFE4A5-2C2F-406B-92DE-D6AD8CD81594}"));
    EXPECT_EQ(version, 0x01000000u);

    // Kept alive until the end of the test, so it is in place when the host lists the plug-ins'
    // version information.
    ShippedPluginFolder folder;
    QStringList lines;
    TKestrumPluginClient::GetVersionInfoOfPlugins(lines);
    // On failure the whole listing is printed, one entry per line.
    EXPECT_TRUE(lines.contains(u"[ Sumbrook.spl ]")) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Sumbrook Plugin 1.1 by ") + plugin.VerInfo.PluginAuthor));
}

// InitAllPlugins writes the statistics into the STATISTICS table. Ordering by NO gives a stable
// sequence, and each row is compared as "ID|NO|NAME".
TEST_F(Sumbrook, RegistersSixStatisticsThroughTheHost)
{
    ShippedPluginFolder folder;
    TKestrumPluginClient::InitAllPlugins(book.connection());
    auto rows = GetTable(book.connection(),
                         QStringLiteral("select ID, NO, NAME from STATISTICS where PLUGIN = 'Sumbrook' order by NO"));
    QStringList registered;
    for (int row = 0; row < rows->rowCount(); ++row)
        registered.append(QStringList{rows->value(row, 0).toString(), rows->value(row, 1).toString(),
                                      rows->value(row, 2).toString()}
                              .join(u'|'));
    // The list must match exactly, so a seventh or missing statistic fails as well as a wrong name
    // or number.
    EXPECT_EQ(registered, (QStringList{
                              QStringLiteral("{6F7E0568-3612-4BD0-BEA6-B23560A5F594}|50|Running commissions"),
                              QStringLiteral("{08F3D4C0-8DBD-4F3E-8891-241858779E49}|100|Local sum over years"),
                              QStringLiteral("{2A7F1225-08A6-4B55-9EF7-75C7933DFBCA}|101|Local sum over months"),
                              QStringLiteral("{7A913ECF-16F1-493E-AEBA-5C41711068E2}|301|Things I am waiting for (Art, Payment, Upload)"),
                              QStringLiteral("{1D9DB7D5-A5FD-405D-9AFF-7C1781D6E1C6}|302|Things I need to do (Art, Payment, Upload)"),
                              QStringLiteral("{636CD096-DB61-4ECF-BA79-00445AEB8798}|900|Top artists/clients"),
                          }));
}

TEST_F(Sumbrook, OpeningAStatisticAnswersWithItsViewAndHowToShowIt)
{
    struct Expected {
        QUuid id;
        const char16_t* name;
        const char16_t* table;
        const char16_t* order;
        const char16_t* baseTableDelete;
        bool scrollToEnd;
        const char16_t* formats;
        const char16_t* chart;
    };
    // EUR here is the LOCAL_CURRENCY the book writes into CONFIG. The last test shows that with
    // that row deleted, the same string keeps "#,##0.00 " with a trailing space.
    const char16_t* sums = u"AMOUNT_LOCAL||#,##0.00 EUR||#,##0.00||MEAN_SINGLE||#,##0.00 EUR||#,##0.00";
    // Each view name is "tmp_" plus the statistic GUID without braces or dashes, plus a suffix;
    // the top list's view also ends in _SUM_MONTHS. Only the running and top lists set a
    // BaseTableDelete, and only the two sum views scroll to the end.
    const Expected cases[] = {
        {kRunning, u"Running commissions", u"tmp_6F7E056836124BD0BEA6B23560A5F594_RUNNING_COMMISSIONS",
         u"__STATUS_ORDER, ART_STATUS, FOLDER", u"COMMISSION", false, u"", u""},
        {kYears, u"Local sum over years", u"tmp_08F3D4C08DBD4F3E8891241858779E49_SUM_YEARS", u"YEAR, DIRECTION", u"",
         true, sums, u"YEAR||DIRECTION||AMOUNT_LOCAL"},
        {kMonths, u"Local sum over months", u"tmp_2A7F122508A64B559EF775C7933DFBCA_SUM_MONTHS", u"MONTH, DIRECTION",
         u"", true, sums, u"MONTH||DIRECTION||AMOUNT_LOCAL"},
        {kWait, u"Things I am waiting for (Art, Payment, Upload)", u"tmp_7A913ECF16F1493EAEBA5C41711068E2_WAIT_LIST",
         u"TASK, SUBJECT", u"", false, u"", u""},
        {kTodo, u"Things I need to do (Art, Payment, Upload)", u"tmp_1D9DB7D5A5FD405D9AFF7C1781D6E1C6_TODO_LIST",
         u"TASK, SUBJECT", u"", false, u"", u""},
        {kTop, u"Top artists/clients", u"tmp_636CD096DB614ECFBA7900445AEB8798_SUM_MONTHS",
         u"COUNT_COMMISSIONS desc, AMOUNT_LOCAL desc", u"ARTIST", false, sums, u"ARTISTNAME||||AMOUNT_LOCAL"},
    };
    for (const Expected& e : cases) {
        SCOPED_TRACE(QString::fromUtf16(e.name).toStdString());
        // Open and Refresh must give identical answers, and the view must exist after each.
        for (const QUuid& item : {OpenStatisticItemGuid, RefreshStatisticItemGuid}) {
            const TKestrumPluginClickResponse answer = click(e.id, item);
            EXPECT_TRUE(answer.Handled);
            EXPECT_EQ(answer.Action, craStatistics);
            EXPECT_EQ(answer.StatId, e.id);
            EXPECT_EQ(answer.StatName, QString::fromUtf16(e.name));
            EXPECT_EQ(answer.SqlTable, QString::fromUtf16(e.table));
            EXPECT_EQ(answer.SqlInitialOrder, QString::fromUtf16(e.order));
            // The view itself holds every mandator's rows, and this filter is what hides the other
            // mandator's rows.
            EXPECT_EQ(answer.SqlAdditionalFilter, u"__MANDATOR_ID = '{00000000-0000-4000-8000-000000000001}'");
            EXPECT_EQ(answer.BaseTableDelete, QString::fromUtf16(e.baseTableDelete));
            EXPECT_EQ(answer.ScrollToEnd, e.scrollToEnd);
            EXPECT_EQ(answer.DisplayEditFormats, QString::fromUtf16(e.formats));
            EXPECT_EQ(answer.ChartDescription, QString::fromUtf16(e.chart));
            EXPECT_TRUE(ViewExists(book.connection(), answer.SqlTable));
        }
    }
}

// Excluded are K1 (fin), K8 (idea), K5 (cancelled), K6 (postponed) and K9 (other mandator). FOLDER
// shows the last path segment: "Art/Ünïcode K2" gives "Ünïcode K2", "/a/b/" gives an empty string,
// and a NULL folder stays NULL.
TEST_F(Sumbrook, RunningCommissionsAreTheMandatorsUnfinishedOnesByStateRank)
{
    const auto answer = click(kRunning);
    EXPECT_EQ(book.rows(answer, {QStringLiteral("__STATUS_ORDER"), QStringLiteral("NAME"), QStringLiteral("ARTIST"),
                                 QStringLiteral("ART_STATUS"), QStringLiteral("START_DATE"), QStringLiteral("FOLDER"),
                                 QStringLiteral("__ID")}),
              (QStringList{
                  QStringLiteral("2|K2|Alice|c aw sk|2024-01-05 00:00:00|Ünïcode K2|") + book.k2,
                  QStringLiteral("3|K3|Carl|c td feedback|2024-01-20 00:00:00||") + book.k3,
                  QStringLiteral("4|K4|Carl|c aw cont|2024-03-02 00:00:00|NULL|") + book.k4,
                  QStringLiteral("5|K7|Dora|c aw hires|2024-03-20 00:00:00|NULL|") + book.k7,
                  QStringLiteral("6|K10|Carl|c td pay|2024-04-01 00:00:00|Plain|") + book.k10,
              }));
}

TEST_F(Sumbrook, YearlyAndMonthlySumsCountOnlyCommissionsUnderWay)
{
    // 2024 IN: K3 200 (local 0, not free: the amount) + 0 (local 0, no free
    // flag), K4 100, K10 and K7 without quotes; K5 cancelled and K6 postponed
    // do not count, K8 is an idea. 2024 OUT: K2 50 + 0 (free) + 30 (no local).
    const auto years = click(kYears);
    // 2023 OUT is K1 alone, counted by its local 90 rather than its 100 USD. 2024 IN counts K3,
    // K4, K7 and K10 (four), with 200 + 0 + 100 = 300.
    EXPECT_EQ(book.rows(years, with({QStringLiteral("YEAR"), QStringLiteral("DIRECTION")}, kSumColumns) << QStringLiteral("__ID")),
              (QStringList{
                  QStringLiteral("2023|OUT|1|90.00|90.00|") + kYear2023Out,
                  QStringLiteral("2024|IN|4|300.00|75.00|") + kYear2024In,
                  QStringLiteral("2024|OUT|1|80.00|80.00|") + kYear2024Out,
              }));

    // 2024-01 IN is K3 alone at 200. 2024-03 IN is K4 (100) plus K7 (no quote), so two commissions
    // with a mean of 50; K6 started then but is postponed. 2024-04 IN is K10, counted once with
    // 0.00.
    const auto months = click(kMonths);
    EXPECT_EQ(book.rows(months, with({QStringLiteral("MONTH"), QStringLiteral("DIRECTION")}, kSumColumns) << QStringLiteral("__ID")),
              (QStringList{
                  QStringLiteral("2023-12|OUT|1|90.00|90.00|") + kMonth202312Out,
                  QStringLiteral("2024-01|IN|1|200.00|200.00|") + kMonth202401In,
                  QStringLiteral("2024-01|OUT|1|80.00|80.00|") + kMonth202401Out,
                  QStringLiteral("2024-03|IN|2|100.00|50.00|") + kMonth202403In,
                  QStringLiteral("2024-04|IN|1|0.00|0.00|") + kMonth202404In,
              }));

    // The other mandator's rows are in the view, behind the filter.
    EXPECT_EQ(GetScalar(book.connection(), QStringLiteral("select AMOUNT_LOCAL from %1 where __MANDATOR_ID = ?")
                                               .arg(SqlBracket(years.SqlTable)),
                        {SumbrookBook::kOther})
                  .toDouble(),
              1000.0);
}

// Ordered by count, then amount, both descending. Carl has K3, K4 and K10: 200 + 0 + 100 = 300,
// mean 100. Alice has K1 and K2: 90 + 80 = 170, mean 85, and K8 does not count. Dora has only K7,
// with no quote. Oscar is filtered out.
TEST_F(Sumbrook, TopArtistsAndClientsByCountThenAmount)
{
    const auto answer = click(kTop);
    EXPECT_EQ(book.rows(answer, with({QStringLiteral("ARTISTNAME")}, kSumColumns) << QStringLiteral("__ID")),
              (QStringList{
                  QStringLiteral("Carl|3|300.00|100.00|") + book.carl,
                  QStringLiteral("Alice|2|170.00|85.00|") + book.alice,
                  QStringLiteral("Dora|1|0.00|0.00|") + book.dora,
              }));
}

// The same state lands on different lists by direction. Artist Alice's K2 in "c aw sk" is waited
// for, while client Carl's K4 in "c aw cont" is to do. Subjects read "by" for an artist and "for"
// for a client, and rows sort by TASK so Art, Payment and Upload stay grouped.
TEST_F(Sumbrook, WaitAndToDoListsSplitArtPaymentAndUploadByWhoseTurnItIs)
{
    const QStringList columns{QStringLiteral("TASK"), QStringLiteral("SUBJECT"), QStringLiteral("__ID")};
    // Payment rows use quote amounts and currencies, not local sums, and cancelled or postponed
    // quotes still count. Dora owes 500 + 70 = 570 EUR.
    EXPECT_EQ(book.rows(click(kWait), columns),
              (QStringList{
                  QStringLiteral("Art: c aw sk|K2 by Alice|") + book.k2,
                  QStringLiteral("Art: c td feedback|K3 for Carl|") + book.k3,
                  QStringLiteral("Art: c td pay|K10 for Carl|") + book.k10,
                  QStringLiteral("Payment: DEBT 570.00 EUR|Dora (Client)|") + book.dora,
                  QStringLiteral("Upload by Artist (them)|K1 by Alice|") + book.k1,
              }));
    // Carl paid 400 against 200 + 10 + 100 = 310 EUR, leaving 90 credit. Alice's free 20 EUR is
    // left out, giving 50 EUR and 100 + 30 = 130 USD. K1, finished without uploads, appears on
    // both lists.
    EXPECT_EQ(book.rows(click(kTodo), columns),
              (QStringList{
                  QStringLiteral("Art: c aw cont|K4 for Carl|") + book.k4,
                  QStringLiteral("Art: c aw hires|K7 for Dora|") + book.k7,
                  QStringLiteral("Payment: CREDIT 90.00 EUR|Carl (Client)|") + book.carl,
                  QStringLiteral("Payment: DEBT 50.00 EUR + DEBT 130.00 USD|Alice (Artist)|") + book.alice,
                  QStringLiteral("Upload by Customer (me)|K1 by Alice|") + book.k1,
              }));
}

TEST_F(Sumbrook, ASumRowDrillsDownToTheCommissionsOfItsPeriodAndDirection)
{
    // Opens the sums first, as a window would, so their view exists when the row is clicked. With
    // that view dropped, the same click fails, as the failure test shows.
    click(kYears);
    const auto year = click(kYears, QUuid::fromString(kYear2024In));
    EXPECT_TRUE(year.Handled);
    EXPECT_EQ(year.Action, craStatistics);
    // The drill-down answers with its own statistic ID, not the sums' ID.
    EXPECT_EQ(year.StatId, kYearDrill);
    EXPECT_EQ(year.StatName, u"Commissions (IN) for year 2024");
    EXPECT_EQ(year.SqlTable, u"tmp_8B46FC5321E84E8CAB60AC9811B8D8B4_COMMISSIONS");
    EXPECT_EQ(year.SqlInitialOrder, u"START_DATE");
    EXPECT_EQ(year.SqlAdditionalFilter,
              u"__DIRECTION='IN' and year(START_DATE)=2024 and __MANDATOR_ID = '{00000000-0000-4000-8000-000000000001}'");
    EXPECT_EQ(year.BaseTableDelete, u"COMMISSION");
    EXPECT_FALSE(year.ScrollToEnd);
    EXPECT_EQ(year.DisplayEditFormats, u"AMOUNT_LOCAL||#,##0.00 EUR||#,##0.00");
    // The drill-down lists every commission that started then, cancelled and
    // postponed ones too.
    const QStringList columns{QStringLiteral("PROJECT_NAME"), QStringLiteral("ART_STATUS"), QStringLiteral("__ID")};
    // Sorted by START_DATE, so K5 (02-01) falls between K3 (01-20) and K4 (03-02). Six commissions
    // are listed here against a COUNT_COMMISSIONS of four in the sum row, because K5 and K6 are
    // included.
    EXPECT_EQ(book.rows(year, columns), (QStringList{
                                            QStringLiteral("K3 for Carl|c td feedback|") + book.k3,
                                            QStringLiteral("K5 for Dora|cancel a|") + book.k5,
                                            QStringLiteral("K4 for Carl|c aw cont|") + book.k4,
                                            QStringLiteral("K6 for Dora|postponed|") + book.k6,
                                            QStringLiteral("K7 for Dora|c aw hires|") + book.k7,
                                            QStringLiteral("K10 for Carl|c td pay|") + book.k10,
                                        }));

    click(kMonths);
    // The month filter keeps only 2024-03 starts: K4, K6 and K7.
    const auto month = click(kMonths, QUuid::fromString(kMonth202403In));
    EXPECT_EQ(month.StatId, kMonthDrill);
    EXPECT_EQ(month.StatName, u"Commissions (IN) for month 2024-03");
    EXPECT_EQ(month.SqlTable, u"tmp_804E25DD575647E897275849DCF63E32_COMMISSIONS");
    EXPECT_EQ(book.rows(month, columns), (QStringList{
                                             QStringLiteral("K4 for Carl|c aw cont|") + book.k4,
                                             QStringLiteral("K6 for Dora|postponed|") + book.k6,
                                             QStringLiteral("K7 for Dora|c aw hires|") + book.k7,
                                         }));
    // An OUT drill-down lists finished commissions too, so K1 appears in state fin.
    const auto out = click(kMonths, QUuid::fromString(kMonth202312Out));
    EXPECT_EQ(out.StatName, u"Commissions (OUT) for month 2023-12");
    EXPECT_EQ(book.rows(out, columns), QStringList{QStringLiteral("K1 by Alice|fin|") + book.k1});

    // A row that is no longer in the sums, or not the mandator's, opens nothing.
    EXPECT_FALSE(click(kYears, QUuid::fromString(kMonth202403In)).Handled);
    // Mandy's row clicked as the other mandator is not handled, even though the GUID is a real sum
    // row.
    EXPECT_FALSE(plugin.ClickEvent(book.connectionString(), QUuid::fromString(SumbrookBook::kOther), kYears,
                                   QUuid::fromString(kYear2024In))
                     .Handled);
}

// The drill-down finds a row's period and direction without reading the
// sums: every row of both views, of both mandators, opens its own period, and
// a row whose commissions no longer count for that mandator opens nothing,
// though its dates are still in the book.
TEST_F(Sumbrook, EverySumRowOpensItsOwnPeriodAndAGoneOneNothing)
{
    for (const bool months : {false, true}) {
        const QUuid sums = months ? kMonths : kYears;
        click(sums);
        const QString view = months ? QStringLiteral("tmp_2A7F122508A64B559EF775C7933DFBCA_SUM_MONTHS")
                                    : QStringLiteral("tmp_08F3D4C08DBD4F3E8891241858779E49_SUM_YEARS");
        // Reads the view without the mandator filter, so Oscar's rows are clicked too. The year
        // view holds at least Mandy's three rows.
        const auto rows = GetTable(db.connection(), QStringLiteral("select __ID, __MANDATOR_ID, DIRECTION, %1 from %2")
                                                        .arg(months ? QStringLiteral("MONTH") : QStringLiteral("YEAR"), view));
        ASSERT_GE(rows->rowCount(), 3);
        for (int r = 0; r < rows->rowCount(); ++r) {
            // Each row is clicked with the mandator stored on it, and its name must repeat that
            // row's own direction and period.
            const auto answer = plugin.ClickEvent(book.connectionString(), QUuid::fromString(rows->value(r, 1).toString()),
                                                  sums, QUuid::fromString(rows->value(r, 0).toString()));
            EXPECT_EQ(answer.StatName, QStringLiteral("Commissions (%1) for %2 %3")
                                           .arg(rows->value(r, 2).toString(), months ? QStringLiteral("month") : QStringLiteral("year"),
                                                rows->value(r, 3).toString()));
        }
    }

    // K1 was the only commission of 2023-12 going out; its artist moves to the other mandator.
    ExecSql(db.connection(), QStringLiteral("update ARTIST set MANDATOR_ID = ? where ID = (select ARTIST_ID from COMMISSION where ID = ?)"),
            {SumbrookBook::kOther, book.k1});
    // Moving Alice also moves K2 and K8. Mandy's 2023-12 OUT row is then left without commissions,
    // and its click opens nothing although the sums view was not reopened.
    EXPECT_FALSE(click(kMonths, QUuid::fromString(kMonth202312Out)).Handled);
}

TEST_F(Sumbrook, RowClicksOpenTheRecordTheRowStandsFor)
{
    struct Case {
        QUuid statistic;
        QString item;
        const char16_t* table; // nullptr: not handled
    };
    // Only the wait list is opened before the row clicks below.
    click(kWait);
    const QString nowhere = QStringLiteral("{0000000A-0000-4000-8000-00000000000A}");
    const Case cases[] = {
        {kRunning, book.k3, u"COMMISSION"},
        {kTop, book.carl, u"ARTIST"},
        {kWait, book.k2, u"COMMISSION"},   // an art row
        {kWait, book.dora, u"ARTIST"},     // a payment row
        {kTodo, book.k1, u"COMMISSION"},   // an upload row
        {kTodo, nowhere, nullptr},         // a record deleted since
        {kYearDrill, book.k4, u"COMMISSION"},
        {kMonthDrill, book.k4, u"COMMISSION"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item.toStdString());
        const auto answer = click(c.statistic, QUuid::fromString(c.item));
        // An unknown GUID such as nowhere must yield no answer rather than an object reference.
        EXPECT_EQ(answer.Handled, c.table != nullptr);
        if (!c.table)
            continue;
        EXPECT_EQ(answer.Action, craObject);
        EXPECT_EQ(answer.ObjTable, QString::fromUtf16(c.table));
        EXPECT_EQ(answer.ObjId, QUuid::fromString(c.item));
    }

    // Refreshing a drill-down window: the year's answer names a commission
    // the host ignores on a refresh; the month's is not handled (a beep).
    const auto yearRefresh = click(kYearDrill, RefreshStatisticItemGuid);
    EXPECT_TRUE(yearRefresh.Handled);
    EXPECT_EQ(yearRefresh.Action, craObject);
    // The object ID is the refresh item itself, not a commission's ID.
    EXPECT_EQ(yearRefresh.ObjId, RefreshStatisticItemGuid);
    EXPECT_FALSE(click(kMonthDrill, RefreshStatisticItemGuid).Handled);
}

TEST_F(Sumbrook, BadArgumentsAndFailuresGiveTheirCodesAndLeaveTheBufferAlone)
{
    // Bypasses TKestrumPlugin to call InitW and ClickEventW with raw pointers and read their
    // result codes.
    SharedLibrary library(sumbrookPlugin());
    auto initW = library.function<Kestrum2InitWFunc>("InitW");
    auto clickW = library.function<Kestrum2ClickEventWFunc>("ClickEventW");
    ASSERT_TRUE(initW && clickW);
    const QString good = book.connectionString();
    QString missing = good;
    // Points the connection string at a database file name that does not exist.
    missing.replace(QStringLiteral("kestrum2.db"), QStringLiteral("missing.db"));
    // The pointer views the QString's UTF-16 data, so the strings must outlive every call; that is
    // why good and missing are kept as locals.
    const auto text = [](const QString& s) { return reinterpret_cast<const char16_t*>(s.utf16()); };
    const Kestrum2Guid mandator = GuidToPluginGuid(book.mandy());
    const Kestrum2Guid open = GuidToPluginGuid(OpenStatisticItemGuid);
    const Kestrum2Guid years = GuidToPluginGuid(kYears);
    const Kestrum2Guid running = GuidToPluginGuid(kRunning);
    const Kestrum2Guid foreign = GuidToPluginGuid(QUuid::fromString(u"{0000000F-0000-4000-8000-00000000000F}"));
    const Kestrum2Guid row = GuidToPluginGuid(QUuid::fromString(book.k3));
    std::array<std::uint8_t, kPluginBufferSize> buffer{};

    // A null or empty connection string is rejected as bad arguments before any connection is
    // tried, while a missing file fails to connect.
    EXPECT_EQ(initW(nullptr), E_PLUGIN_BAD_ARGS);
    EXPECT_EQ(initW(u""), E_PLUGIN_BAD_ARGS);
    EXPECT_EQ(initW(text(missing)), E_PLUGIN_CONNECT_FAILED);

    struct Case {
        const char16_t* connection;
        const Kestrum2Guid* statistic;
        const Kestrum2Guid* item;
        std::int32_t result;
    };
    const Case cases[] = {
        {text(good), &years, &open, S_PLUGIN_OK},
        {u"", &years, &open, E_PLUGIN_BAD_ARGS},
        {nullptr, &years, &open, E_PLUGIN_BAD_ARGS},
        {text(missing), &years, &open, E_PLUGIN_CONNECT_FAILED},
        {u"", &running, &row, S_PLUGIN_OK},  // a row of running commissions needs no database
        {u"", &foreign, &open, S_PLUGIN_OK}, // another plug-in's statistic: not handled
    };
    for (const Case& c : cases) {
        // The fill is a sentinel: success must overwrite the first byte, and any failure code must
        // leave it at 0xAA.
        buffer.fill(0xAA);
        EXPECT_EQ(clickW(c.connection, &mandator, c.statistic, c.item, buffer.data()), c.result);
        EXPECT_EQ(buffer[0] == 0xAA, PluginCallFailed(c.result)) << "a failure writes no answer";
    }
    // A null answer buffer is a bad argument even when every other input is good.
    EXPECT_EQ(clickW(text(good), &mandator, &years, &open, nullptr), E_PLUGIN_BAD_ARGS);

    // A database error after connecting: the sums' view is gone when a row is clicked.
    ExecSql(book.connection(), QStringLiteral("drop view tmp_08F3D4C08DBD4F3E8891241858779E49_SUM_YEARS"));
    const Kestrum2Guid sumRow = GuidToPluginGuid(QUuid::fromString(kYear2024In));
    buffer.fill(0xAA);
    // This failure comes after connecting and gets its own code, still writing nothing into the
    // buffer.
    EXPECT_EQ(clickW(text(good), &mandator, &years, &sumRow, buffer.data()), E_PLUGIN_FAILURE);
    EXPECT_EQ(buffer[0], 0xAA);
}

TEST_F(Sumbrook, AForeignStatisticCreatesNothingAndAnEmptyCurrencyLeavesBareFormats)
{
    // Counts every schema object whose name starts with tmp, which covers every view the plug-in
    // creates in these tests.
    const auto views = [this] {
        return GetScalar(book.connection(), QStringLiteral("select count(*) from sqlite_schema where name like 'tmp%'")).toInt();
    };
    EXPECT_FALSE(click(QUuid::fromString(u"{0000000F-0000-4000-8000-00000000000F}")).Handled);
    // The database is fresh for this test, so zero proves a foreign statistic created no view.
    EXPECT_EQ(views(), 0);

    ExecSql(book.connection(), QStringLiteral("delete from CONFIG where NAME = 'LOCAL_CURRENCY'"));
    // Without a configured currency the number formats keep their trailing space, and exactly one
    // view, the yearly sums, is created.
    EXPECT_EQ(click(kYears).DisplayEditFormats, u"AMOUNT_LOCAL||#,##0.00 ||#,##0.00||MEAN_SINGLE||#,##0.00 ||#,##0.00");
    EXPECT_EQ(views(), 1);
}
