/*
 * Writes ZIP archives through minizip into a temporary file that replaces the target only on a
 * successful close, and reads archives by letting minizip list the central directory while entry
 * data are read straight from a file descriptor. open() picks the mode. In write mode add() and
 * addData() build a header and hand a QIODevice to addEntry(), which streams blocks through the
 * compressor from newCompressor() and checks size and CRC; any failure there sets m_failed so
 * close() discards the archive. In read mode readEntries() and readCentralRecord() fill m_entries
 * with headers, ZIP64-corrected sizes and local header offsets. read() streams an entry through
 * ZipEntryReader and newDecompressor() and checks it, and extract() writes it through OutputFile,
 * renamed into place only when complete.
 */
#include "db/zip/ZipFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <zlib.h>

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "db/zip/EntryName.h"
#include "db/zip/TemporaryFiles.h"
#include "db/zip/ZipErrors.h"

namespace kestrum {

namespace {

// Size of each read from a source or decompressor; one buffer of this size is allocated per
// addEntry() or read() call.
constexpr std::size_t CopyBlockSize = 1024 * 1024;

// Packs a time into the MS-DOS format as one 32-bit value: date in the high 16 bits (years since
// 1980 in 7 bits, month in 4, day in 5), time in the low 16 (hour in 5, minute in 6, halved
// seconds in 5); for example 10:20:31 packs into the low bits as (10<<11)|(20<<5)|15, an odd
// second rounding down.
std::uint32_t dosDateTime(const QDateTime& time)
{
    const QDate date = time.date();
    const QTime clock = time.time();
    // Invalid times and years before 1980 cannot be counted from 1980, so they fall back to the
    // format's earliest value.
    if (!time.isValid() || date.year() < 1980)
        return (1u << 21) | (1u << 16); // 1980-01-01 00:00
    return (static_cast<std::uint32_t>(date.year() - 1980) << 25) | (static_cast<std::uint32_t>(date.month()) << 21)
        | (static_cast<std::uint32_t>(date.day()) << 16) | (static_cast<std::uint32_t>(clock.hour()) << 11)
        | (static_cast<std::uint32_t>(clock.minute()) << 5) | static_cast<std::uint32_t>(clock.second() / 2);
}

// Builds the header for a new entry: the name is stored as UTF-8 and goes through
// checkPlainEntryName before anything is written, and the UTF-8 name flag is set only when some
// byte is 0x80 or above, so pure-ASCII names stay unflagged. Sizes, CRC, time and attributes are
// filled in by the caller and addEntry().
ZipEntryHeader newHeader(const QString& entryName)
{
    ZipEntryHeader header;
    header.fileName = entryName.toUtf8();
    checkPlainEntryName(header.fileName);
    for (const char c : header.fileName) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            header.flag |= ZipEntryHeader::FlagUtf8Name;
            break;
        }
    }
    header.method = ZipEntryHeader::MethodDeflate;
    return header;
}

// The error for entry data that fail the size or CRC check in read(), typed as EZipDataError so
// callers can tell it from container faults.
EZipDataError damaged(const ZipEntryHeader& header)
{
    return EZipDataError(QStringLiteral("The archive entry \"%1\" is damaged").arg(entryNameText(header.fileName)));
}

} // namespace

