/*
 * Checks the SQL fragments used to show a statistics table: the order clause that merges a clicked
 * column into the initial order, removal of repeated order columns, the select with a quoted table
 * name, the where clause with an optional filter, and the slash-joined info string. Each helper is
 * called with plain strings and compared with the exact expected text, including trailing spaces.
 */
#include <gtest/gtest.h>

#include <QString>
#include <QUuid>

#include "plugins/host/StatisticsQuery.h"

using namespace kestrum;

TEST(StatisticsQuery, OrderClauses)
{
    struct Case {
        const char* initial;
        const char* column;
        const char* direction;
        const char* clause;
    };
    // With no clicked column the initial order is kept as given, and nothing at all gives an empty
    // clause. A direction is written only for a clicked column. Items are rejoined with ", ", e.g.
    // "YEAR,DIRECTION" becomes "YEAR, DIRECTION".
    const Case cases[] = {
        {"__STATUS_ORDER, ART_STATUS, FOLDER", "", "asc", "order by __STATUS_ORDER, ART_STATUS, FOLDER"},
        {"", "", "asc", ""},
        {"", "NAME", "desc", "order by NAME desc"},
        // The clicked column leads; its place in the initial order is dropped.
        {"__STATUS_ORDER, ART_STATUS, FOLDER", "ART_STATUS", "asc", "order by ART_STATUS asc, __STATUS_ORDER, FOLDER"},
        {"__STATUS_ORDER, ART_STATUS, FOLDER", "ART_STATUS", "desc", "order by ART_STATUS desc, __STATUS_ORDER, FOLDER"},
        // Directions of the other columns stay; the clicked one's own is dropped with it.
        {"COUNT_COMMISSIONS desc, AMOUNT_LOCAL DESC", "AMOUNT_LOCAL", "asc",
         "order by AMOUNT_LOCAL asc, COUNT_COMMISSIONS desc"},
        {"YEAR,DIRECTION", "NAME", "asc", "order by NAME asc, YEAR, DIRECTION"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StatisticsOrderClause(QString::fromUtf8(c.initial), QString::fromUtf8(c.column),
                                        QString::fromUtf8(c.direction)),
                  QString::fromUtf8(c.clause))
            << c.initial << " / " << c.column;
}

TEST(StatisticsQuery, RemoveDuplicateOrderColumnsComparesNamesExactly)
{
    // The first occurrence wins along with its direction; "a" and "A" differ, so "A desc" is
    // dropped while "a DESC" stays, and each item is trimmed.
    EXPECT_EQ(RemoveDuplicateOrderColumns(QStringLiteral(" A asc ,B, a DESC, A desc,b")), QStringLiteral("A asc, B, a DESC, b"));
    EXPECT_EQ(RemoveDuplicateOrderColumns(QStringLiteral("X")), QStringLiteral("X"));
}

TEST(StatisticsQuery, SelectQuotesTheTableAndAndsTheFilter)
{
    EXPECT_EQ(StatisticsSelect(QStringLiteral("tmp_X")), QStringLiteral("select * from [main].[tmp_X] "));
    // A name that brackets cannot hold is quoted another way, never passed through.
    EXPECT_EQ(StatisticsSelect(QStringLiteral("a]; drop table ARTIST; --")),
              QStringLiteral("select * from [main].\"a]; drop table ARTIST; --\" "));
    // The base condition is "1=1", and any filter is added after "and" inside parentheses.
    EXPECT_EQ(StatisticsWhere(QString()), QStringLiteral("where 1=1 "));
    EXPECT_EQ(StatisticsWhere(QStringLiteral("__MANDATOR_ID = '{X}'")),
              QStringLiteral("where 1=1 and (__MANDATOR_ID = '{X}') "));
    const QUuid mandator{0x0A1B2C3D, 0x4E5F, 0x6071, 0x82, 0x93, 0xA4, 0xB5, 0xC6, 0xD7, 0xE8, 0xF9};
    // The braced upper-case mandator GUID is followed by table, order and filter, each after a
    // "/".
    EXPECT_EQ(StatisticsAddInfo(mandator, QStringLiteral("T"), QStringLiteral("O"), QStringLiteral("F")),
              QStringLiteral("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}/T/O/F"));
}
