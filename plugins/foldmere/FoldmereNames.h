#pragma once

#include <QString>
#include <QUuid>

// The identity of the folder plug-in and of its three statistics: GUIDs,
// numbers, names and the suffixes of their objects' names.
namespace kestrum::foldmere {

inline constexpr QUuid kPluginId{0x27ABE456, 0xC433, 0x481D, 0x9F, 0xD9, 0x5C, 0xF7, 0xED, 0x54, 0x4C, 0xB0};
inline const QString kPluginShortName = QStringLiteral("Foldmere");

inline constexpr QUuid kNoFolderId{0x862A4FA7, 0xA508, 0x44F6, 0xAF, 0xFF, 0x09, 0x03, 0x78, 0x34, 0x27, 0x41};
inline constexpr QUuid kNotExistingId{0xFAA3A129, 0x9307, 0x410D, 0xBA, 0xEB, 0xD3, 0xDF, 0x1B, 0x34, 0xD2, 0x35};
inline constexpr QUuid kCompareId{0xDFB5D0CB, 0x9746, 0x4C23, 0x87, 0x46, 0x6D, 0xA9, 0xBD, 0x5D, 0xFA, 0x74};

struct StatisticDef {
    QUuid id;
    int no;
    QString name;
    QString suffix;
    QString initialOrder;
};

// In the order the Mandator window lists them.
const StatisticDef& NoFolderStatistic();
const StatisticDef& NotExistingStatistic();
const StatisticDef& CompareStatistic();
// nullptr for a statistic of another plug-in.
const StatisticDef* FindStatistic(const QUuid& id);

// The view or table behind a statistic (tmp_<GUID>_<suffix>).
QString ObjectName(const StatisticDef& statistic);

// The comparison's two problems.
inline constexpr int kProblemNotInDatabase = 1;
inline constexpr int kProblemNotOnDisk = 2;
inline const QString kProblemNotInDatabaseText = QStringLiteral("NotInDatabase / HasBaseCommissionFolder");
inline const QString kProblemNotOnDiskText = QStringLiteral("InDatabase / NoBaseCommissionFolder");

// The base-folder dialog.
inline const QString kBaseFolderCaption = QStringLiteral("Comparison File System folders / Database folders");
inline const QString kBaseFolderPrompt =
    QStringLiteral("Enter the commission base path which should be compared with the commission folders in the database");

} // namespace kestrum::foldmere