// A file written in the target folder under a temporary name, renamed to
// its entry's name only when complete. rename() replaces a symbolic link of
// that name instead of writing through it.
class ZipFile::OutputFile : public ByteStream {
public:
    // Throwing from the constructor means the destructor never runs, so a failed creation leaves
    // no file to unlink and no name to release.
    explicit OutputFile(const QByteArray& folder) : m_path(folder + "/.k2zip-XXXXXX")
    {
        m_fd = createTemporaryFile(m_path);
        if (m_fd < 0)
            throw ZipError(QStringLiteral("Cannot write into \"%1\": %2")
                               .arg(QFile::decodeName(folder), QString::fromLocal8Bit(std::strerror(errno))));
    }
    // Runs on every exit from extract(): an uncommitted file, left by a failed read or rename, is
    // removed, and the temporary name is released whether or not it was committed.
    ~OutputFile() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_committed)
            ::unlink(m_path.constData());
        releaseTemporaryFile(m_path);
    }

    // Extraction only writes into this stream, so reading is refused.
    std::size_t read(std::byte*, std::size_t) override { throw EZipInvalidOperation(); }
    // Loops because write() may store fewer bytes than asked; EINTR retries, and any other failure
    // or a zero return throws, leaving the file for the destructor to delete.
    void write(const std::byte* buffer, std::size_t count) override
    {
        while (count > 0) {
            const ssize_t n = ::write(m_fd, buffer, count);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                throw ZipError(QStringLiteral("Cannot write \"%1\": %2")
                                   .arg(QFile::decodeName(m_path), QString::fromLocal8Bit(std::strerror(errno))));
            buffer += n;
            count -= static_cast<std::size_t>(n);
            // m_position counts bytes written, so seek(0, Current) can report the size so far.
            m_position += static_cast<std::uint64_t>(n);
        }
    }
    // Only the position query is supported, as the file is written strictly in sequence.
    std::uint64_t seek(std::int64_t offset, SeekOrigin origin) override
    {
        if (offset == 0 && origin == SeekOrigin::Current)
            return m_position;
        throw EZipInvalidOperation();
    }

    // Closes before renaming so an error reported by close() fails the extraction; m_fd is cleared
    // first so the destructor does not close it twice. On failure m_committed stays false and the
    // destructor unlinks the temporary file.
    void commit(const QByteArray& finalPath)
    {
        const int rc = ::close(m_fd);
        m_fd = -1;
        if (rc != 0 || ::rename(m_path.constData(), finalPath.constData()) != 0)
            throw ZipError(QStringLiteral("Cannot write \"%1\": %2")
                               .arg(QFile::decodeName(finalPath), QString::fromLocal8Bit(std::strerror(errno))));
        m_committed = true;
    }

private:
    QByteArray m_path;
    int m_fd = -1;
    std::uint64_t m_position = 0;
    bool m_committed = false;
};

ZipFile::ZipFile() = default;

// A writer still open at destruction means close() was never reached, so the partial archive is
// thrown away instead of finished.
ZipFile::~ZipFile()
{
    if (m_writer)
        discard();
}

