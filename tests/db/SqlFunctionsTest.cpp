/*
 * Runs the SQL functions registered on a connection against a table of expressions and the text
 * each must give, using one database shared by the whole parameterized suite. Each FunctionCase is
 * prefixed with select, evaluated by GetScalar and compared as text; a null expected pointer means
 * the result must be SQL NULL. caseName turns each case into a readable test name. Two plain tests
 * cover Unicode case folding inside LIKE and the error raised for an unknown datediff unit.
 */
#include <cctype>
#include <string>

#include <gtest/gtest.h>

#include "common/Errors.h"
#include "db/ConnHelper.h"
#include "db/Installer.h"
#include "tests/support/TempHome.h"

using namespace kestrum;

namespace {

struct FunctionCase {
    const char* expression;
    const char* expected; // nullptr: SQL NULL
};

// GoogleTest finds this overload through argument lookup and uses it to show a case in failure
// output instead of raw bytes.
void PrintTo(const FunctionCase& c, std::ostream* os)
{
    *os << c.expression << " = " << (c.expected ? c.expected : "NULL");
}

// "3_format_n2_1234_5": the case's place, then the expression's letters and digits.
std::string caseName(const testing::TestParamInfo<FunctionCase>& info)
{
    // Trace for case 17, len('abc  '): gives 17_ then len, and the parenthesis and quote collapse
    // into one underscore. After abc, the blanks, quote and parenthesis give one trailing
    // underscore, which is then removed, leaving 17_len_abc. Names stop growing at 48 characters,
    // and the index prefix keeps truncated names distinct.
    std::string name = std::to_string(info.index) + "_";
    for (const char* p = info.param.expression; *p && name.size() < 48; ++p) {
        const bool word = std::isalnum(static_cast<unsigned char>(*p)) != 0;
        if (word)
            name += *p;
        else if (name.back() != '_')
            name += '_';
    }
    // Cannot empty the name, because the index digits always come before the first underscore.
    while (name.back() == '_')
        name.pop_back();
    return name;
}

class SqlFunctionsTest : public ::testing::TestWithParam<FunctionCase> {
protected:
    // Runs once for all cases. The objects are created on the heap so that they last for the whole
    // suite rather than one test.
    static void SetUpTestSuite()
    {
        s_home = new test::TempHome;
        s_db = new Connection;
        CreateDatabaseFile(*s_db, s_home->file(QStringLiteral("functions.db")), QStringLiteral("functions"));
    }
    static void TearDownTestSuite()
    {
        // The connection is deleted before the temporary home that holds its file.
        delete s_db;
        delete s_home;
    }
    static inline test::TempHome* s_home = nullptr;
    static inline Connection* s_db = nullptr;
};

TEST_P(SqlFunctionsTest, GivesTheExpectedText)
{
    const FunctionCase& c = GetParam();
    // The expression is pasted after select without quoting, so each case must be a complete SQL
    // expression.
    const QVariant value = GetScalar(*s_db, QStringLiteral("select ") + QString::fromUtf8(c.expression));
    if (!c.expected) {
        EXPECT_TRUE(value.isNull()) << value.toString().toStdString();
        return;
    }
    EXPECT_EQ(value.toString(), QString::fromUtf8(c.expected));
}

// Worked rounding: the double nearest 1.005 lies slightly below it, but rounding to four decimals
// first gives 1.0050 and then 1.01. -0.004 must print 0.00 with no minus sign. len ignores
// trailing blanks, counts leading ones and counts characters, so the six-letter name with an
// umlaut gives 6. charindex is one-based, ignores case and gives 0 when nothing is found. datediff
// counts unit boundaries crossed, so one second across midnight is one day, and the hour case
// counts plain clock hours.
const FunctionCase kCases[] = {
    // Amounts: four decimals first, then two, half away from zero.
    {"format_n2(1234.5)", "1,234.50"},
    {"format_n2(1234567.891)", "1,234,567.89"},
    {"format_n2(-1234.5)", "-1,234.50"},
    {"format_n2(999.995)", "1,000.00"},
    {"format_n2(0)", "0.00"},
    {"format_n2(123)", "123.00"},
    {"format_n2(NULL)", nullptr},
    {"money_text(1234.5)", "1234.50"},
    {"money_text(2.345)", "2.35"},
    {"money_text(-2.345)", "-2.35"},
    {"money_text(2.3449)", "2.34"},
    {"money_text(1.005)", "1.01"},
    {"money_text(0.125)", "0.13"},
    {"money_text(-0.005)", "-0.01"},
    {"money_text(-0.004)", "0.00"},
    {"money_text(0.1 + 0.2)", "0.30"},
    {"money_text(NULL)", nullptr},
    // Text.
    {"len('abc  ')", "3"},
    {"len('  a')", "3"},
    {"len('')", "0"},
    {"len('Müller')", "6"},
    {"len(NULL)", nullptr},
    {"charindex('b', 'abc')", "2"},
    {"charindex('B', 'abc')", "2"},
    {"charindex('x', 'abc')", "0"},
    {"charindex('a', 'abca', 2)", "4"},
    {"charindex('', 'abc')", "0"},
    {"charindex(NULL, 'abc')", nullptr},
    {"lower('MÜLLER')", "müller"},
    {"upper('müller')", "MÜLLER"},
    {"lower(NULL)", nullptr},
    {"reverse('abc')", "cba"},
    {"replicate('ab', 3)", "ababab"},
    {"replicate('ab', -1)", nullptr},
    // Dates.
    {"year('2024-02-29 10:00:00')", "2024"},
    {"month('2024-02-29 10:00:00')", "2"},
    {"day('2024-02-29')", "29"},
    {"year('not a date')", nullptr},
    // Only a possible date and time is a date, with or without the time, blanks around it ignored.
    {"year('2024-02-30 10:00:00')", nullptr},
    {"month('2024-13-01')", nullptr},
    {"month('2024-00-01')", nullptr},
    {"year('0000-01-01')", nullptr},
    {"year('2024-02-29 24:00:00')", nullptr},
    {"year('2024-02-29 10:60:00')", nullptr},
    {"year('2024-02-29 1:00:00x')", nullptr},
    {"year('2024-2-29')", nullptr},
    {"day(' 2024-02-29 ')", "29"},
    {"day('2024-02-29 10:00')", "29"},
    {"month('2024-02-29T10:00:00')", "2"},
    {"month('9999-12-31 23:59:59')", "12"},
    {"year('0999-01-01')", "999"},
    {"year('-2024-01-01')", nullptr},
    {"year('２０２４-01-01')", nullptr},
    {"day('2024-02-29 10:00:00.5')", "29"},
    {"datediff('day', '2024-01-31 23:59:59', '2024-02-01 00:00:00')", "1"},
    {"datediff('day', '2024-03-01', '2024-02-01')", "-29"},
    {"datediff('month', '2024-01-31', '2024-02-01')", "1"},
    {"datediff('year', '2023-12-31 23:59:59', '2024-01-01 00:00:00')", "1"},
    {"datediff('hour', '2026-03-29 01:30:00', '2026-03-29 03:30:00')", "2"},
    {"datediff('minute', '2024-01-01 00:00:59', '2024-01-01 00:01:00')", "1"},
    {"datediff('second', '2024-01-01 00:00:59', '2024-01-01 00:01:00')", "1"},
    {"datediff('day', NULL, '2024-01-01')", nullptr},
    // GUIDs of statistics rows: SHA-1 of the UTF-16LE text, the first 16 bytes in the Windows GUID layout.
    {"sha1_guid('abc')", "{1AF4049F-8584-1614-2050-E3D68C1A7ABB}"},
    {"sha1_guid('Müller €')", "{F26D14EC-3F7E-A028-E8C3-E1A80679451B}"},
    {"sha1_guid('')", "{EEA339DA-6B5E-0D4B-3255-BFEF95601890}"},
    {"sha1_guid('tmp_08F3D4C08DBD4F3E8891241858779E49_SUM_YEARS' || '00000000-0000-4000-8000-000000000001' || 2024 || 1)",
     "{EA63FA7F-1497-58CD-BA96-A0322195BF13}"},
    {"sha1_guid(NULL)", nullptr},
};

// caseName supplies the names, so each case is reported as
// Cases/SqlFunctionsTest.GivesTheExpectedText/ followed by its generated name.
INSTANTIATE_TEST_SUITE_P(Cases, SqlFunctionsTest, ::testing::ValuesIn(kCases), caseName);

TEST(SqlFunctions, UnicodeLowerFindsNamesInAnyLetterCase)
{
    test::TempHome home;
    Connection db;
    CreateDatabaseFile(db, home.file(QStringLiteral("search.db")), QStringLiteral("search"));
    ExecSql(db, QStringLiteral("create table P (NAME text); insert into P values ('MÜLLER'), ('Meier')"));
    // SQLite's built-in LIKE folds only ASCII letters, so this match on the capitalised umlaut
    // spelling depends on lower folding non-ASCII letters on both sides.
    EXPECT_EQ(GetScalar(db, QStringLiteral("select NAME from P where lower(NAME) like lower('%müller%')")).toString(),
              QStringLiteral("MÜLLER"));
}

TEST(SqlFunctions, UnknownDatePartIsAnError)
{
    test::TempHome home;
    Connection db;
    CreateDatabaseFile(db, home.file(QStringLiteral("search.db")), QStringLiteral("search"));
    // An unrecognised unit makes GetScalar throw DatabaseError rather than return NULL.
    EXPECT_THROW(GetScalar(db, QStringLiteral("select datediff('fortnight', '2024-01-01', '2024-02-01')")),
                 DatabaseError);
}

} // namespace
