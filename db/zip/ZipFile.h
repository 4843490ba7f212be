#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

#include "db/zip/ByteStream.h"
#include "db/zip/MinizipEntry.h"
#include "db/zip/RawDeflate.h"
#include "db/zip/ZipEntryHeader.h"
#include "db/zip/ZipEntryReader.h"

class QIODevice;

namespace kestrum {

// A ZIP archive over minizip: opened for writing or reading, filled with
// Deflate entries or listed and extracted, then closed. Archives larger than
// 4 GiB use ZIP64 where needed. A derived class decides how an entry's data
// are compressed and decompressed.
class ZipFile {
public:
    enum class OpenMode { Read, Write };

    ZipFile();
    virtual ~ZipFile();
    ZipFile(const ZipFile&) = delete;
    ZipFile& operator=(const ZipFile&) = delete;

    // Writing goes to a temporary file beside fileName (owner-only), which
    // replaces fileName only when close() succeeds.
    void open(const QString& fileName, OpenMode mode);
    void close();
    bool isOpen() const { return m_writer || m_archive; }

    // Adds a regular file (anything else is refused without being opened for
    // good, so a FIFO cannot block) with method Deflate. entryName defaults to the file's own
    // name; it must be a plain name. The file is read twice when the CRC is
    // needed before the data (encryption), so it is never held in memory.
    void add(const QString& sourceFile, const QString& entryName = {});
    // Adds data given in memory, as if they could be read only once.
    void addData(const QByteArray& data, const QString& entryName);

    qsizetype count() const { return static_cast<qsizetype>(m_entries.size()); }
    QStringList fileNames() const;
    const ZipEntryHeader& fileInfo(qsizetype index) const;
    qsizetype indexOf(const QString& entryName) const;

    // Writes the entry as a file of its plain name into folder (created when
    // missing), owner-only, replacing a file of that name only on success.
    void extract(qsizetype index, const QString& folder);
    void extract(const QString& entryName, const QString& folder);
    // Checks every entry's name before it writes the first file.
    void extractAll(const QString& folder);
    // The entry's uncompressed data into out, checked against size and CRC.
    void read(qsizetype index, ByteStream& out);
    QByteArray read(qsizetype index);

protected:
    // The compressor for a new Deflate entry, writing into target.
    virtual std::unique_ptr<EntryCompressor> newCompressor(ByteStream& target, ZipEntryHeader& header);
    // The reader of an entry's uncompressed data from its stored bytes.
    virtual std::unique_ptr<ByteStream> newDecompressor(ByteStream& source, const ZipEntryHeader& header);
    // True when the CRC must be known before the first byte of an entry.
    virtual bool needsCrcBeforeData() const { return false; }

private:
    struct Entry {
        ZipEntryHeader header;
        std::uint64_t localHeaderOffset = 0;
    };
    class OutputFile;

    void addEntry(QIODevice& source, ZipEntryHeader& header, bool canReread);
    void readEntries(unzFile list);
    void readCentralRecord(std::uint64_t position, Entry& entry);
    void checkWriting() const;
    void checkReading() const;
    void discard();

    ZipHandle m_writer;
    FileHandle m_archive;
    std::uint64_t m_archiveSize = 0;
    QString m_fileName;
    QString m_tempName;
    std::vector<Entry> m_entries;
    bool m_failed = false;
};

} // namespace kestrum
