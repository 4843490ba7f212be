/*
 * Compresses and decompresses the raw Deflate data of ZIP entries, with ISA-L or zlib chosen at
 * build time behind the same Deflater and Inflater interface of setInput, pendingInput and run.
 * RawDeflateStream feeds each write to the compressor and passes every produced byte from its
 * fixed output buffer to the target; finish() drains the last block, after which writes throw.
 * RawInflateStream refills a fixed input buffer from its source only once the inflater has used up
 * the previous fill, and inflates until the caller's count is met or the Deflate data end.
 * StoredReadStream passes bytes through and counts them, and UpdateCrc32 keeps the running CRC-32
 * of the data.
 */
#include "db/zip/RawDeflate.h"

#include <algorithm>
#include <climits>

#include <zlib.h>

#include "db/zip/ZipErrors.h"

#if KESTRUM_WITH_ISAL
#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#endif

namespace kestrum {

namespace {

// Size of the compressor's output buffer and the inflater's input buffer, 256 KiB each.
constexpr std::size_t BufferSize = 256 * 1024;

#if !KESTRUM_WITH_ISAL
// Prefers zlib's own text in zs.msg and falls back to the bare return code.
QString zlibMessage(const z_stream& zs, int code)
{
    if (zs.msg != nullptr)
        return QString::fromLatin1(zs.msg);
    return QStringLiteral("Deflate error %1").arg(code);
}
#endif

} // namespace

#if KESTRUM_WITH_ISAL

// Level 3 of ISA-L: on the large book's files 8x faster than zlib's level 6
// for 7% more bytes, and smaller than zlib's level 1 (docs/ARCHITECTURE.md).
struct RawDeflateStream::Deflater {
    isal_zstream zs {};
    std::vector<std::uint8_t> levelBuffer;

    // zs.level_buf points into levelBuffer, so the vector must live as long as zs; level 3 needs a
    // buffer of ISAL_DEF_LVL3_DEFAULT bytes.
    Deflater() : levelBuffer(ISAL_DEF_LVL3_DEFAULT)
    {
        isal_deflate_init(&zs); // raw Deflate (IGZIP_DEFLATE), NO_FLUSH, default window
        zs.level = 3;
        zs.level_buf = levelBuffer.data();
        zs.level_buf_size = static_cast<std::uint32_t>(levelBuffer.size());
    }
    void setInput(const std::byte* data, std::size_t count)
    {
        zs.next_in = reinterpret_cast<std::uint8_t*>(const_cast<std::byte*>(data));
        // The cast cannot truncate, because write() hands over at most 1 GiB at a time.
        zs.avail_in = static_cast<std::uint32_t>(count);
    }
    std::size_t pendingInput() const { return zs.avail_in; }
    // One step into out; returns the bytes produced and sets ended once the
    // last block is out (finishing only).
    std::size_t run(std::byte* out, std::size_t count, bool finishing, bool& ended)
    {
        zs.next_out = reinterpret_cast<std::uint8_t*>(out);
        zs.avail_out = static_cast<std::uint32_t>(count);
        // Set on every call, so each run during finish() tells ISA-L that no further input will
        // follow.
        zs.end_of_stream = finishing ? 1 : 0;
        const int rc = isal_deflate(&zs);
        if (rc != COMP_OK)
            throw ZipError(QStringLiteral("Deflate error %1").arg(rc));
        ended = zs.internal_state.state == ZSTATE_END;
        // Bytes produced are the room given minus the room left: with count 262144 and avail_out
        // 100 afterwards, 262044 bytes were written.
        return count - zs.avail_out;
    }
};

#else

struct RawDeflateStream::Deflater {
    z_stream zs {};

