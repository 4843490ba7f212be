// The forms the computed views read IDs and dates in: numbers that order as
// the texts do, and nothing read from a text in another form.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/BookFigures.h"

using namespace kestrum::figures;

namespace {

// An ID text is 38 characters: two braces, 32 hex digits and four dashes. The string is built with
// that explicit length, so the test does not rely on a terminator in out.
std::string text(const Id& id)
{
    char out[38];
    idText(id, out);
    return std::string(out, 38);
}

TEST(RowForms, IdsComeBackAndOrderAsTheirTexts)
{
    // The list holds both extremes, neighbours that differ in the last digit or across a group, a
    // digit just below a letter (9A… against A0…), and single bits set in later groups, so numeric
    // order and text order must agree at each kind of boundary.
    std::vector<std::string> ids = {"{00000000-0000-0000-0000-000000000000}", "{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}",
                                    "{018BCFE5-6800-D03A-C0FA-2C33D2AB04C6}", "{018BCFE5-6800-D03A-C0FA-2C33D2AB04C7}",
                                    "{018BCFE5-6800-D03B-0000-000000000000}", "{9A000000-0000-0000-0000-000000000001}",
                                    "{A0000000-0000-0000-0000-000000000000}", "{12345678-9ABC-DEF0-1234-56789ABCDEF0}",
                                    "{00000000-0000-0000-0001-000000000000}", "{00000000-0000-0000-0000-F00000000000}"};
    std::vector<Id> parsed;
    for (const std::string& id : ids) {
        Id value;
        ASSERT_TRUE(parseId(id, value)) << id;
        EXPECT_EQ(text(value), id);
        parsed.push_back(value);
    }
    // Every ordered pair is compared, each ID with itself included, so equal IDs must also compare
    // as not less; std::string compares bytes, where digits come before upper-case letters.
    for (size_t a = 0; a < ids.size(); ++a) {
        for (size_t b = 0; b < ids.size(); ++b)
            EXPECT_EQ(parsed[a] < parsed[b], ids[a] < ids[b]) << ids[a] << " " << ids[b];
    }
}

TEST(RowForms, TextsInAnotherFormAreNoIds)
{
    // Each text is wrong in one way: empty, lower case, no braces, a digit short or over, a wrong
    // separator, a non-hex letter, a wrong bracket, a space, a two-byte UTF-8 letter of the right
    // byte length, and ':' and '@', the characters next to '9' and 'A'.
    for (const char* bad : {"", "{018bcfe5-6800-d03a-c0fa-2c33d2ab04c6}", "018BCFE5-6800-D03A-C0FA-2C33D2AB04C6",
                            "{018BCFE5-6800-D03A-C0FA-2C33D2AB04C}", "{018BCFE5-6800-D03A-C0FA-2C33D2AB04C66}",
                            "{018BCFE5_6800-D03A-C0FA-2C33D2AB04C6}", "{018BCFE5-6800-D03A-C0FA-2C33D2AB04G6}",
                            "{G18BCFE5-6800-D03A-C0FA-2C33D2AB04C6}", "{018BCFE5-6800-D03A-C0FA-2C33D2AB04C6)",
                            "{018BCFE5-68 0-D03A-C0FA-2C33D2AB04C6}", "{018BCFE5-6800-D03A-C0FA-2C33D2AB04\xC3\x96}",
                            "{018BCFE5-6800-D03A-:0FA-2C33D2AB04C6}", "{018BCFE5-6800-D03A-C0FA-2C33D2AB04@6}"}) {
        Id id;
        EXPECT_FALSE(parseId(bad, id)) << bad;
    }
}

TEST(RowForms, DatesComeBackAndOrderAsTheirTexts)
{
    const std::vector<std::string> dates = {"1900-01-01 00:00:00", "1951-01-01 00:00:00", "2024-01-10 12:00:00",
                                            "2024-01-10 12:00:01", "2089-12-31 23:59:59", "2999-01-01 00:00:00"};
    // Starting at -1 makes the first date, 1900, also show that its value is not negative; each
    // later date must be strictly larger than the one before.
    Date previous = -1;
    for (const std::string& date : dates) {
        Date value = 0;
        ASSERT_TRUE(parseDate(date, value)) << date;
        char out[19];
        dateText(value, out);
        EXPECT_EQ(std::string(out, 19), date);
        EXPECT_GT(value, previous) << date;
        previous = value;
    }
    // Each bad date differs from the accepted form in one way: no time, no seconds, a T separator,
    // a non-digit, slashes, or a third seconds digit.
    for (const char* bad : {"2024-01-10", "2024-01-10 12:00", "2024-01-10T12:00:00", "2024-01-10 12:00:0x",
                            "2024/01/10 12:00:00", "2024-01-10 12:00:000"}) {
        Date value = 0;
        EXPECT_FALSE(parseDate(bad, value)) << bad;
    }
}

} // namespace
