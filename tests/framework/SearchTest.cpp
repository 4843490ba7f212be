/*
 * Unit tests for the search and field-value helpers. They cover escaping of LIKE patterns,
 * splitting of delimited text, turning a search text into a SQL condition over a pipe-separated
 * column list, and assembling a grid query from its select, parent filter, search condition and
 * sort order. They also cover formatting and parsing of field values by kind and pattern. Most
 * cases compare the exact string produced, while the Search test runs the built queries against a
 * test database so that escaping is checked against real matching. The tests share no state, and
 * each builds its own database where it needs one.
 */
#include <gtest/gtest.h>

#include "common/Errors.h"
#include "tests/support/TempHome.h"
#include "windows/core/DataSet.h"
#include "windows/core/FieldValue.h"
#include "windows/core/GridDecl.h"
#include "windows/core/SearchFilter.h"

using namespace kestrum;

TEST(SqlLikeEscape, EscapesWildcardsQuotesAndItself)
{
    // The escape character itself, percent, underscore and the opening bracket each get the escape
    // character put in front of them, while the closing bracket is left alone, so "[a]" becomes
    // "\[a]" and "\b" becomes "\\b".
    EXPECT_EQ(SqlLikeEscape(QStringLiteral("50%_[a]\\b"), u'\\'), QStringLiteral("50\\%\\_\\[a]\\\\b"));
    // A single quote is doubled rather than escaped, so the result can sit inside a single-quoted
    // SQL literal.
    EXPECT_EQ(SqlLikeEscape(QStringLiteral("O'Brien"), u'\\'), QStringLiteral("O''Brien"));
    // An empty input gives an empty result, not a null or an error.
    EXPECT_EQ(SqlLikeEscape(QString(), u'\\'), QString());
}

