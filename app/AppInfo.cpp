/*
 * Builds the About box header: the program name with the process's bitness and the running
 * executable's build time in the locale's short format, then fixed author and licence lines.
 */
#include "app/AppInfo.h"

#include <QCoreApplication>
#include <QLocale>

#include "platform/BuildInfo.h"

namespace kestrum {

QStringList aboutHeaderLines()
{
    const QDateTime built = GetBuildTimestamp(QCoreApplication::applicationFilePath());
    return {
        QStringLiteral("Kestrum 2.0 (%1 Bit), built %2")
            .arg(ProgramBitness())
            .arg(QLocale().toString(built, QLocale::ShortFormat)),
        QStringLiteral("Written by the Kestrum2 developers"),
        QStringLiteral("Licensed under the Apache License, Version 2.0"),
    };
}

} // namespace kestrum
