/*
 * Checks the byte layout of the plugin records in a fixed-size shared buffer, together with the
 * GUID constants and the failure test for plugin result codes. The helpers build the expected
 * bytes: text() writes a 16-bit little-endian count followed by UTF-16LE code units, concat()
 * joins pieces, and buffer() zero-pads to kPluginBufferSize. Most tests compare written() output
 * with that expected buffer and then read it back. Failing reads must throw Error naming the field
 * and leave the record unchanged. Failing writes must throw and leave the output untouched.
 */
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include <QString>
#include <QUuid>

#include "common/Errors.h"
#include "plugins/share/KestrumPluginShare.h"

using namespace kestrum;

namespace {

using Bytes = std::vector<std::uint8_t>;

// {6F7E0568-3612-4BD0-BEA6-B23560A5F594} in the Windows in-memory layout.
const QUuid kGuid{0x6F7E0568, 0x3612, 0x4BD0, 0xBE, 0xA6, 0xB2, 0x35, 0x60, 0xA5, 0xF5, 0x94};
// The first three GUID fields are byte-reversed and the last eight bytes are kept, e.g. 0x6F7E0568
// becomes 68 05 7E 6F.
const Bytes kGuidBytes{0x68, 0x05, 0x7E, 0x6F, 0x12, 0x36, 0xD0, 0x4B, 0xBE, 0xA6, 0xB2, 0x35, 0x60, 0xA5, 0xF5, 0x94};

// Joins the parts in order, so an expected record reads in the same order as its layout.
Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A text as it stands in the buffer, for ASCII texts.
Bytes text(const char* ascii)
{
    // The count is in UTF-16 code units, which equals strlen only for ASCII; e.g. "NAME" gives 04
    // 00 'N' 00 'A' 00 'M' 00 'E' 00, 10 bytes in all.
    const std::size_t n = std::strlen(ascii);
    Bytes bytes{static_cast<std::uint8_t>(n & 0xFF), static_cast<std::uint8_t>(n >> 8)};
    for (std::size_t i = 0; i < n; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(ascii[i]));
        // An ASCII character is one code unit whose high byte is zero, stored second because the
        // layout is little-endian.
        bytes.push_back(0);
    }
    return bytes;
}

// A zero-filled 4096-byte buffer starting with the given bytes.
Bytes buffer(const Bytes& start)
{
    // start must not be longer than kPluginBufferSize, because the copy writes into a buffer of
    // exactly that size.
    Bytes all(kPluginBufferSize, 0);
    std::copy(start.begin(), start.end(), all.begin());
    return all;
}

template <typename Record>
Bytes written(const Record& record)
{
    // Zero-filled so that comparing the whole buffer with buffer(expected) also catches any byte
    // written after the record.
    Bytes out(kPluginBufferSize, 0);
    record.WriteToMemory(out.data(), out.size());
    return out;
}

// A statistics fixture that covers non-empty texts, one empty text (SqlAdditionalFilter) and a
// true scroll flag; ChartDescription stays at its default.
TKestrumPluginClickResponse statisticsResponse()
{
    TKestrumPluginClickResponse r;
    r.Handled = true;
    r.Action = craStatistics;
    r.StatId = kGuid;
    r.StatName = QStringLiteral("Running");
    r.SqlTable = QStringLiteral("tmp_R");
    r.SqlInitialOrder = QStringLiteral("NAME");
    r.SqlAdditionalFilter = QString();
    r.BaseTableDelete = QStringLiteral("ARTIST");
    r.ScrollToEnd = true;
    r.DisplayEditFormats = QStringLiteral("A||B||C");
    return r;
}

// Sizes: 2 header + 16 GUID + 16 + 12 + 10 + 2 + 14 + 1 scroll byte + 16 = 89 bytes, an odd total
// because of the single scroll byte.
const Bytes kStatisticsBytes = concat({{0x01, 0x03}, kGuidBytes, text("Running"), text("tmp_R"), text("NAME"),
                                       text(""), text("ARTIST"), {0x01}, text("A||B||C")});

} // namespace

