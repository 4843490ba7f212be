// Raw Deflate of whole files at the levels the archive writer could use:
// zlib 6 (its default) and 1 against ISA-L 1, 2 and 3, same 256 KiB pieces
// as the writer. Best of RUNS; the files are read into memory first.
// usage: deflate_levels RUNS FILE...
// prints per file and contender: seconds, compressed bytes, MB/s
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <isa-l/igzip_lib.h>
#include <zlib.h>

namespace {

// Both the input step and the scratch output window in main use this size; the inner loops drain a
// full window, so it bounds memory, not the compressed size.
constexpr std::size_t Piece = 256 * 1024;
using Bytes = std::vector<unsigned char>;

// Returns only the count of compressed bytes: out is a scratch window overwritten on every deflate
// call and its contents are thrown away. Negative window bits select raw Deflate with no zlib
// header or checksum.
std::size_t zlibDeflate(const Bytes& in, Bytes& out, int level)
{
    z_stream zs {};
    if (deflateInit2(&zs, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    std::size_t total = 0;
    for (std::size_t at = 0;; at += Piece) {
        // Clamping `at` keeps the subtraction from wrapping. A 600 KiB file gives pieces of 256,
        // 256 and 88 KiB; an empty file gives one 0-byte piece that is still marked last, so the
        // stream is finished.
        const std::size_t n = std::min(Piece, in.size() - std::min(at, in.size()));
        const bool last = at + n >= in.size();
        zs.next_in = const_cast<unsigned char*>(in.data() + std::min(at, in.size()));
        zs.avail_in = static_cast<uInt>(n);
        int rc;
        // Repeats while a call filled the whole output window, since more may be pending, and on
        // the last piece until Z_STREAM_END confirms everything was flushed.
        do {
            zs.next_out = out.data();
            zs.avail_out = static_cast<uInt>(out.size());
            rc = deflate(&zs, last ? Z_FINISH : Z_NO_FLUSH);
            total += out.size() - zs.avail_out;
        } while (zs.avail_out == 0 || (last && rc != Z_STREAM_END));
        if (last)
            break;
    }
    deflateEnd(&zs);
    return total;
}

std::size_t isalDeflate(const Bytes& in, Bytes& out, int level)
{
    // Indexed by level, so only levels 1 to 3 are meaningful; slot 0 is a placeholder and each
    // other entry is the library's default level-buffer size for that level.
    static const std::size_t levelBuf[] = { 0, ISAL_DEF_LVL1_DEFAULT, ISAL_DEF_LVL2_DEFAULT, ISAL_DEF_LVL3_DEFAULT };
    Bytes buf(levelBuf[level]);
    isal_zstream zs {};
    isal_deflate_init(&zs);
    zs.level = static_cast<std::uint32_t>(level);
    zs.level_buf = buf.data();
    zs.level_buf_size = static_cast<std::uint32_t>(buf.size());
    std::size_t total = 0;
    for (std::size_t at = 0;; at += Piece) {
        const std::size_t n = std::min(Piece, in.size() - std::min(at, in.size()));
        const bool last = at + n >= in.size();
        zs.next_in = const_cast<unsigned char*>(in.data() + std::min(at, in.size()));
        zs.avail_in = static_cast<std::uint32_t>(n);
        // end_of_stream marks the final piece, so the library closes the Deflate stream once this
        // input is used up.
        zs.end_of_stream = last ? 1 : 0;
        do {
            zs.next_out = out.data();
            zs.avail_out = static_cast<std::uint32_t>(out.size());
            if (isal_deflate(&zs) != COMP_OK)
                throw std::runtime_error("isal_deflate");
            total += out.size() - zs.avail_out;
        } while (zs.avail_out == 0 || (last && zs.internal_state.state != ZSTATE_END));
        if (last)
            break;
    }
    return total;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 3) {
        std::fputs("usage: deflate_levels RUNS FILE...\n", stderr);
        return 2;
    }
    // A run count of 0, a negative one or non-numeric text (atoi gives 0) all become 1.
    const int runs = std::max(1, std::atoi(argv[1]));
    struct Contender {
        const char* name;
        std::function<std::size_t(const Bytes&, Bytes&)> run;
    };
    const Contender contenders[] = {
        { "zlib 6", [](const Bytes& i, Bytes& o) { return zlibDeflate(i, o, 6); } },
        { "zlib 1", [](const Bytes& i, Bytes& o) { return zlibDeflate(i, o, 1); } },
        { "isa-l 1", [](const Bytes& i, Bytes& o) { return isalDeflate(i, o, 1); } },
        { "isa-l 2", [](const Bytes& i, Bytes& o) { return isalDeflate(i, o, 2); } },
        { "isa-l 3", [](const Bytes& i, Bytes& o) { return isalDeflate(i, o, 3); } },
    };
    Bytes out(Piece);
    for (int f = 2; f < argc; ++f) {
        std::ifstream file(argv[f], std::ios::binary);
        const Bytes in((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::printf("%s: %zu bytes\n", argv[f], in.size());
        for (const Contender& c : contenders) {
            // Any real timing beats this starting value; the minimum over all runs is kept.
            double best = 1e9;
            std::size_t size = 0;
            for (int r = 0; r < runs; ++r) {
                const auto start = std::chrono::steady_clock::now();
                // The size is taken from the last run; the input and settings are the same on
                // every run.
                size = c.run(in, out);
                best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            }
            // The ratio divides by at least 1, so an empty file prints 0% instead of dividing by
            // zero. MB/s is bytes / 1e6 / seconds, e.g. 50,000,000 bytes in 0.25 s gives 200.0.
            std::printf("  %-8s %7.3f s %11zu bytes %6.1f%% %7.1f MB/s\n", c.name, best, size,
                        100.0 * static_cast<double>(size) / static_cast<double>(std::max<std::size_t>(in.size(), 1)),
                        static_cast<double>(in.size()) / 1e6 / best);
        }
    }
    return 0;
}
