// libFuzzer target for the host's side of the plug-in buffer: any bytes as
// the answer of a plug-in, read with exactly their size, so the sanitizer
// reports any read past the end.
#include <cstddef>
#include <cstdint>

#include "plugins/share/fuzz/PluginRecordsFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    kestrum::FuzzPluginRecords(data, size);
    return 0;
}
