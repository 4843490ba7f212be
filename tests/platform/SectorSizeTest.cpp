#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "common/Errors.h"
#include "platform/PlatformProbes.h"
#include "platform/SectorSize.h"
#include "tests/support/TempHome.h"

using namespace kestrum;

TEST(SectorSize, TheFirstMatchingLineGivesTheValue)
{
    // The form a sector report takes, with the line names it may use.
    const QString report = QStringLiteral(
        "LogicalBytesPerSector :                                 512\r\n"
        "PhysicalBytesPerSectorForAtomicity :                    8192\r\n"
        "PhysicalBytesPerSectorForPerformance :                  8192\r\n"
        "FileSystemEffectivePhysicalBytesPerSectorForAtomicity : 4096\r\n");
    const struct {
        QString text;
        int expected;
    } cases[] = {
        {report, 8192},
        {QStringLiteral("PhysicalBytesPerSector : 4096"), 4096},
        {QStringLiteral("   Physische Bytes pro Sektor:   8192  \n"), 8192},
        // Only the first matching line counts, even when a later one is larger.
        {QStringLiteral("PhysicalBytesPerSector : 512\nPhysicalBytesPerSector : 65536\n"), 512},
        {QStringLiteral("LogicalBytesPerSector : 512\nPhysicalBytesPerSector : 4096\n"), 4096},
        // The comparison is case-sensitive; no matching line gives 0.
        {QStringLiteral("physicalbytespersector : 8192\n"), 0},
        {QStringLiteral("LogicalBytesPerSector : 512\n"), 0},
        {QString(), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParsePhysicalBytesPerSector(c.text), c.expected) << c.text.toStdString();

    try {
        ParsePhysicalBytesPerSector(QStringLiteral("PhysicalBytesPerSector : lots\nPhysicalBytesPerSector : 512"));
        FAIL();
    } catch (const Error& error) {
        EXPECT_EQ(error.message(), QStringLiteral("'lots' is not a valid integer value"));
    }
}

TEST(SectorSize, SysfsGivesTheDiskOfADeviceOrPartition)
{
    // A small copy of the sysfs layout: disk 8:0 with partition 8:1, and a
    // device-mapper volume 254:0 with a queue of its own.
    QTemporaryDir sys;
    QDir root(sys.path());
    for (const char* folder : {"devices/pci/block/sda/sda1", "devices/pci/block/sda/queue", "devices/virtual/block/dm-0/queue",
                               "devices/virtual/block/loop9", "dev/block"})
        ASSERT_TRUE(root.mkpath(QString::fromLatin1(folder)));
    auto write = [&](const char* path, const char* text) {
        QFile file(root.filePath(QString::fromLatin1(path)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    write("devices/pci/block/sda/queue/physical_block_size", "8192\n");
    write("devices/virtual/block/dm-0/queue/physical_block_size", "4096\n");
    QFile::link(root.filePath(QStringLiteral("devices/pci/block/sda")), root.filePath(QStringLiteral("dev/block/8:0")));
    QFile::link(root.filePath(QStringLiteral("devices/pci/block/sda/sda1")), root.filePath(QStringLiteral("dev/block/8:1")));
    QFile::link(root.filePath(QStringLiteral("devices/virtual/block/dm-0")), root.filePath(QStringLiteral("dev/block/254:0")));
    QFile::link(root.filePath(QStringLiteral("devices/virtual/block/loop9")), root.filePath(QStringLiteral("dev/block/7:9")));

    EXPECT_EQ(ParsePhysicalBytesPerSector(SectorInfoForDevice(8, 0, sys.path())), 8192);
    EXPECT_EQ(ParsePhysicalBytesPerSector(SectorInfoForDevice(8, 1, sys.path())), 8192);
    EXPECT_EQ(ParsePhysicalBytesPerSector(SectorInfoForDevice(254, 0, sys.path())), 4096);
    // No queue anywhere, no device at all (tmpfs, btrfs subvolumes): nothing to report.
    EXPECT_EQ(SectorInfoForDevice(7, 9, sys.path()), QString());
    EXPECT_EQ(SectorInfoForDevice(0, 42, sys.path()), QString());
}

TEST(SectorSize, TheSettingIsWrittenOnceAboveFourKilobytes)
{
    FakePlatformProbes fake;
    ScopedPlatformProbes scope(fake);

    fake.sectorText = QStringLiteral("PhysicalBytesPerSector : 4096\n");
    EXPECT_FALSE(CheckPhysicalSectorSize());
    EXPECT_EQ(fake.forcedSectorSizeWrites, 0);

    fake.sectorText = QStringLiteral("PhysicalBytesPerSector : 8192\n");
    EXPECT_TRUE(CheckPhysicalSectorSize());
    EXPECT_EQ(fake.forcedSectorSizeWrites, 1);
    // Already set: no second write, no second restart.
    EXPECT_FALSE(CheckPhysicalSectorSize());
    EXPECT_EQ(fake.forcedSectorSizeWrites, 1);

    // A platform whose database works on large sectors changes nothing.
    FakePlatformProbes linuxLike;
    linuxLike.sectorText = QStringLiteral("PhysicalBytesPerSector : 65536\n");
    linuxLike.sectorSettingNeeded = false;
    ScopedPlatformProbes linuxScope(linuxLike);
    EXPECT_FALSE(CheckPhysicalSectorSize());
    EXPECT_EQ(linuxLike.forcedSectorSizeWrites, 0);
}

TEST(SectorSize, ThisSystemNeverAsksForARestart)
{
    test::TempHome home;
    SystemPlatformProbes system;
    EXPECT_FALSE(system.largeSectorsNeedSetting());
    // Whatever disk holds the data folder, the report is empty or a real size.
    const int size = ParsePhysicalBytesPerSector(system.sectorInfo());
    EXPECT_TRUE(size == 0 || (size >= 512 && (size & (size - 1)) == 0)) << size;
    EXPECT_FALSE(CheckPhysicalSectorSize());
}
