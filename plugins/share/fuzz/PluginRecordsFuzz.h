#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrum {

// Reads both records from the bytes, exactly size of them. A read either
// fails with an Error or gives a record that writes back into a buffer of
// the same size and reads again to an equal record. Any other outcome
// aborts the process, so the fuzzer and the tests see it.
void FuzzPluginRecords(const std::uint8_t* data, std::size_t size);

} // namespace kestrum