// Layout: Handled byte, action byte, ObjTable as text, ObjId; an empty table is just the count 00
// 00, so 2 + 2 + 16 = 20.
TEST(ClickResponseLayout, ObjectWithEmptyTableIsTwentyBytes)
{
    TKestrumPluginClickResponse r;
    r.Handled = true;
    r.Action = craObject;
    r.ObjId = kGuid;
    const Bytes expected = concat({{0x01, 0x02, 0x00, 0x00}, kGuidBytes});
    ASSERT_EQ(expected.size(), 20u);
    EXPECT_EQ(r.SerializedSize(), 20u);
    // SerializedSize counts only the record; the buffer comparison also requires every byte after
    // it to remain zero.
    EXPECT_EQ(written(r), buffer(expected));

    TKestrumPluginClickResponse read;
    read.ReadFromMemory(buffer(expected).data());
    // Whole-record equality also requires the fields that are absent from the object layout to
    // stay at their defaults.
    EXPECT_EQ(read, r);
}

TEST(ClickResponseLayout, ObjectTableIsCountedUtf16BeforeTheId)
{
    TKestrumPluginClickResponse r;
    r.Handled = true;
    r.Action = craObject;
    r.ObjTable = QStringLiteral("COMMISSION");
    r.ObjId = kGuid;
    // In an object answer the table text comes before the GUID; in a statistics answer the GUID
    // comes right after the action byte.
    const Bytes expected = concat({{0x01, 0x02}, text("COMMISSION"), kGuidBytes});
    EXPECT_EQ(written(r), buffer(expected));
    TKestrumPluginClickResponse read;
    read.ReadFromMemory(buffer(expected).data());
    EXPECT_EQ(read.ObjTable, u"COMMISSION");
    EXPECT_EQ(read.ObjId, kGuid);
}

TEST(ClickResponseLayout, StatisticsFieldsInOrderWithScrollByteBeforeFormats)
{
    EXPECT_EQ(written(statisticsResponse()), buffer(kStatisticsBytes));
    TKestrumPluginClickResponse read;
    read.ReadFromMemory(buffer(kStatisticsBytes).data());
    EXPECT_EQ(read, statisticsResponse());
}

TEST(ClickResponseLayout, NonAsciiTextsAreLittleEndianCodeUnitsWithSurrogatesCounted)
{
    TKestrumPluginClickResponse r = statisticsResponse();
    r.StatName = QString::fromUtf8("\xE2\x82\xAC\xF0\x9F\x98\x80"); // EURO SIGN, then U+1F600 as a pair
    // The euro sign is one code unit, 0x20AC, stored as AC 20. U+1F600 becomes the pair D83D DE00,
    // stored as 3D D8 00 DE, so the count is 3 code units rather than 2 characters.
    const Bytes name{0x03, 0x00, 0xAC, 0x20, 0x3D, 0xD8, 0x00, 0xDE};
    const Bytes expected = concat({{0x01, 0x03}, kGuidBytes, name, text("tmp_R"), text("NAME"), text(""),
                                   text("ARTIST"), {0x01}, text("A||B||C")});
    EXPECT_EQ(written(r), buffer(expected));
    TKestrumPluginClickResponse read;
    read.ReadFromMemory(buffer(expected).data());
    EXPECT_EQ(read.StatName, r.StatName);
}

TEST(ClickResponseLayout, BooleanBytes)
{
    struct Case {
        std::uint8_t handled;
        std::uint8_t scroll;
        bool handledRead;
        bool scrollRead;
    };
    // Handled is any non-zero byte; ScrollToEnd only the byte 1.
    for (const Case c : {Case{2, 2, true, false}, Case{1, 1, true, true}, Case{0, 0, false, false},
                         Case{0xFF, 0xFF, true, false}}) {
        Bytes bytes = kStatisticsBytes;
        bytes[0] = c.handled;
        // The scroll byte is the one just before the formats text: 89 - 16 - 1 = index 72.
        bytes[kStatisticsBytes.size() - text("A||B||C").size() - 1] = c.scroll;
        TKestrumPluginClickResponse read;
        read.ReadFromMemory(buffer(bytes).data());
        EXPECT_EQ(read.Handled, c.handledRead) << int(c.handled);
        EXPECT_EQ(read.ScrollToEnd, c.scrollRead) << int(c.scroll);
    }
}

