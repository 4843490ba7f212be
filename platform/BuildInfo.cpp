#include "platform/BuildInfo.h"

#include <QFileInfo>

#include "common/Errors.h"
#include "platform/ShellDecorations.h"

namespace kestrum {

QDateTime CompiledBuildTimestamp()
{
#ifdef KESTRUM_BUILD_TIMESTAMP
    QDateTime stamp = QDateTime::fromString(QStringLiteral(KESTRUM_BUILD_TIMESTAMP), Qt::ISODate);
    return stamp.isValid() ? stamp.toUTC() : QDateTime();
#else
    return {};
#endif
}

QDateTime GetBuildTimestamp(const QString& fileName)
{
    const QFileInfo info(fileName);
    // The stamp compiled into this build belongs to the running program only;
    // any other file (a plug-in, another build) answers with its own time.
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty() && canonical == QFileInfo(ProgramFile()).canonicalFilePath()) {
        const QDateTime compiled = CompiledBuildTimestamp();
        if (compiled.isValid())
            return compiled.toLocalTime();
    }
    const QDateTime modified = info.exists() ? info.lastModified() : QDateTime();
    if (!modified.isValid())
        throw Error(formatMessage(QStringLiteral("GetBuildTimestamp(%s) failed"), {fileName}));
    return modified.toLocalTime();
}

int ProgramBitness()
{
    return int(sizeof(void*) * 8);
}

} // namespace kestrum
