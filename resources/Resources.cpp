/*
 * Reads compiled-in Qt resources from under the ":/" prefix and raises Error when one cannot be
 * opened; resourceText decodes the same bytes as UTF-8.
 */
#include "resources/Resources.h"

#include <QFile>

#include "common/Errors.h"

namespace kestrum {

QByteArray resourceBytes(const QString& path)
{
    QFile file(QStringLiteral(":/") + path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Resource %1 not found").arg(path));
    return file.readAll();
}

QString resourceText(const QString& path)
{
    return QString::fromUtf8(resourceBytes(path));
}

} // namespace kestrum
