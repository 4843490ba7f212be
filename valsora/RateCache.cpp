/*
 * Reads and writes per-day rate tables as files in the cache folder. load parses a file with the
 * same parser used for service answers, so any unreadable or failing file counts as missing. store
 * creates missing folders owner-only and writes the serialised table to a temporary file from
 * mkstemp. It then renames that file over the target, and FileDescriptor closes the descriptor on
 * every return path.
 */
#include "valsora/RateCache.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include "valsora/Valsora.h"

namespace kestrum::valsora {

namespace {

// Owns one descriptor. close may be called repeatedly; it sets the value to -1 and reports whether
// the close succeeded.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { close(); }
    int get() const { return m_fd; }
    bool close()
    {
        if (m_fd < 0)
            return true;
        const bool ok = ::close(m_fd) == 0;
        m_fd = -1;
        return ok;
    }

private:
    int m_fd;
};

// Creates each missing folder of the path owner-only; folders that exist are
// left as they are (the cache folder may be one the user chose).
bool makeDirectories(const QByteArray& path)
{
    // Each prefix ending before a '/' or at the end is created in turn. For "/a/b" these are "/",
    // "/a" and "/a/b". EEXIST is accepted, so the final stat confirms the path really is a
    // directory.
    for (qsizetype i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path.at(i) != '/')
            continue;
        const QByteArray prefix = path.left(i);
        if (::mkdir(prefix.constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat info {};
    return ::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool writeAll(int fd, const QByteArray& data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        // Interrupted writes are retried and short writes advance the offset. A zero-byte write
        // counts as failure so the loop cannot spin.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

QString RateCache::filePath(const QString& kind, const QDate& day) const
{
    // For example, "<dir>/live-2026-12-13.json".
    return m_directory + u'/' + kind + u'-' + day.toString(Qt::ISODate) + QStringLiteral(".json");
}

std::optional<RateTable> RateCache::load(const QString& kind, const QDate& day) const
{
    if (m_directory.isEmpty())
        return std::nullopt;
    QFile file(filePath(kind, day));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // At most 4 MiB is read, matching the HTTP body cap.
    const ParsedAnswer parsed = parseServiceAnswer(file.read(4 * 1024 * 1024));
    if (parsed.status != VALSORA_OK)
        return std::nullopt;
    return parsed.table;
}

bool RateCache::store(const QString& kind, const QDate& day, const RateTable& table) const
{
    if (m_directory.isEmpty() || !makeDirectories(QFile::encodeName(m_directory)))
        return false;
    const QByteArray target = QFile::encodeName(filePath(kind, day));
    // The temporary file sits in the same folder as the target, so the rename happens within one
    // file system.
    QByteArray temporary = QFile::encodeName(m_directory) + "/.rates-XXXXXX";
    // mkstemp creates the file owner-only (0600).
    FileDescriptor fd(::mkstemp(temporary.data()));
    if (fd.get() < 0)
        return false;
    // The close result counts too, since a write error can surface only at close.
    const bool written = writeAll(fd.get(), serialiseTable(table)) && fd.close();
    // Renaming makes the new file appear whole, so a reader never sees half of it.
    if (!written || ::rename(temporary.constData(), target.constData()) != 0) {
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}

} // namespace kestrum::valsora