    Deflater()
    {
        // Negative window bits (-MAX_WBITS) select raw Deflate without a zlib header, with a 32
        // KiB window and memory level 8.
        if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw ZipError(QStringLiteral("Cannot start Deflate compression"));
    }
    // Copying is deleted so that deflateEnd frees the zlib state exactly once.
    ~Deflater() { deflateEnd(&zs); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    void setInput(const std::byte* data, std::size_t count)
    {
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<std::byte*>(data));
        zs.avail_in = static_cast<uInt>(count);
    }
    std::size_t pendingInput() const { return zs.avail_in; }
    std::size_t run(std::byte* out, std::size_t count, bool finishing, bool& ended)
    {
        zs.next_out = reinterpret_cast<Bytef*>(out);
        zs.avail_out = static_cast<uInt>(count);
        const int rc = deflate(&zs, finishing ? Z_FINISH : Z_NO_FLUSH);
        // Only Z_STREAM_ERROR is fatal; a Z_BUF_ERROR (no progress possible) simply yields 0
        // produced bytes.
        if (rc == Z_STREAM_ERROR)
            throw ZipError(zlibMessage(zs, rc));
        ended = rc == Z_STREAM_END;
        return count - zs.avail_out;
    }
};

#endif

RawDeflateStream::RawDeflateStream(ByteStream& target)
    : m_target(target), m_deflater(std::make_unique<Deflater>()), m_out(BufferSize)
{
}

RawDeflateStream::~RawDeflateStream() = default;

std::size_t RawDeflateStream::read(std::byte*, std::size_t)
{
    throw EZipInvalidOperation();
}

// Input is split into pieces of at most 1 GiB so that the 32-bit avail_in cannot overflow: a 3 GiB
// write becomes three runs. Each piece is fully consumed by deflateInto before the next one is
// set.
void RawDeflateStream::write(const std::byte* buffer, std::size_t count)
{
    if (m_finished)
        throw EZipInvalidOperation();
    while (count > 0) {
        const std::size_t n = std::min<std::size_t>(count, std::size_t { 1 } << 30);
        m_deflater->setInput(buffer, n);
        deflateInto(false);
        m_totalIn += n;
        buffer += n;
        count -= n;
    }
}

void RawDeflateStream::deflateInto(bool finishing)
{
    // Without finishing, the loop ends once all input is consumed and the buffer was not filled;
    // with finishing, it ends only when the compressor reports the end of the stream.
    for (;;) {
        bool ended = false;
        const std::size_t produced = m_deflater->run(m_out.data(), m_out.size(), finishing, ended);
        if (produced > 0)
            m_target.write(m_out.data(), produced);
        // A full output buffer may leave more behind, even with no input left.
        if (finishing ? ended : (m_deflater->pendingInput() == 0 && produced < m_out.size()))
            return;
    }
}

void RawDeflateStream::finish()
{
    if (m_finished)
        return;
    // Clears any stale input pointer so that the finishing runs only flush what the compressor
    // still holds.
    m_deflater->setInput(nullptr, 0);
    deflateInto(true);
    // Set only after deflateInto returns, so if finishing throws, the stream does not count as
    // finished.
    m_finished = true;
}

// Only the position query is allowed; it reports the uncompressed bytes taken in, not the
// compressed bytes written.
std::uint64_t RawDeflateStream::seek(std::int64_t offset, SeekOrigin origin)
{
    if (offset == 0 && origin == SeekOrigin::Current)
        return m_totalIn;
    throw EZipInvalidOperation();
}

#if KESTRUM_WITH_ISAL

struct RawInflateStream::Inflater {
    inflate_state state {};

    Inflater()
    {
        isal_inflate_init(&state);
        state.crc_flag = ISAL_DEFLATE; // raw Deflate; the ZIP reader checks the CRC itself
    }
    void setInput(std::byte* data, std::size_t count)
    {
        state.next_in = reinterpret_cast<std::uint8_t*>(data);
        state.avail_in = static_cast<std::uint32_t>(count);
    }
    std::size_t pendingInput() const { return state.avail_in; }
    std::size_t run(std::byte* out, std::size_t count, bool& ended)
    {
        state.next_out = reinterpret_cast<std::uint8_t*>(out);
        state.avail_out = static_cast<std::uint32_t>(count);
        const int rc = isal_inflate(&state);
        if (rc < 0)
            throw EZipDataError(QStringLiteral("Invalid Deflate data (%1)").arg(rc));
        // ISA-L reports the end of the data through block_state rather than through its return
        // code.
        ended = state.block_state == ISAL_BLOCK_FINISH;
        return count - state.avail_out;
    }
};

#else

struct RawInflateStream::Inflater {
    z_stream zs {};