// Resets the entry list and the failure flag from any earlier use. Write mode creates an empty
// temporary file only to reserve a unique name, closes it, and lets minizip recreate it with
// APPEND_STATUS_CREATE; read mode opens the file itself and lets minizip list it separately.
void ZipFile::open(const QString& fileName, OpenMode mode)
{
    if (isOpen())
        throw ZipError(QStringLiteral("The archive is already open"));
    m_entries.clear();
    m_failed = false;
    m_fileName = fileName;
    if (mode == OpenMode::Write) {
        // The template puts the temporary file in the same folder as the archive, so the final
        // rename stays within one file system.
        QByteArray temp = QFile::encodeName(fileName) + ".XXXXXX";
        const int fd = createTemporaryFile(temp);
        if (fd < 0)
            throw ZipError(QStringLiteral("Cannot create the archive \"%1\": %2")
                               .arg(fileName, QString::fromLocal8Bit(std::strerror(errno))));
        ::close(fd);
        m_tempName = QFile::decodeName(temp);
        // minizip opens the path on its own, so the descriptor from createTemporaryFile is not
        // kept.
        m_writer.reset(zipOpen64(temp.constData(), APPEND_STATUS_CREATE));
        // Nothing has been written yet, so the reserved name is removed and released before the
        // error.
        if (!m_writer) {
            ::unlink(temp.constData());
            releaseTemporaryFile(temp);
            throw ZipError(QStringLiteral("Cannot create the archive \"%1\"").arg(fileName));
        }
        return;
    }
    const QByteArray path = QFile::encodeName(fileName);
    // This descriptor stays open for the whole read session; entry data are read through it rather
    // than through minizip.
    m_archive = FileHandle(::open(path.constData(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    // Only a regular file is accepted, so st_size is a real length, the one handed to each
    // ZipEntryReader.
    if (!m_archive || ::fstat(m_archive.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        m_archive = FileHandle();
        throw ZipError(QStringLiteral("Cannot open the archive \"%1\"").arg(fileName));
    }
    m_archiveSize = static_cast<std::uint64_t>(st.st_size);
    // The minizip handle lives only while the list is built; on any failure the descriptor and the
    // partial list are dropped, so isOpen() is false again.
    try {
        UnzHandle list(unzOpen64(path.constData()));
        if (!list)
            throw ZipError(QStringLiteral("\"%1\" is not a readable ZIP archive").arg(fileName));
        readEntries(list.get());
    } catch (...) {
        m_archive = FileHandle();
        m_entries.clear();
        throw;
    }
}

// minizip walks the central directory; the sizes and the local header's
// offset are read here from each record and its ZIP64 field, which
// minizip 1.1 skips on 64-bit Linux.
void ZipFile::readEntries(unzFile list)
{
    unz_global_info64 global {};
    if (unzGetGlobalInfo64(list, &global) != UNZ_OK)
        throw ZipError(QStringLiteral("\"%1\" is not a readable ZIP archive").arg(m_fileName));
    // An archive with no entries returns here with m_entries left empty.
    if (global.number_entry == 0)
        return;
    int rc = unzGoToFirstFile(list);
    // Walks the central directory in stored order; a failed info call breaks with rc still UNZ_OK,
    // so only reaching UNZ_END_OF_LIST_OF_FILE avoids the damage error below.
    for (; rc == UNZ_OK; rc = unzGoToNextFile(list)) {
        unz_file_info64 info {};
        // This first call only learns size_filename, so the name buffer can be sized to it.
        if (unzGetCurrentFileInfo64(list, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            break;
        // One byte more than the name, so minizip keeps a NUL inside the
        // name visible instead of cutting the name there.
        QByteArray name(static_cast<qsizetype>(info.size_filename) + 1, '\0');
        if (unzGetCurrentFileInfo64(list, &info, name.data(), static_cast<uLong>(name.size()), nullptr, 0, nullptr,
                                    0) != UNZ_OK)
            break;
        // Drops the extra byte, so the stored name has exactly size_filename bytes, NULs included.
        name.truncate(static_cast<qsizetype>(info.size_filename));
        Entry entry;
        entry.header.fileName = name;
        entry.header.flag = static_cast<std::uint16_t>(info.flag);
        entry.header.method = static_cast<std::uint16_t>(info.compression_method);
        entry.header.dosDateTime = static_cast<std::uint32_t>(info.dosDate);
        entry.header.crc32 = static_cast<std::uint32_t>(info.crc);
        entry.header.externalAttributes = static_cast<std::uint32_t>(info.external_fa);
        // unzGetOffset64 gives the position of the current central directory record, which
        // readCentralRecord parses itself for the 64-bit values.
        readCentralRecord(unzGetOffset64(list), entry);
        m_entries.push_back(std::move(entry));
    }
    if (rc != UNZ_END_OF_LIST_OF_FILE)
        throw ZipError(QStringLiteral("The archive \"%1\" is damaged").arg(m_fileName));
}

// Reads the fixed 46-byte central record at position, checks its signature, takes the 32-bit
// compressed size (byte 20), uncompressed size (24) and local header offset (42), then scans the
// extra field after the name for the ZIP64 block (id 0x0001) and replaces each value that reads
// 0xFFFFFFFF with its 64-bit form.
void ZipFile::readCentralRecord(std::uint64_t position, Entry& entry)
{
    // Little-endian decode of the given number of bytes: the loop starts at the last byte, so the
    // bytes 34 12 give 0x1234.
    auto le = [](const unsigned char* p, int bytes) {
        std::uint64_t value = 0;
        for (int i = bytes - 1; i >= 0; --i)
            value = (value << 8) | p[i];
        return value;
    };
    const auto damagedArchive = [this] {
        return ZipError(QStringLiteral("The archive \"%1\" is damaged").arg(m_fileName));
    };
    unsigned char record[46];
    if (!readAt(m_archive.get(), position, record, sizeof record) || le(record, 4) != 0x02014b50)
        throw damagedArchive();
    std::uint64_t compressed = le(record + 20, 4);
    std::uint64_t uncompressed = le(record + 24, 4);
    std::uint64_t offset = le(record + 42, 4);
    const auto nameLength = static_cast<std::size_t>(le(record + 28, 2));
    const auto extraLength = static_cast<std::size_t>(le(record + 30, 2));
    std::vector<unsigned char> extra(extraLength);
    // The extra field starts after the 46 fixed bytes and the name; a short read of it counts as
    // damage.
    if (extraLength > 0 && !readAt(m_archive.get(), position + sizeof record + nameLength, extra.data(), extraLength))
        throw damagedArchive();
    constexpr std::uint64_t Escape = 0xFFFFFFFFu;
    // Each block is a 2-byte id, a 2-byte size and its data; end is clamped to the buffer so a
    // size overrunning the field cannot read past it, and a trailing fragment under 4 bytes is
    // ignored.
    for (std::size_t at = 0; at + 4 <= extra.size();) {
        const auto id = le(&extra[at], 2);
        const auto size = static_cast<std::size_t>(le(&extra[at + 2], 2));
        const std::size_t end = std::min(extra.size(), at + 4 + size);
        if (id == 0x0001) {
            // Only the fields whose 32-bit value is escaped are present, in this order.
            std::size_t field = at + 4;
            // Example: uncompressed size escaped, compressed size 1000, offset escaped: the block
            // holds two 8-byte values, the first for the uncompressed size and the second for the
            // offset.
            for (std::uint64_t* value : { &uncompressed, &compressed, &offset }) {
                if (*value != Escape)
                    continue;
                // A block too short for an escaped value is damage rather than leaving 0xFFFFFFFF
                // as the real value.
                if (field + 8 > end)
                    throw damagedArchive();
                *value = le(&extra[field], 8);
                field += 8;
            }
            // Only the first ZIP64 block is used.
            break;
        }
        at = end;
    }
    entry.header.compressedSize = compressed;
    entry.header.uncompressedSize = uncompressed;
    entry.localHeaderOffset = offset;
}

// In read mode closing just drops the descriptor and the list. In write mode a failed entry makes
// the archive unusable, so it is discarded; otherwise minizip writes the central directory and the
// finished temporary file replaces m_fileName by rename.
void ZipFile::close()
{
    if (m_archive) {
        m_archive = FileHandle();
        m_entries.clear();
        return;
    }
    if (!m_writer)
        return;
    if (m_failed) {
        discard();
        throw ZipError(QStringLiteral("The archive \"%1\" could not be completed").arg(m_fileName));
    }
    const QByteArray temp = QFile::encodeName(m_tempName);
    // release() empties m_writer before zipClose, so the handle is not closed a second time by the
    // ZipHandle deleter and isOpen() turns false.
    const int rc = zipClose(m_writer.release(), nullptr);
    if (rc != ZIP_OK || ::rename(temp.constData(), QFile::encodeName(m_fileName).constData()) != 0) {
        ::unlink(temp.constData());
        releaseTemporaryFile(temp);
        throw ZipError(QStringLiteral("Cannot write the archive \"%1\"").arg(m_fileName));
    }
    // On success only the name is released; the file, now renamed, stays.
    releaseTemporaryFile(temp);
}

// Drops the writer first, then removes and releases the temporary file; used by close() after a
// failed entry and by the destructor.
void ZipFile::discard()
{
    m_writer.reset();
    const QByteArray temp = QFile::encodeName(m_tempName);
    ::unlink(temp.constData());
    releaseTemporaryFile(temp);
}

void ZipFile::checkWriting() const
{
    if (!m_writer)
        throw ZipError(QStringLiteral("The archive is not open for writing"));
}

void ZipFile::checkReading() const
{
    if (!m_archive)
        throw ZipError(QStringLiteral("The archive is not open for reading"));
}

// Takes the file's own name when entryName is empty, accepts only a regular file, and records its
// permission bits, modification time and current size before streaming it; canReread is true
// because a QFile can seek back to 0.
void ZipFile::add(const QString& sourceFile, const QString& entryName)
{
    checkWriting();
    const QFileInfo info(sourceFile);
    ZipEntryHeader header = newHeader(entryName.isEmpty() ? info.fileName() : entryName);
    // Opening without waiting: a FIFO would block until someone writes into
    // it, and a device is no file to back up. Only regular files go in.
    const int fd = ::open(QFile::encodeName(sourceFile).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        throw ZipError(QStringLiteral("Cannot read \"%1\": %2")
                           .arg(sourceFile, QString::fromLocal8Bit(std::strerror(errno))));
    QFile file;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw ZipError(QStringLiteral("Cannot archive \"%1\": it is not a regular file").arg(sourceFile));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // AutoCloseHandle hands fd to the QFile, which closes it when it goes out of scope; if opening
    // fails the descriptor is still ours to close.
    if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw ZipError(QStringLiteral("Cannot read \"%1\": %2").arg(sourceFile, file.errorString()));
    }
    // Example: mode 0644 gives external attributes (0100000|0644)<<16, the Unix file type and
    // permissions in the high 16 bits where Unix unzip tools read them.
    const mode_t permissions = st.st_mode & 0777;
    header.externalAttributes = static_cast<std::uint32_t>(S_IFREG | permissions) << 16;
    header.dosDateTime = dosDateTime(info.lastModified());
    // The size taken now is checked against the bytes actually read in addEntry(), so a file that
    // grows or shrinks meanwhile fails.
    header.uncompressedSize = static_cast<std::uint64_t>(file.size());
    addEntry(file, header, true);
}

// Entries from memory get owner-only permissions 0600 and the current time as modification time.
void ZipFile::addData(const QByteArray& data, const QString& entryName)
{
    checkWriting();
    ZipEntryHeader header = newHeader(entryName);
    header.externalAttributes = static_cast<std::uint32_t>(S_IFREG | 0600) << 16;
    header.dosDateTime = dosDateTime(QDateTime::currentDateTime());
    header.uncompressedSize = static_cast<std::uint64_t>(data.size());
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    addEntry(buffer, header, false);
}

// Streams source into a new entry: an optional first pass for the CRC, then one pass through the
// compressor counting bytes and computing the CRC; the entry reaches m_entries only after the
// checks pass and the entry is closed. Any exception sets m_failed, as the entry may be half
// written in the archive and close() must then refuse to finish it.
void ZipFile::addEntry(QIODevice& source, ZipEntryHeader& header, bool canReread)
{
    std::vector<std::byte> block(CopyBlockSize);
    // A negative read is an error; zero ends both loops.
    auto readBlock = [&]() -> std::size_t {
        const qint64 n = source.read(reinterpret_cast<char*>(block.data()), static_cast<qint64>(block.size()));
        if (n < 0)
            throw ZipError(QStringLiteral("Cannot read \"%1\": %2")
                               .arg(QString::fromUtf8(header.fileName), source.errorString()));
        return static_cast<std::size_t>(n);
    };
    try {
        // A file can be read twice: once for the CRC the encryption header
        // needs, once for the data, so the data need not be held in memory.
        if (needsCrcBeforeData() && canReread) {
            std::uint32_t crc = 0;
            while (const std::size_t n = readBlock())
                crc = UpdateCrc32(crc, block.data(), n);
            // Rewinds for the second pass; crcKnownInAdvance makes the check after the data pass
            // compare both CRCs.
            if (!source.seek(0))
                throw ZipError(QStringLiteral("Cannot read \"%1\"").arg(QString::fromUtf8(header.fileName)));
            header.crc32 = crc;
            header.crcKnownInAdvance = true;
        }
        const std::uint64_t expectedSize = header.uncompressedSize;
        // The compressor writes into target and is finished and destroyed before target.close(),
        // so all compressed bytes reach the entry before it is closed.
        ZipEntryWriter target(m_writer.get(), header);
        std::unique_ptr<EntryCompressor> compressor = newCompressor(target, header);
        std::uint32_t crc = 0;
        std::uint64_t total = 0;
        while (const std::size_t n = readBlock()) {
            crc = UpdateCrc32(crc, block.data(), n);
            total += n;
            compressor->write(block.data(), n);
        }
        compressor->finish();
        compressor.reset();
        // A second-pass CRC that differs from the first, or a byte count off the size taken
        // earlier, means the source changed, and the entry is refused.
        if (total != expectedSize || (header.crcKnownInAdvance && header.crc32 != crc))
            throw ZipError(QStringLiteral("\"%1\" changed while it was being archived")
                               .arg(QString::fromUtf8(header.fileName)));
        header.crc32 = crc;
        header.uncompressedSize = total;
        target.close();
        // The local header offset stays 0: read() needs m_archive, which write mode never opens.
        m_entries.push_back(Entry { header, 0 });
    } catch (...) {
        m_failed = true;
        throw;
    }
}

// Base behaviour: plain raw Deflate into target; the header is not used here.
std::unique_ptr<EntryCompressor> ZipFile::newCompressor(ByteStream& target, ZipEntryHeader&)
{
    return std::make_unique<RawDeflateStream>(target);
}

// Encrypted entries need a derived class, so the base refuses them with EZipNoPassword. Anything
// not Deflate is read as stored, which read() limits to method Stored.
std::unique_ptr<ByteStream> ZipFile::newDecompressor(ByteStream& source, const ZipEntryHeader& header)
{
    if (header.isEncrypted())
        throw EZipNoPassword();
    if (header.method == ZipEntryHeader::MethodDeflate)
        return std::make_unique<RawInflateStream>(source);
    return std::make_unique<StoredReadStream>(source);
}

// Names converted for display by entryNameText; indexOf() compares raw UTF-8 bytes instead.
QStringList ZipFile::fileNames() const
{
    QStringList names;
    for (const Entry& entry : m_entries)
        names << entryNameText(entry.header.fileName);
    return names;
}

// Bounds-checked access, so read() and extract() never index past m_entries.
const ZipEntryHeader& ZipFile::fileInfo(qsizetype index) const
{
    if (index < 0 || index >= count())
        throw ZipError(QStringLiteral("No entry %1 in the archive").arg(index));
    return m_entries[static_cast<std::size_t>(index)].header;
}

// Linear search for the first entry whose stored bytes equal the UTF-8 name exactly; a later
// duplicate is never found, and -1 means none.
qsizetype ZipFile::indexOf(const QString& entryName) const
{
    const QByteArray stored = entryName.toUtf8();
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].header.fileName == stored)
            return static_cast<qsizetype>(i);
    }
    return -1;
}

// Refuses unknown methods before any data are read, then pulls blocks from the decompressor over
// the raw entry bytes, counting them, updating the CRC and writing each to out. out receives data
// before the final checks, so a damaged entry has already been partly written; extract() relies on
// OutputFile deleting it.
void ZipFile::read(qsizetype index, ByteStream& out)
{
    checkReading();
    const ZipEntryHeader& header = fileInfo(index);
    if (header.method != ZipEntryHeader::MethodDeflate && header.method != ZipEntryHeader::MethodStored)
        throw ZipError(QStringLiteral("The archive entry \"%1\" uses an unsupported compression method (%2)")
                           .arg(entryNameText(header.fileName))
                           .arg(header.method));
    ZipEntryReader raw(m_archive.get(), m_archiveSize, m_entries[static_cast<std::size_t>(index)].localHeaderOffset,
                       header);
    std::unique_ptr<ByteStream> data = newDecompressor(raw, header);
    std::vector<std::byte> block(CopyBlockSize);
    std::uint32_t crc = 0;
    std::uint64_t total = 0;
    // A read of 0 ends the data.
    while (const std::size_t n = data->read(block.data(), block.size())) {
        total += n;
        // More data than the header promises is damage (and would let a
        // small archive fill the disk).
        if (total > header.uncompressedSize)
            throw damaged(header);
        crc = UpdateCrc32(crc, block.data(), n);
        out.write(block.data(), n);
    }
    // Short data or a CRC mismatch both count as damage.
    if (total != header.uncompressedSize || crc != header.crc32)
        throw damaged(header);
}

// Collects the entry in memory; the size check in the streaming read() bounds the buffer by the
// header's uncompressed size.
QByteArray ZipFile::read(qsizetype index)
{
    MemoryStream out;
    read(index, out);
    return QByteArray(reinterpret_cast<const char*>(out.data().data()), static_cast<qsizetype>(out.data().size()));
}

// The name is checked again here because it comes from the archive; the folder is created first,
// the data go to a temporary file inside it, and only a fully checked entry is renamed to
// folder/name.
void ZipFile::extract(qsizetype index, const QString& folder)
{
    checkReading();
    const ZipEntryHeader& header = fileInfo(index);
    checkPlainEntryName(header.fileName);
    if (!QDir().mkpath(folder))
        throw ZipError(QStringLiteral("Cannot create the folder \"%1\"").arg(folder));
    const QByteArray folderPath = QFile::encodeName(folder);
    OutputFile out(folderPath);
    read(index, out);
    // commit() runs only when read() returned normally, so a damaged entry never takes the final
    // name.
    out.commit(folderPath + '/' + header.fileName);
}

// With duplicate names, the first entry of that name is extracted.
void ZipFile::extract(const QString& entryName, const QString& folder)
{
    const qsizetype index = indexOf(entryName);
    if (index < 0)
        throw ZipError(QStringLiteral("The archive holds no entry \"%1\"").arg(entryName));
    extract(index, folder);
}

void ZipFile::extractAll(const QString& folder)
{
    // One refused name refuses the archive before anything is written.
    for (const Entry& entry : m_entries)
        checkPlainEntryName(entry.header.fileName);
    // Entries are extracted in order; an error stops at that entry, and files already written
    // stay.
    for (qsizetype i = 0; i < count(); ++i)
        extract(i, folder);
}

} // namespace kestrum
