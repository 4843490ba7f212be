/*
 * Checks the shared naming and parsing helpers: temp table names built from a statistic GUID and a
 * suffix, hidden columns marked by a leading "__", the mandator filter text, the "||"-separated
 * display/edit format triples, and chart descriptions made of a label column, an optional series
 * column and one or more value columns. Malformed format strings and chart descriptions throw
 * Error with a fixed message.
 */
#include <gtest/gtest.h>

#include <QString>
#include <QUuid>

#include "common/Errors.h"
#include "plugins/share/ChartDescription.h"
#include "plugins/share/DisplayEditFormats.h"
#include "plugins/share/StatisticNames.h"

using namespace kestrum;

TEST(TempTableName, ThirtyTwoUpperCaseDigitsBetweenPrefixAndSuffix)
{
    // Lower-case input still gives upper-case hex with no braces or dashes.
    const QUuid id = QUuid::fromString(QLatin1StringView("{6f7e0568-3612-4bd0-bea6-b23560a5f594}"));
    EXPECT_EQ(TempTableName(id, QStringLiteral("RUNNING_COMMISSIONS")),
              u"tmp_6F7E056836124BD0BEA6B23560A5F594_RUNNING_COMMISSIONS");
    // The same statistic gives the same name, so a refresh replaces its own object.
    EXPECT_EQ(TempTableName(id, QStringLiteral("X")), TempTableName(id, QStringLiteral("X")));
    // A null GUID gives 32 zeros, and an empty suffix still leaves the trailing underscore.
    EXPECT_EQ(TempTableName(QUuid(), QString()), u"tmp_00000000000000000000000000000000_");
}

TEST(StatisticColumns, OnlyTwoLeadingUnderscoresHide)
{
    EXPECT_TRUE(IsHiddenStatisticsColumn(u"__ID"));
    EXPECT_TRUE(IsHiddenStatisticsColumn(u"__"));
    EXPECT_FALSE(IsHiddenStatisticsColumn(u"_ID"));
    EXPECT_FALSE(IsHiddenStatisticsColumn(u"ID__"));
    EXPECT_FALSE(IsHiddenStatisticsColumn(u""));
    const QUuid mandator{0x0A1B2C3D, 0x4E5F, 0x6071, 0x82, 0x93, 0xA4, 0xB5, 0xC6, 0xD7, 0xE8, 0xF9};
    // The GUID appears upper-case, with braces and dashes, inside single quotes.
    EXPECT_EQ(MandatorFilter(mandator), u"__MANDATOR_ID = '{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}'");
}

TEST(DisplayEditFormats, GroupsOfThree)
{
    struct Case {
        const char* text;
        QList<DisplayEditFormat> formats;
    };
    const QString usd = QStringLiteral("#,##0.00 USD");
    const QString plain = QStringLiteral("#,##0.00");
    // Each group of three items is column, display format, edit format. "||||" splits into three
    // empty items, so it forms one group of empty strings.
    const Case cases[] = {
        {"", {}},
        {"AMOUNT_LOCAL||#,##0.00 USD||#,##0.00", {{QStringLiteral("AMOUNT_LOCAL"), usd, plain}}},
        // Formats are trimmed, the column name is not; an empty edit format ends a group.
        {" A || #,##0.00 USD ||||B||yyyy||", {{QStringLiteral(" A "), usd, QString()},
                                                {QStringLiteral("B"), QStringLiteral("yyyy"), QString()}}},
        {"||||", {{QString(), QString(), QString()}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseDisplayEditFormats(QString::fromUtf8(c.text)), c.formats) << c.text;
}

TEST(DisplayEditFormats, ItemCountNotAMultipleOfThreeIsInvalid)
{
    // A single "|" is not a separator, so "|" is one item; the item counts here are 1, 1, 2, 4 and
    // 5.
    for (const char* text : {"A", "|", "A||B", "A||B||C||D", "A||B||C||D||E"}) {
        try {
            ParseDisplayEditFormats(QString::fromUtf8(text));
            ADD_FAILURE() << text << ": accepted";
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), u"Invalid format string") << text;
        }
    }
}

TEST(ChartDescription, LabelSeriesAndValueColumns)
{
    struct Case {
        const char* text;
        StatisticChart chart;
    };
    // Empty or blank text means no chart and gives a default StatisticChart.
    const Case cases[] = {
        {"", {}},
        {"  ", {}},
        {"YEAR||DIRECTION||AMOUNT_LOCAL", {QStringLiteral("YEAR"), QStringLiteral("DIRECTION"), {QStringLiteral("AMOUNT_LOCAL")}}},
        // No series column; names are trimmed; more than one value column.
        {" ARTISTNAME |||| AMOUNT_LOCAL ||MEAN_SINGLE",
         {QStringLiteral("ARTISTNAME"), QString(), {QStringLiteral("AMOUNT_LOCAL"), QStringLiteral("MEAN_SINGLE")}}},
    };
    for (const Case& c : cases) {
        const StatisticChart chart = ParseChartDescription(QString::fromUtf8(c.text));
        EXPECT_EQ(chart, c.chart) << c.text;
        // Writing the parsed chart back with ChartDescriptionText and parsing again must give the
        // same chart.
        EXPECT_EQ(ParseChartDescription(ChartDescriptionText(chart)), chart) << c.text;
    }
}

TEST(ChartDescription, MissingColumnsAreInvalid)
{
    // These lack the value column, the label, or (after trimming) a value; a blank last item
    // counts as missing.
    for (const char* text : {"YEAR", "YEAR||DIRECTION", "||DIRECTION||AMOUNT", "YEAR||||", "YEAR||||AMOUNT|| "}) {
        try {
            ParseChartDescription(QString::fromUtf8(text));
            ADD_FAILURE() << text << ": accepted";
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), u"Invalid chart description") << text;
        }
    }
}
