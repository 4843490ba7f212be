#include "db/zip/RawDeflate.h"

#include <algorithm>
#include <climits>

#include "db/zip/ZipErrors.h"

namespace kestrum {

namespace {

constexpr std::size_t BufferSize = 256 * 1024;

QString zlibMessage(const z_stream& zs, int code)
{
    if (zs.msg != nullptr)
        return QString::fromLatin1(zs.msg);
    return QStringLiteral("Deflate error %1").arg(code);
}

} // namespace

RawDeflateStream::RawDeflateStream(ByteStream& target, int level) : m_target(target), m_out(BufferSize)
{
    if (deflateInit2(&m_zs, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw ZipError(QStringLiteral("Cannot start Deflate compression"));
}

RawDeflateStream::~RawDeflateStream()
{
    deflateEnd(&m_zs);
}

std::size_t RawDeflateStream::read(std::byte*, std::size_t)
{
    throw EZipInvalidOperation();
}

void RawDeflateStream::write(const std::byte* buffer, std::size_t count)
{
    if (m_finished)
        throw EZipInvalidOperation();
    while (count > 0) {
        const auto n = static_cast<uInt>(std::min<std::size_t>(count, UINT_MAX));
        m_zs.next_in = reinterpret_cast<Bytef*>(const_cast<std::byte*>(buffer));
        m_zs.avail_in = n;
        deflateInto(Z_NO_FLUSH);
        m_totalIn += n;
        buffer += n;
        count -= n;
    }
}

void RawDeflateStream::deflateInto(int flush)
{
    for (;;) {
        m_zs.next_out = reinterpret_cast<Bytef*>(m_out.data());
        m_zs.avail_out = static_cast<uInt>(m_out.size());
        const int rc = deflate(&m_zs, flush);
        if (rc == Z_STREAM_ERROR)
            throw ZipError(zlibMessage(m_zs, rc));
        const std::size_t produced = m_out.size() - m_zs.avail_out;
        if (produced > 0)
            m_target.write(m_out.data(), produced);
        if (flush == Z_FINISH) {
            if (rc == Z_STREAM_END)
                return;
        } else if (m_zs.avail_in == 0 && m_zs.avail_out != 0) {
            return;
        }
    }
}

void RawDeflateStream::finish()
{
    if (m_finished)
        return;
    m_zs.next_in = nullptr;
    m_zs.avail_in = 0;
    deflateInto(Z_FINISH);
    m_finished = true;
}

std::uint64_t RawDeflateStream::seek(std::int64_t offset, SeekOrigin origin)
{
    if (offset == 0 && origin == SeekOrigin::Current)
        return m_totalIn;
    throw EZipInvalidOperation();
}

RawInflateStream::RawInflateStream(ByteStream& source, std::unique_ptr<ByteStream> owned)
    : m_owned(std::move(owned)), m_source(source), m_in(BufferSize)
{
    if (inflateInit2(&m_zs, -MAX_WBITS) != Z_OK)
        throw ZipError(QStringLiteral("Cannot start Deflate decompression"));
}

RawInflateStream::~RawInflateStream()
{
    inflateEnd(&m_zs);
}

std::size_t RawInflateStream::read(std::byte* buffer, std::size_t count)
{
    count = std::min<std::size_t>(count, UINT_MAX);
    std::size_t produced = 0;
    while (produced < count && !m_streamEnded) {
        if (m_zs.avail_in == 0 && !m_sourceEnded) {
            const std::size_t got = m_source.read(m_in.data(), m_in.size());
            if (got == 0)
                m_sourceEnded = true;
            m_zs.next_in = reinterpret_cast<Bytef*>(m_in.data());
            m_zs.avail_in = static_cast<uInt>(got);
        }
        m_zs.next_out = reinterpret_cast<Bytef*>(buffer + produced);
        m_zs.avail_out = static_cast<uInt>(count - produced);
        const int rc = inflate(&m_zs, Z_NO_FLUSH);
        produced = count - m_zs.avail_out;
        if (rc == Z_STREAM_END) {
            m_streamEnded = true;
        } else if (rc == Z_BUF_ERROR) {
            // No progress was possible: only legitimate while more input can come.
            if (m_sourceEnded)
                throw EZipDataError(QStringLiteral("Unexpected end of compressed data"));
        } else if (rc == Z_MEM_ERROR) {
            throw ZipError(zlibMessage(m_zs, rc));
        } else if (rc != Z_OK) {
            throw EZipDataError(zlibMessage(m_zs, rc));
        }
    }
    m_totalOut += produced;
    return produced;
}

void RawInflateStream::write(const std::byte*, std::size_t)
{
    throw EZipInvalidOperation();
}

std::uint64_t RawInflateStream::seek(std::int64_t offset, SeekOrigin origin)
{
    if (offset == 0 && origin == SeekOrigin::Current)
        return m_totalOut;
    throw EZipInvalidOperation();
}

StoredReadStream::StoredReadStream(ByteStream& source, std::unique_ptr<ByteStream> owned)
    : m_owned(std::move(owned)), m_source(source)
{
}

std::size_t StoredReadStream::read(std::byte* buffer, std::size_t count)
{
    const std::size_t n = m_source.read(buffer, count);
    m_position += n;
    return n;
}

void StoredReadStream::write(const std::byte*, std::size_t)
{
    throw EZipInvalidOperation();
}

std::uint64_t StoredReadStream::seek(std::int64_t offset, SeekOrigin origin)
{
    if (offset == 0 && origin == SeekOrigin::Current)
        return m_position;
    throw EZipInvalidOperation();
}

} // namespace kestrum
