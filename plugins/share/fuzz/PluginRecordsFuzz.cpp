/*
 * Runs the host's decoding of both records over arbitrary bytes through roundTrip. A read that
 * throws must leave the record unchanged. A read that succeeds must fit the buffer, write back
 * into it and read again to an equal record. Any breach prints the record and the check, then
 * aborts.
 */
#include "plugins/share/fuzz/PluginRecordsFuzz.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/Errors.h"
#include "plugins/share/PluginRecords.h"

namespace kestrum {

namespace {

[[noreturn]] void fail(const char* record, const char* what)
{
    std::fprintf(stderr, "plugin records: %s: %s\n", record, what);
    std::abort();
}

template <typename Record>
void roundTrip(const char* name, const std::uint8_t* data, std::size_t size, Record start)
{
    Record read = start;
    try {
        read.ReadFromMemory(data, size);
    } catch (const Error&) {
        if (!(read == start))
            fail(name, "a failed read changed the record");
        return;
    }
    // Whatever was read fits where it came from.
    if (read.SerializedSize() > size)
        fail(name, "read more than the buffer holds");
    // At least one byte, so data() is a real pointer even when size is 0.
    std::vector<std::uint8_t> written(size ? size : 1, 0);
    try {
        read.WriteToMemory(written.data(), size);
    } catch (const Error&) {
        fail(name, "a record that was read does not write back");
    }
    // Reading again into the same starting record keeps the fields the action does not carry equal
    // to those in read.
    Record again = start;
    again.ReadFromMemory(written.data(), size);
    if (!(again == read))
        fail(name, "writing and reading again changed the record");
}

} // namespace

void FuzzPluginRecords(const std::uint8_t* data, std::size_t size)
{
    TKestrumPluginClickResponse start;
    // Non-empty starting texts make a read that wrongly overwrote them show up in the comparisons.
    start.ObjTable = QStringLiteral("kept");
    start.StatName = QStringLiteral("kept");
    roundTrip("TKestrumPluginClickResponse", data, size, start);
    roundTrip("TZynPluginAuthorInfo", data, size, TZynPluginAuthorInfo{});
}

} // namespace kestrum
