/*
 * Writes a grid's data set to a CSV file through a small writer that converts to UTF-8 in blocks.
 * ExportGridToCsv writes the byte-order mark, a header of captions, then one line per cached row;
 * a column whose field is not in the data set comes out as an empty quoted field.
 */
#include "windows/core/CsvExport.h"

#include <QFile>

#include "common/Errors.h"
#include "windows/core/DataSet.h"

namespace kestrum {

namespace {

QString quoted(const QString& text)
{
    QString result = text;
    // Example: a"b becomes "a""b".
    result.replace(u'"', QStringLiteral("\"\""));
    return u'"' + result + u'"';
}

// Collects text and hands it to the file in blocks of 4096 characters.
class BufferedWriter {
public:
    explicit BufferedWriter(QFile& file) : m_file(file) { m_buffer.reserve(kSize); }
    void write(const QString& text)
    {
        m_buffer += text;
        // Checked after appending, so a block can exceed 4096 characters by the length of the last
        // write.
        if (m_buffer.size() >= kSize)
            flush();
    }
    void flush()
    {
        const QByteArray bytes = m_buffer.toUtf8();
        // A short write raises Error with the file's message.
        if (m_file.write(bytes) != bytes.size())
            throw Error(m_file.errorString());
        m_buffer.clear();
    }

private:
    static constexpr qsizetype kSize = 4096;
    QFile& m_file;
    QString m_buffer;
};

} // namespace

void ExportGridToCsv(DataSet& dataSet, const QList<GridColumn>& columns, const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Error(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));

    BufferedWriter out(file);
    // U+FEFF written first becomes the UTF-8 byte-order mark.
    out.write(QStringLiteral("\xFEFF"));
    QStringList header;
    for (const GridColumn& column : columns)
        header.append(quoted(column.caption()));
    out.write(header.join(u';') + QStringLiteral("\r\n"));

    QList<int> fields;
    for (const GridColumn& column : columns)
        fields.append(dataSet.fieldIndex(column.field));
    // Rows are read from the cache, so the cursor and a pending edit stay as they are.
    for (int row = 0; row < dataSet.rowCount(); ++row) {
        QStringList line;
        for (const int field : fields)
            line.append(quoted(field < 0 ? QString() : plainText(dataSet.value(row, field), dataSet.field(field).kind)));
        out.write(line.join(u';') + QStringLiteral("\r\n"));
    }
    // The buffer's remainder is written before the file itself is flushed.
    out.flush();
    if (!file.flush())
        throw Error(file.errorString());
    file.close();
}

} // namespace kestrum
