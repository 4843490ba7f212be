#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "db/zip/ByteStream.h"

namespace kestrum {

// Where an entry's uncompressed data go when it is written: a compressor
// that passes its output to the archive. finish() flushes the last output;
// without it the entry is incomplete.
class EntryCompressor : public ByteStream {
public:
    virtual void finish() = 0;
};

// Raw Deflate (no zlib or gzip header, 32 KiB window), writing into target:
// ISA-L level 3 when the build has it, zlib's default level otherwise.
class RawDeflateStream : public EntryCompressor {
public:
    explicit RawDeflateStream(ByteStream& target);
    ~RawDeflateStream() override;

    std::size_t read(std::byte* buffer, std::size_t count) override;
    void write(const std::byte* buffer, std::size_t count) override;
    std::uint64_t seek(std::int64_t offset, SeekOrigin origin) override;
    void finish() override;

private:
    struct Deflater;
    // Runs the compressor over its pending input (or to the end of the
    // stream when finishing) and passes all output on to the target.
    void deflateInto(bool finishing);

    ByteStream& m_target;
    std::unique_ptr<Deflater> m_deflater;
    std::vector<std::byte> m_out;
    std::uint64_t m_totalIn = 0;
    bool m_finished = false;
};

// CRC-32 of the ZIP format over data, continuing crc (0 to start).
std::uint32_t UpdateCrc32(std::uint32_t crc, const std::byte* data, std::size_t count);

// Raw inflate over source (ISA-L when the build has it, zlib otherwise).
// Ends at the end of the Deflate data; data that do not inflate, or a
// source that runs dry before their end, are a damaged entry
// (EZipDataError).
class RawInflateStream : public ByteStream {
public:
    // owned, when given, is the stream that source refers to (a decrypting
    // wrapper), kept alive as long as this stream.
    RawInflateStream(ByteStream& source, std::unique_ptr<ByteStream> owned = {});
    ~RawInflateStream() override;

    std::size_t read(std::byte* buffer, std::size_t count) override;
    void write(const std::byte* buffer, std::size_t count) override;
    std::uint64_t seek(std::int64_t offset, SeekOrigin origin) override;

private:
    struct Inflater;
    // Inflates from the input buffer into out, up to count bytes; returns
    // the bytes written and sets m_streamEnded at the end of the data.
    std::size_t inflateSome(std::byte* out, std::size_t count);

    std::unique_ptr<ByteStream> m_owned;
    ByteStream& m_source;
    std::unique_ptr<Inflater> m_inflater;
    std::vector<std::byte> m_in;
    std::uint64_t m_totalOut = 0;
    bool m_sourceEnded = false;
    bool m_streamEnded = false;
};

// Entries of method Stored: the data as they are (after decryption).
class StoredReadStream : public ByteStream {
public:
    StoredReadStream(ByteStream& source, std::unique_ptr<ByteStream> owned = {});

    std::size_t read(std::byte* buffer, std::size_t count) override;
    void write(const std::byte* buffer, std::size_t count) override;
    std::uint64_t seek(std::int64_t offset, SeekOrigin origin) override;

private:
    std::unique_ptr<ByteStream> m_owned;
    ByteStream& m_source;
    std::uint64_t m_position = 0;
};

} // namespace kestrum