TEST(ClickResponseLayout, ActionsWithoutFieldsReadOnlyTheFirstTwoBytes)
{
    struct Case {
        Bytes bytes;
        bool handled;
        std::uint8_t action;
    };
    // The rest of each buffer holds a statistics body that must not be read.
    for (const Case& c : {Case{Bytes(kPluginBufferSize, 0), false, craNone}, Case{{0x01, 0x00}, true, craNone},
                          Case{{0x01, 0x01}, true, craAbort}, Case{{0x01, 0x07}, true, 7}}) {
        // The all-zero case already fills the buffer and reads as Handled false with craNone. The
        // other cases get a GUID and a text after the header, which a reader of the body would
        // turn into new StatId and StatName values.
        Bytes bytes = c.bytes.size() == kPluginBufferSize ? c.bytes : buffer(concat({c.bytes, kGuidBytes, text("x")}));
        TKestrumPluginClickResponse read = statisticsResponse();
        // Handled starts opposite to the expected value, so a match proves the byte was read while
        // all other fields kept the fixture values.
        read.Handled = !c.handled;
        read.ReadFromMemory(bytes.data());
        TKestrumPluginClickResponse expected = statisticsResponse();
        expected.Handled = c.handled;
        // The unnamed action 7 is cast into the enum and is expected to survive the read as its
        // raw value.
        expected.Action = static_cast<TKestrumPluginClickResponseAction>(c.action);
        EXPECT_EQ(read, expected) << int(c.action);
    }
    TKestrumPluginClickResponse none;
    none.Handled = true;
    none.Action = craAbort;
    EXPECT_EQ(none.SerializedSize(), 2u);
    EXPECT_EQ(written(none), buffer({0x01, 0x01}));
}

TEST(ClickResponseLayout, CountsThatRunPastTheBufferFailNamingTheFieldAndChangeNothing)
{
    struct Case {
        Bytes bytes;
        std::size_t size;
        const char* field;
    };
    // Count 0xFFFF means 65535 code units, 131070 bytes, which is more than the whole buffer, so
    // StatName fails even with the full size given.
    Bytes longCount = concat({{0x01, 0x03}, kGuidBytes, {0xFF, 0xFF}});
    const std::vector<Case> cases{
        {longCount, kPluginBufferSize, "StatName"},
        {concat({{0x01, 0x02}, text("ARTIST")}), 16, "ObjId"},                  // cut inside the GUID
        {concat({{0x01, 0x02, 0x05}}), 3, "ObjTable"},                          // cut inside the count
        {kStatisticsBytes, kStatisticsBytes.size() - 1, "DisplayEditFormats"}, // one byte short
        {kStatisticsBytes, kStatisticsBytes.size() - text("A||B||C").size() - 1, "ScrollToEnd"},
        {{0x01}, 1, "Action"},
        {{}, 0, "Handled"},
    };
    for (const Case& c : cases) {
        // buffer() pads with zeros past c.size, so a read that ignored the size argument would
        // find bytes there and would not throw.
        Bytes bytes = buffer(c.bytes);
        TKestrumPluginClickResponse read;
        // StatName is preset and Handled is checked afterwards; Handled is the first byte of every
        // layout, so these checks show that a failing read assigns nothing.
        read.StatName = QStringLiteral("before");
        try {
            read.ReadFromMemory(bytes.data(), c.size);
            ADD_FAILURE() << c.field << ": no error";
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.field))) << e.message().toStdString();
        }
        EXPECT_EQ(read.StatName, u"before");
        EXPECT_FALSE(read.Handled);
    }
    TKestrumPluginClickResponse read;
    // A null source is reported as an Error rather than read.
    EXPECT_THROW(read.ReadFromMemory(nullptr), Error);
}

