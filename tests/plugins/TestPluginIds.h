#pragma once

#include <QUuid>

// The statistics of the test plug-ins (TestPlugin.cpp), shared with the tests.
namespace kestrum::testplugin {

// Registered by the full test plug-in, in this order (NO 100, 200, ...).
inline constexpr QUuid kCommissions{0x5A000001, 0x0000, 0x4000, 0x80, 0, 0, 0, 0, 0, 0, 0x01};
inline constexpr QUuid kArtists{0x5A000002, 0x0000, 0x4000, 0x80, 0, 0, 0, 0, 0, 0, 0x02};
inline constexpr QUuid kCancel{0x5A000004, 0x0000, 0x4000, 0x80, 0, 0, 0, 0, 0, 0, 0x04};
inline constexpr QUuid kNothing{0x5A000005, 0x0000, 0x4000, 0x80, 0, 0, 0, 0, 0, 0, 0x05};
inline constexpr QUuid kOddName{0x5A000006, 0x0000, 0x4000, 0x80, 0, 0, 0, 0, 0, 0, 0x06};
inline constexpr QUuid kFormats{0x5A000007, 0x0000, 0x4000, 0x80, 0, 0, 0, 0, 0, 0, 0x07};
inline constexpr QUuid kBadFormats{0x5A000008, 0x0000, 0x4000, 0x80, 0, 0, 0, 0, 0, 0, 0x08};
inline constexpr QUuid kTextFormat{0x5A000009, 0x0000, 0x4000, 0x80, 0, 0, 0, 0, 0, 0, 0x09};
inline constexpr QUuid kNoKey{0x5A00000A, 0x0000, 0x4000, 0x80, 0, 0, 0, 0, 0, 0, 0x0A};
// Not registered: reached by a row click in kArtists.
inline constexpr QUuid kArtistCommissions{0x5A000003, 0x0000, 0x4000, 0x80, 0, 0, 0, 0, 0, 0, 0x03};
// Registered by the second plug-in, which also answers kCommissions.
inline constexpr QUuid kSecond{0x5A000010, 0x0000, 0x4000, 0x80, 0, 0, 0, 0, 0, 0, 0x10};
// A row item no plug-in knows.
inline constexpr QUuid kUnknownItem{0x5A0000FF, 0x0000, 0x4000, 0x80, 0, 0, 0, 0, 0, 0, 0xFF};

// Every ClickEventW of a test plug-in that reaches the database leaves a row
// (PLUGIN, STAT, ITEM) in this table.
inline constexpr char16_t kCallLog[] = u"tmp_TESTPLUGIN_CALLS";

} // namespace kestrum::testplugin
