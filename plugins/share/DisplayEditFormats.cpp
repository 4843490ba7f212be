/*
 * Splits a DisplayEditFormats text into triples of column, display format and edit format, in the
 * order they are written.
 */
#include "plugins/share/DisplayEditFormats.h"

#include <QStringList>

#include "common/Errors.h"

namespace kestrum {

QList<DisplayEditFormat> ParseDisplayEditFormats(const QString& text)
{
    QList<DisplayEditFormat> formats;
    if (text.isEmpty())
        return formats;
    const QStringList items = text.split(QStringLiteral("||"), Qt::KeepEmptyParts);
    if (items.size() % 3 != 0)
        throw Error(QStringLiteral("Invalid format string"));
    for (qsizetype i = 0; i < items.size(); i += 3)
        formats.append({items.at(i), items.at(i + 1).trimmed(), items.at(i + 2).trimmed()});
    return formats;
}

} // namespace kestrum