TEST(ClickResponseLayout, WriterRefusesWhatDoesNotFitAndWritesNothing)
{
    TKestrumPluginClickResponse r = statisticsResponse();
    // fixed is the record size without the formats' code units: 89 - 14 = 75.
    const std::size_t fixed = r.SerializedSize() - 2 * r.DisplayEditFormats.size();
    // The largest response (one byte short of the buffer: the record has an
    // odd size) fits, also into a buffer of exactly its own size.
    r.DisplayEditFormats = QString(static_cast<qsizetype>((kPluginBufferSize - fixed) / 2), u'x');
    ASSERT_EQ(r.SerializedSize(), kPluginBufferSize - 1);
    TKestrumPluginClickResponse read;
    read.ReadFromMemory(written(r).data());
    EXPECT_EQ(read, r);
    Bytes exact(r.SerializedSize(), 0);
    r.WriteToMemory(exact.data(), exact.size());
    TKestrumPluginClickResponse readExact;
    readExact.ReadFromMemory(exact.data(), exact.size());
    EXPECT_EQ(readExact, r);
    // One byte short of the record's own size must fail, so the writer checks the given size and
    // not kPluginBufferSize.
    EXPECT_THROW(r.WriteToMemory(exact.data(), exact.size() - 1), Error);

    // 2011 units make 4097 bytes, one over the limit; 70000 is also more than the 16-bit count can
    // hold.
    for (const qsizetype length : {static_cast<qsizetype>((kPluginBufferSize - fixed) / 2 + 1), qsizetype(70000)}) {
        r.DisplayEditFormats = QString(length, u'x');
        // Prefilled with 0xAA so the all_of check proves that a failed write left no partial
        // bytes.
        Bytes out(kPluginBufferSize, 0xAA);
        EXPECT_THROW(r.WriteToMemory(out.data(), out.size()), Error) << length;
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::uint8_t b) { return b == 0xAA; })) << length;
    }
    EXPECT_THROW(statisticsResponse().WriteToMemory(nullptr), Error);
}

TEST(AuthorInfoLayout, SixTextsInFieldOrder)
{
    TZynPluginAuthorInfo info;
    info.PluginName = QStringLiteral("Sumbrook");
    info.PluginAuthor = QStringLiteral("Ann");
    info.PluginVersion = QStringLiteral("1.0");
    info.PluginCopyright = QString();
    info.PluginLicense = QStringLiteral("MIT");
    info.PluginMoreInfo = QStringLiteral("x");
    const Bytes expected = concat({text("Sumbrook"), text("Ann"), text("1.0"), text(""), text("MIT"), text("x")});
    EXPECT_EQ(info.SerializedSize(), expected.size());
    EXPECT_EQ(written(info), buffer(expected));
    TZynPluginAuthorInfo read;
    read.ReadFromMemory(buffer(expected).data());
    EXPECT_EQ(read, info);

    // All zero: six empty texts.
    TZynPluginAuthorInfo empty;
    empty.PluginName = QStringLiteral("before");
    // All-zero bytes give six zero counts, so every field, including the preset PluginName, ends
    // up empty.
    empty.ReadFromMemory(Bytes(kPluginBufferSize, 0).data());
    EXPECT_EQ(empty, TZynPluginAuthorInfo{});

    // A count past the end names the field and changes nothing.
    Bytes bad = buffer(concat({text("Sumbrook"), {0x00, 0x08}}));
    TZynPluginAuthorInfo kept;
    kept.PluginName = QStringLiteral("before");
    try {
        kept.ReadFromMemory(bad.data());
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(u"PluginAuthor")) << e.message().toStdString();
    }
    // PluginName had already been read successfully, yet it keeps its old value because the later
    // field failed.
    EXPECT_EQ(kept.PluginName, u"before");
}

TEST(PluginConstants, CHeaderGuidsAreTheWindowsLayoutOfTheNamedGuids)
{
    struct Case {
        Kestrum2Guid c;
        QUuid cpp;
        const char* text;
    };
    const Case cases[] = {
        {KESTRUM2_STATISTICS_PLUGIN_TYPE_GUID, StatisticsPluginTypeGuid, "{73273740-08BA-4E6E-BAAA-D4676E5B1BFF}"},
        {KESTRUM2_OPEN_STATISTIC_ITEM_GUID, OpenStatisticItemGuid, "{30E52A13-04D8-4500-B4F1-FDFEF8D1474A}"},
        {KESTRUM2_REFRESH_STATISTIC_ITEM_GUID, RefreshStatisticItemGuid, "{07431C16-C51A-4194-8FB2-1FF84A72E5CC}"},
    };
    for (const Case& c : cases) {
        // Each C++ constant must match its textual GUID, and the C constant's 16 raw bytes must
        // match its Windows layout in both directions of conversion.
        EXPECT_EQ(c.cpp, QUuid::fromString(QLatin1StringView(c.text))) << c.text;
        EXPECT_EQ(GuidFromPluginGuid(c.c), c.cpp) << c.text;
        const GuidBytes bytes = GuidToBytes(c.cpp);
        EXPECT_EQ(0, std::memcmp(bytes.data(), c.c.bytes, 16)) << c.text;
    }
    EXPECT_EQ(GuidToBytes(kGuid), (GuidBytes{0x68, 0x05, 0x7E, 0x6F, 0x12, 0x36, 0xD0, 0x4B, 0xBE, 0xA6, 0xB2, 0x35,
                                             0x60, 0xA5, 0xF5, 0x94}));
}