    Inflater()
    {
        // Negative window bits select raw Deflate input without a zlib header.
        if (inflateInit2(&zs, -MAX_WBITS) != Z_OK)
            throw ZipError(QStringLiteral("Cannot start Deflate decompression"));
    }
    ~Inflater() { inflateEnd(&zs); }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
    void setInput(std::byte* data, std::size_t count)
    {
        zs.next_in = reinterpret_cast<Bytef*>(data);
        zs.avail_in = static_cast<uInt>(count);
    }
    std::size_t pendingInput() const { return zs.avail_in; }
    std::size_t run(std::byte* out, std::size_t count, bool& ended)
    {
        zs.next_out = reinterpret_cast<Bytef*>(out);
        zs.avail_out = static_cast<uInt>(count);
        const int rc = inflate(&zs, Z_NO_FLUSH);
        // ended is only ever set here, never cleared; the caller passes a flag that is still
        // false.
        if (rc == Z_STREAM_END)
            ended = true;
        else if (rc == Z_MEM_ERROR)
            throw ZipError(zlibMessage(zs, rc));
        else if (rc != Z_OK && rc != Z_BUF_ERROR) // Z_BUF_ERROR: no progress possible now
            throw EZipDataError(zlibMessage(zs, rc));
        return count - zs.avail_out;
    }
};

#endif

std::uint32_t UpdateCrc32(std::uint32_t crc, const std::byte* data, std::size_t count)
{
#if KESTRUM_WITH_ISAL
    // crc32_gzip_refl computes the same reflected CRC-32 that zlib's crc32 does, so both builds
    // give equal values.
    return crc32_gzip_refl(crc, reinterpret_cast<const unsigned char*>(data), count);
#else
    while (count > 0) {
        // zlib's crc32 takes a uInt length, so larger buffers are hashed in pieces of at most
        // UINT_MAX bytes.
        const auto n = static_cast<uInt>(std::min<std::size_t>(count, UINT_MAX));
        crc = static_cast<std::uint32_t>(crc32(crc, reinterpret_cast<const Bytef*>(data), n));
        data += n;
        count -= n;
    }
    return crc;
#endif
}

// m_owned is declared first, so it is destroyed last and outlives the inflater's use of source.
RawInflateStream::RawInflateStream(ByteStream& source, std::unique_ptr<ByteStream> owned)
    : m_owned(std::move(owned)), m_source(source), m_inflater(std::make_unique<Inflater>()), m_in(BufferSize)
{
}

RawInflateStream::~RawInflateStream() = default;

std::size_t RawInflateStream::read(std::byte* buffer, std::size_t count)
{
    // Caps the request so that the 32-bit avail_out cannot overflow; a larger request just returns
    // a short count.
    count = std::min<std::size_t>(count, UINT_MAX);
    std::size_t produced = 0;
    while (produced < count && !m_streamEnded) {
        // A read of 0 bytes from the source marks it ended; that empty input is still set, so run
        // can flush output the inflater still holds.
        if (m_inflater->pendingInput() == 0 && !m_sourceEnded) {
            const std::size_t got = m_source.read(m_in.data(), m_in.size());
            if (got == 0)
                m_sourceEnded = true;
            m_inflater->setInput(m_in.data(), got);
        }
        const std::size_t n = m_inflater->run(buffer + produced, count - produced, m_streamEnded);
        produced += n;
        // Nothing came out although there was room: more input is needed,
        // and none will come.
        if (n == 0 && !m_streamEnded && m_sourceEnded && m_inflater->pendingInput() == 0)
            throw EZipDataError(QStringLiteral("Unexpected end of compressed data"));
    }
    // m_totalOut counts uncompressed bytes handed out and is what seek reports.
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
    // Passes the source's count through unchanged, including 0 at its end.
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
