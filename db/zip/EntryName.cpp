/*
 * Checks stored entry names before extraction and turns them into text for messages, showing a NUL
 * byte as \0.
 */
#include "db/zip/EntryName.h"

#include "db/zip/ZipErrors.h"

namespace kestrum {

QString entryNameText(const QByteArray& storedName)
{
    QString text = QString::fromUtf8(storedName);
    // Makes an embedded NUL visible in the error text instead of cutting the name short.
    text.replace(QChar(u'\0'), QStringLiteral("\\0"));
    return text;
}

void checkPlainEntryName(const QByteArray& storedName)
{
    const bool plain = !storedName.isEmpty() && storedName != "." && storedName != ".."
        && !storedName.contains('/') && !storedName.contains('\\') && !storedName.contains('\0');
    if (!plain)
        throw ZipError(QStringLiteral("Refused archive entry \"%1\": only a plain file name can be extracted")
                           .arg(entryNameText(storedName)));
}

} // namespace kestrum