TEST(PluginConstants, FailureIsExactlyBit31)
{
    // A code counts as failed exactly when bit 31 is set, that is when it is negative as an int32;
    // 0x7FFFFFFF is the largest value without that bit.
    EXPECT_FALSE(PluginCallFailed(S_PLUGIN_OK));
    EXPECT_FALSE(PluginCallFailed(0));
    EXPECT_FALSE(PluginCallFailed(0x7FFFFFFF));
    for (const std::int32_t failure : {E_PLUGIN_FAILURE, E_PLUGIN_BAD_ARGS, E_PLUGIN_CONNECT_FAILED, E_ABORT,
                                       static_cast<std::int32_t>(0x80000000u)})
        EXPECT_TRUE(PluginCallFailed(failure)) << failure;
}

TEST(ClickResponseLayout, ChartDescriptionIsAnOptionalTextAfterTheFormats)
{
    TKestrumPluginClickResponse r = statisticsResponse();
    r.ChartDescription = QStringLiteral("YEAR||DIRECTION||AMOUNT_LOCAL");
    // The description is appended as one more text after the formats.
    const Bytes withChart = concat({kStatisticsBytes, text("YEAR||DIRECTION||AMOUNT_LOCAL")});
    EXPECT_EQ(r.SerializedSize(), withChart.size());
    EXPECT_EQ(written(r), buffer(withChart));
    TKestrumPluginClickResponse read;
    read.ReadFromMemory(buffer(withChart).data());
    EXPECT_EQ(read, r);

    // An empty description is written as the empty text where it fits, so
    // that a buffer not filled with zeros reads the same; it adds nothing to
    // the size.
    Bytes dirty(kPluginBufferSize, 0xAA);
    statisticsResponse().WriteToMemory(dirty.data(), dirty.size());
    // Only the first 89 + 2 = 91 bytes are compared; the rest of the dirty buffer may hold
    // anything.
    EXPECT_EQ(Bytes(dirty.begin(), dirty.begin() + long(kStatisticsBytes.size()) + 2),
              concat({kStatisticsBytes, text("")}));
    EXPECT_EQ(statisticsResponse().SerializedSize(), kStatisticsBytes.size());

    // A description longer than its count's room fails naming the field.
    Bytes cut = concat({kStatisticsBytes, {0x10, 0x00, 'Y', 0x00}});
    TKestrumPluginClickResponse failed;
    try {
        failed.ReadFromMemory(cut.data(), cut.size());
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(u"ChartDescription")) << e.message().toStdString();
    }
    EXPECT_FALSE(failed.Handled);
}

TEST(ClickResponseLayout, AnOldPluginsAnswerHasNoChart)
{
    // An answer written before the description existed: the zeros after it
    // read as the empty text, and so does a buffer that ends right after the
    // formats or one byte later.
    struct Case {
        Bytes bytes;
        std::size_t size;
    };
    // These are the full zero-padded buffer, exactly 89 bytes with no count at all, and 90 bytes
    // with only one count byte. Unlike the cut ObjTable count, none of these is an error.
    const std::vector<Case> cases{
        {buffer(kStatisticsBytes), kPluginBufferSize},
        {kStatisticsBytes, kStatisticsBytes.size()},
        {concat({kStatisticsBytes, {0x00}}), kStatisticsBytes.size() + 1},
    };
    for (const Case& c : cases) {
        TKestrumPluginClickResponse read;
        // The preset shows that a missing description clears the field rather than keeping its old
        // value.
        read.ChartDescription = QStringLiteral("kept from before");
        read.ReadFromMemory(c.bytes.data(), c.size);
        EXPECT_EQ(read, statisticsResponse()) << c.size;
        EXPECT_TRUE(read.ChartDescription.isEmpty()) << c.size;
    }
}
