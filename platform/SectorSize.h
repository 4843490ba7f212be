#pragma once

#include <QString>

// The physical sector size of the disk that holds the database. Some database
// engines need a system setting on disks with sectors above 4096 bytes; SQLite
// does not, so on Linux the check never changes anything and never asks for a
// restart. The path through the setting stays for platforms that need it and
// is exercised with FakePlatformProbes.
namespace kestrum {

// The first line that, after trimming blanks, begins with
// "PhysicalBytesPerSector" or "Physische Bytes pro Sektor" gives the value:
// the trimmed text after its first ':' as a whole number. Later lines are not
// looked at; no such line gives 0. A value that is not a number raises
// "'%s' is not a valid integer value".
int ParsePhysicalBytesPerSector(const QString& sectorInfo);

// The sector facts of the block device with this number, in the form the
// parser reads ("PhysicalBytesPerSector : 4096"), from
// SYSROOT/dev/block/MAJOR:MINOR/queue/physical_block_size (a partition's is its
// disk's). Empty when the device has no block device entry (tmpfs, btrfs
// subvolumes, overlays).
QString SectorInfoForDevice(unsigned major, unsigned minor, const QString& sysRoot = QStringLiteral("/sys"));
// The same for the device that holds path; empty when path cannot be examined.
QString SectorInfoForPath(const QString& path);

// True when a system setting was changed and the machine must be restarted
// before the database engine is installed: the disk's physical sectors are
// larger than 4096 bytes, the platform needs the setting for that, and it was
// not set already. Asks CurrentPlatformProbes().
bool CheckPhysicalSectorSize();

} // namespace kestrum