TEST(SplitDelimited, FollowsDelimitedTextRules)
{
    // One row of the table: the text, the delimiter, whether strict splitting is used, and the
    // exact list expected.
    struct Case {
        QString text;
        QChar delimiter;
        bool strict;
        QStringList expected;
    };
    // In non-strict mode, runs of whitespace around tokens are dropped and double quotes group
    // words, a doubled quote inside quotes stands for one quote, and an unclosed quote runs to the
    // end. In strict mode, empty fields are kept, including a trailing one after the last
    // delimiter, so "Pay Pal;Bank;" gives three fields.
    const Case cases[] = {
        {QStringLiteral("foo ^bar$"), u' ', false, {QStringLiteral("foo"), QStringLiteral("^bar$")}},
        {QStringLiteral("  a \t\n b  "), u' ', false, {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("\"two words\" x"), u' ', false, {QStringLiteral("two words"), QStringLiteral("x")}},
        {QStringLiteral("\"say \"\"hi\"\"\""), u' ', false, {QStringLiteral("say \"hi\"")}},
        {QStringLiteral("\"open"), u' ', false, {QStringLiteral("open")}},
        {QStringLiteral("NAME|ANNOTATION"), u'|', false, {QStringLiteral("NAME"), QStringLiteral("ANNOTATION")}},
        {QStringLiteral("Pay Pal;Bank;"), u';', true, {QStringLiteral("Pay Pal"), QStringLiteral("Bank"), QString()}},
        {QStringLiteral("a;;b"), u';', true, {QStringLiteral("a"), QString(), QStringLiteral("b")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitDelimited(c.text, c.delimiter, c.strict), c.expected) << c.text.toStdString();
}

TEST(SearchTextToSqlFilter, BuildsTheDocumentedCondition)
{
    // Each space-separated word becomes one parenthesised OR over the columns, and the words are
    // joined by AND. A plain word is wrapped in %...%, while "^" and "$" drop the leading or
    // trailing wildcard, so "^bar$" becomes the exact pattern 'bar'. Both sides go through lower()
    // for a case-insensitive match.
    EXPECT_EQ(SearchTextToSqlFilter(QStringLiteral("foo ^bar$"), QStringLiteral("NAME|ANNOTATION")),
              QStringLiteral("((lower(NAME) LIKE lower('%foo%') ESCAPE '\\' OR lower(ANNOTATION) LIKE lower('%foo%') "
                             "ESCAPE '\\' ) AND (lower(NAME) LIKE lower('bar') ESCAPE '\\' OR lower(ANNOTATION) LIKE "
                             "lower('bar') ESCAPE '\\' ))"));
    // A text with no words yields the always-true condition, so a blank search box filters
    // nothing.
    EXPECT_EQ(SearchTextToSqlFilter(QStringLiteral("   "), QStringLiteral("NAME")), QStringLiteral("1=1"));
    // With no columns to search nothing can match, so the condition is always false rather than
    // empty.
    EXPECT_EQ(SearchTextToSqlFilter(QStringLiteral("x"), QString()), QStringLiteral("1=0"));
}

TEST(BuildGridQuery, JoinsParentSearchAndOrder)
{
    // The query parts are joined as given, so each part carries its own trailing space.
    GridQuery query;
    query.select = QStringLiteral("select * from vw_PAYMENT ");
    // parentWhere is a function, so the parent's key is read each time the query is built rather
    // than once.
    query.parentWhere = [] { return QStringLiteral("where ARTIST_ID = '{A}' "); };
    query.defaultOrder = QStringLiteral("DATE");
    // orderClause lets a grid turn one sort column into a longer clause; here DATE gets ID as a
    // tie-breaker in the same direction.
    query.orderClause = [](const QString& column, const QString& dir) {
        if (column == u"DATE")
            return QStringLiteral("order by DATE ") + dir + QStringLiteral(", ID ") + dir;
        return QStringLiteral("order by ") + column + u' ' + dir;
    };
    // A fresh SortState is not yet initialised, so the first build fills it from defaultOrder in
    // ascending order, which the check on sort.init confirms.
    SortState sort;
    EXPECT_EQ(BuildGridQuery(query, sort, QString(), QString()),
              QStringLiteral("select * from vw_PAYMENT where ARTIST_ID = '{A}' order by DATE asc, ID asc"));
    EXPECT_TRUE(sort.init);
    sort.order = QStringLiteral("AMOUNT");
    sort.asc = false;
    // With a parent filter, the search condition is joined on with "and" and inserted exactly as
    // given, directly before the order clause; the changed SortState picks AMOUNT descending,
    // which falls through to the generic branch of orderClause.
    EXPECT_EQ(BuildGridQuery(query, sort, QStringLiteral("x"), QStringLiteral("(c)")),
              QStringLiteral("select * from vw_PAYMENT where ARTIST_ID = '{A}' and (c)order by AMOUNT desc"));

    GridQuery plain;
    plain.select = QStringLiteral("select * from vw_MANDATOR ");
    // afterSearch is placed after the search condition. Without parentWhere, the condition opens
    // the where clause itself, and without orderClause the order is written as "order by <column>
    // <dir>".
    plain.afterSearch = QStringLiteral("and 1=1 ");
    plain.defaultOrder = QStringLiteral("NAME");
    SortState fresh;
    EXPECT_EQ(BuildGridQuery(plain, fresh, QStringLiteral("y"), QStringLiteral("(c)")),
              QStringLiteral("select * from vw_MANDATOR where (c)and 1=1 order by NAME asc"));
}

TEST(GridSearchFilter, SkipsCalculatedAndDoubleUnderscoreColumns)
{
    test::TestDatabase db;
    DataSet set(db.connection(), QStringLiteral("ttMandator"));
    set.setBaseTable(QStringLiteral("MANDATOR"));
    // A calculated field has no column in the database, so it cannot take part in a SQL condition.
    set.addCalculatedField(QStringLiteral("SHOUT"), FieldKind::Text, [](const DataSet&, int) { return QVariant(); });
    set.setSql(QStringLiteral("select ID as __ID, NAME from vw_MANDATOR"));
    set.open();
    const QList<GridColumn> columns{QStringLiteral("__ID"), QStringLiteral("NAME"), QStringLiteral("SHOUT"),
                                    QStringLiteral("MISSING")};
    // __ID is skipped for its double-underscore prefix and SHOUT because it is calculated, while
    // MISSING, which the data set does not know, is still kept.
    EXPECT_EQ(SearchableFields(columns, &set), QStringLiteral("NAME|MISSING"));
    // When every column is skipped, the filter falls back to the same always-false condition as an
    // empty column list.
    EXPECT_EQ(GridSearchFilter(QStringLiteral("a"), {QStringLiteral("__ID")}, &set), QStringLiteral("1=0"));
}

// The search against real rows: what each search text finds among the names.
TEST(Search, MatchesLiterallyWithAnchorsAndQuotes)
{
    test::TestDatabase db;
    // Each name carries a character that is special in LIKE patterns or SQL literals, or differs
    // in letter case, so each case below shows whether that character is matched literally.
    const QStringList names{QStringLiteral("50% off"),    QStringLiteral("a_b"),        QStringLiteral("axb"),
                            QStringLiteral("[x] tag"),    QStringLiteral("back\\slash"), QStringLiteral("O'Brien"),
                            QStringLiteral("MÜLLER"),     QStringLiteral("abc"),        QStringLiteral("xabcx"),
                            QStringLiteral("foo bar")};
    for (const QString& name : names)
        db.addMandator(name);
    // This row's name is NULL, and lower(NULL) LIKE ... is never true in SQL, so it shows in no
    // result, not even for the bare anchors that otherwise match every name.
    ExecSql(db.connection(), QStringLiteral("insert into MANDATOR (NAME) values (NULL)"));

    struct Case {
        QString search;
        QStringList expected; // sorted by name
    };
    // Several words must all occur, so "o b" finds both "foo bar" and "O'Brien". A bare "^" or "$"
    // is an anchor with no text, which still matches every non-NULL name.
    const Case cases[] = {
        {QStringLiteral("%"), {QStringLiteral("50% off")}},
        {QStringLiteral("_"), {QStringLiteral("a_b")}},
        {QStringLiteral("[x]"), {QStringLiteral("[x] tag")}},
        {QStringLiteral("\\"), {QStringLiteral("back\\slash")}},
        {QStringLiteral("'"), {QStringLiteral("O'Brien")}},
        {QStringLiteral("müller"), {QStringLiteral("MÜLLER")}},
        {QStringLiteral("^ABC$"), {QStringLiteral("abc")}},
        {QStringLiteral("abc"), {QStringLiteral("abc"), QStringLiteral("xabcx")}},
        {QStringLiteral("^x"), {QStringLiteral("xabcx")}},
        {QStringLiteral("tag$"), {QStringLiteral("[x] tag")}},
        {QStringLiteral("\"foo bar\""), {QStringLiteral("foo bar")}},
        {QStringLiteral("foo bar"), {QStringLiteral("foo bar")}},
        {QStringLiteral("o b"), {QStringLiteral("foo bar"), QStringLiteral("O'Brien")}},
        // Quotes and SQL in a search text are only text to look for; the
        // "^" and "$" cases after them still find every row.
        {QStringLiteral("\"') OR (1=1) OR ('\""), {}},
        {QStringLiteral("\"'); delete from MANDATOR; --\""), {}},
        {QStringLiteral("^"), names},
        {QStringLiteral("$"), names},
    };
    GridQuery query;
    query.select = QStringLiteral("select * from vw_MANDATOR ");
    query.defaultOrder = QStringLiteral("NAME");
    const QList<GridColumn> columns{QStringLiteral("NAME")};
    for (const Case& c : cases) {
        SortState sort;
        DataSet set(db.connection(), QStringLiteral("ttMandator"));
        // A null data set is passed, so no column is checked for being calculated, and only the
        // plain NAME column is searched.
        set.setSql(BuildGridQuery(query, sort, c.search, GridSearchFilter(c.search, columns, nullptr)));
        set.open();
        QStringList found;
        for (int row = 0; row < set.rowCount(); ++row)
            found.append(set.value(row, QStringLiteral("NAME")).toString());
        QStringList expected = c.expected;
        // Sorting both lists case-insensitively makes the comparison independent of the row order
        // the query returns and of how the database collates letter case.
        std::sort(expected.begin(), expected.end(),
                  [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        std::sort(found.begin(), found.end(),
                  [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        EXPECT_EQ(found, expected) << c.search.toStdString();
    }
}

TEST(FieldValue, FormatsAndParses)
{
    // The pattern's grouping comma, two fixed decimals and literal suffix are all applied, so
    // 1234.5 gives "1,234.50 EUR".
    EXPECT_EQ(formatNumber(1234.5, QStringLiteral("#,##0.00 EUR")), QStringLiteral("1,234.50 EUR"));
    // -0.001 rounds to zero at two decimals and is shown without a minus sign.
    EXPECT_EQ(formatNumber(-0.001, QStringLiteral("#,##0.00")), QStringLiteral("0.00"));
    // A pattern of "0" has no grouping, so no thousands separator appears.
    EXPECT_EQ(formatNumber(1234567.0, QStringLiteral("0")), QStringLiteral("1234567"));
    // A null money value is shown as zero in the given format rather than as an empty cell.
    EXPECT_EQ(displayText(QVariant(), FieldKind::Money, QStringLiteral("#,##0.00")), QStringLiteral("0.00"));
    // Without a format, a date field shows only the date part of its stored text.
    EXPECT_EQ(displayText(QStringLiteral("2024-05-01 00:00:00"), FieldKind::Date, {}), QStringLiteral("2024-05-01"));
    EXPECT_EQ(plainText(12.5, FieldKind::Float), QStringLiteral("12.5"));
    // A boolean value of 1 is shown as the word "True".
    EXPECT_EQ(plainText(qlonglong(1), FieldKind::Boolean), QStringLiteral("True"));
    // Grouping commas are accepted on input, and a money value is rounded to four decimals, so
    // 1234.567891 becomes 1234.5679.
    EXPECT_EQ(valueFromText(QStringLiteral("1,234.567891"), FieldKind::Money).toDouble(), 1234.5679);
    // A parsed date is stored as full date-and-time text with midnight as the time.
    EXPECT_EQ(valueFromText(QStringLiteral("2024-05-01"), FieldKind::Date).toString(), QStringLiteral("2024-05-01 00:00:00"));
    // Empty text gives a null value rather than zero.
    EXPECT_TRUE(valueFromText(QStringLiteral(""), FieldKind::Integer).isNull());
    // Text that cannot be parsed for the kind throws Error instead of yielding a default.
    EXPECT_THROW(valueFromText(QStringLiteral("abc"), FieldKind::Float), Error);
    EXPECT_THROW(valueFromText(QStringLiteral("31.02.x"), FieldKind::Date), Error);
}

TEST(FieldValue, DateDisplayFormats)
{
    // The 42 milliseconds let the "zzz" case show a zero-padded three-digit value.
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 7, 9, 42));
    struct Case {
        const char* pattern;
        const char* text;
    };
    // "m" is the month, except right after an hour, where it is the minutes.
    const Case cases[] = {
        {"dd.mm.yyyy", "05.03.2024"},   {"d/m/yy", "5/3/24"},
        {"yyyy-mm-dd hh:nn:ss", "2024-03-05 14:07:09"},
        {"hh:mm", "14:07"},             {"h:mm am/pm", "2:07 pm"},
        {"HH:NN A/P", "02:07 P"},       {"\"Day\" d 'of' m", "Day 5 of 3"},
        {"ss.zzz", "09.042"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatDateTime(when, QString::fromUtf8(c.pattern)), QString::fromUtf8(c.text)) << c.pattern;
    // A date pattern is applied to a date field's stored text.
    EXPECT_EQ(displayText(QStringLiteral("2024-03-05 14:07:09"), FieldKind::Date, QStringLiteral("dd.mm.yyyy")),
              QStringLiteral("05.03.2024"));
    // A format leaves other kinds of text alone.
    EXPECT_EQ(displayText(QStringLiteral("abc"), FieldKind::Text, QStringLiteral("dd.mm.yyyy")), QStringLiteral("abc"));
}
