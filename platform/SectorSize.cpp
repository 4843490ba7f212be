/*
 * Decides from the physical sector size of the data folder's disk whether a forced-size setting
 * must be written. SectorInfoForPath takes the device number of a path and SectorInfoForDevice
 * reads its sysfs physical_block_size, emitting the text that ParsePhysicalBytesPerSector reads
 * back. CheckPhysicalSectorSize gets that text and the setting's state through
 * CurrentPlatformProbes, so probes a test installed answer both.
 */
#include "platform/SectorSize.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "common/Errors.h"
#include "platform/PlatformProbes.h"

namespace kestrum {

namespace {

// Sizes up to this need no setting: 4096 passes, 8192 does not.
constexpr int kLargestSupportedSector = 4096;

// Empty both when the file cannot be opened and when its first line is blank; callers treat both
// as no value.
QString readFirstLine(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readLine()).trimmed();
}

} // namespace

int ParsePhysicalBytesPerSector(const QString& sectorInfo)
{
    const QStringList lines = sectorInfo.split(QChar(u'\n'));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (!line.startsWith(u"PhysicalBytesPerSector") && !line.startsWith(u"Physische Bytes pro Sektor"))
            continue;
        // A matching line without ':' gives indexOf -1, so mid(0) keeps the whole line, toInt
        // fails and the error is thrown.
        const QString text = line.mid(line.indexOf(u':') + 1).trimmed();
        bool ok = false;
        const int value = text.toInt(&ok);
        if (!ok)
            throw Error(formatMessage(QStringLiteral("'%s' is not a valid integer value"), {text}));
        return value;
    }
    return 0;
}

QString SectorInfoForDevice(unsigned major, unsigned minor, const QString& sysRoot)
{
    // For device 8:1 this is /sys/dev/block/8:1, a link that canonicalFilePath resolves, or empty
    // when it does not exist.
    const QString entry = QStringLiteral("%1/dev/block/%2:%3").arg(sysRoot).arg(major).arg(minor);
    const QString device = QFileInfo(entry).canonicalFilePath();
    if (device.isEmpty())
        return {};
    // A partition has no queue of its own; its disk is the folder above it.
    for (const QString& candidate : {device, QFileInfo(device).path()}) {
        const QString size = readFirstLine(candidate + QStringLiteral("/queue/physical_block_size"));
        if (!size.isEmpty())
            return QStringLiteral("PhysicalBytesPerSector : %1\n").arg(size);
    }
    return {};
}

QString SectorInfoForPath(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    // st_dev is the device holding the file, not a device the file itself stands for.
    return SectorInfoForDevice(::major(st.st_dev), ::minor(st.st_dev));
}

bool CheckPhysicalSectorSize()
{
    PlatformProbes& probes = CurrentPlatformProbes();
    // Text with no sector line parses as 0 and stops here too; a malformed number throws out of
    // this call.
    if (ParsePhysicalBytesPerSector(probes.sectorInfo()) <= kLargestSupportedSector)
        return false;
    if (!probes.largeSectorsNeedSetting() || probes.forcedSectorSizeSet())
        return false;
    // With probes that record the write, such as FakePlatformProbes, a later call sees
    // forcedSectorSizeSet() true and returns false.
    probes.setForcedSectorSize();
    return true;
}

} // namespace kestrum
