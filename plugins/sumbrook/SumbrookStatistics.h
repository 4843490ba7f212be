#pragma once

#include <QList>
#include <QString>
#include <QUuid>

// The statistics Sumbrook offers: six registered in the Mandator window's
// list, and two drill-downs reached from a row of the yearly and monthly sums.
namespace kestrum::sumbrook {

// The short name stored in STATISTICS.PLUGIN.
inline constexpr char16_t kPluginShortName[] = u"Sumbrook";

inline constexpr QUuid kRunningCommissions{0x6F7E0568, 0x3612, 0x4BD0, 0xBE, 0xA6, 0xB2, 0x35, 0x60, 0xA5, 0xF5, 0x94};
inline constexpr QUuid kSumYears{0x08F3D4C0, 0x8DBD, 0x4F3E, 0x88, 0x91, 0x24, 0x18, 0x58, 0x77, 0x9E, 0x49};
inline constexpr QUuid kSumMonths{0x2A7F1225, 0x08A6, 0x4B55, 0x9E, 0xF7, 0x75, 0xC7, 0x93, 0x3D, 0xFB, 0xCA};
inline constexpr QUuid kWaitList{0x7A913ECF, 0x16F1, 0x493E, 0xAE, 0xBA, 0x5C, 0x41, 0x71, 0x10, 0x68, 0xE2};
inline constexpr QUuid kTodoList{0x1D9DB7D5, 0xA5FD, 0x405D, 0x9A, 0xFF, 0x7C, 0x17, 0x81, 0xD6, 0xE1, 0xC6};
inline constexpr QUuid kTopArtists{0x636CD096, 0xDB61, 0x4ECF, 0xBA, 0x79, 0x00, 0x44, 0x5A, 0xEB, 0x87, 0x98};
inline constexpr QUuid kYearCommissions{0x8B46FC53, 0x21E8, 0x4E8C, 0xAB, 0x60, 0xAC, 0x98, 0x11, 0xB8, 0xD8, 0xB4};
inline constexpr QUuid kMonthCommissions{0x804E25DD, 0x5756, 0x47E8, 0x97, 0x27, 0x58, 0x49, 0xDC, 0xF6, 0x3E, 0x32};

struct SumbrookStatistic {
    QUuid id;
    int no; // 0: not registered (a drill-down)
    QString name;
    QString suffix; // of its view's name
};

// All eight, the six registered ones first in the order they are registered.
const QList<SumbrookStatistic>& Statistics();
// The statistic with this GUID, or nullptr when it is not one of Sumbrook's.
const SumbrookStatistic* FindStatistic(const QUuid& id);
// The view behind a statistic: TempTableName(GUID, suffix).
QString ObjectName(const SumbrookStatistic& statistic);
QString ObjectName(const QUuid& id);

} // namespace kestrum::sumbrook
