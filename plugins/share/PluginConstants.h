#pragma once

#include <cstddef>
#include <cstdint>

#include <QUuid>

#include "plugins/share/kestrum2_plugin.h"

// The constants of the plug-in contract as the C++ side names them; the
// values are those of the C header, checked here at compile time.
namespace kestrum {

inline constexpr QUuid StatisticsPluginTypeGuid{0x73273740, 0x08BA, 0x4E6E, 0xBA, 0xAA, 0xD4, 0x67, 0x6E, 0x5B, 0x1B, 0xFF};
inline constexpr QUuid OpenStatisticItemGuid{0x30E52A13, 0x04D8, 0x4500, 0xB4, 0xF1, 0xFD, 0xFE, 0xF8, 0xD1, 0x47, 0x4A};
inline constexpr QUuid RefreshStatisticItemGuid{0x07431C16, 0xC51A, 0x4194, 0x8F, 0xB2, 0x1F, 0xF8, 0x4A, 0x72, 0xE5, 0xCC};

inline constexpr std::int32_t S_PLUGIN_OK = KESTRUM2_S_PLUGIN_OK;
inline constexpr std::int32_t E_PLUGIN_FAILURE = KESTRUM2_E_PLUGIN_FAILURE;
inline constexpr std::int32_t E_PLUGIN_BAD_ARGS = KESTRUM2_E_PLUGIN_BAD_ARGS;
inline constexpr std::int32_t E_PLUGIN_CONNECT_FAILED = KESTRUM2_E_PLUGIN_CONNECT_FAILED;
inline constexpr std::int32_t E_ABORT = KESTRUM2_E_ABORT;

static_assert(S_PLUGIN_OK == 0x20000000);
static_assert(static_cast<std::uint32_t>(E_PLUGIN_FAILURE) == 0xA0000000u);
static_assert(static_cast<std::uint32_t>(E_PLUGIN_BAD_ARGS) == 0xA0000001u);
static_assert(static_cast<std::uint32_t>(E_PLUGIN_CONNECT_FAILED) == 0xA0000002u);
static_assert(static_cast<std::uint32_t>(E_ABORT) == 0x80004004u);

// Every buffer handed to a plug-in has this size and starts zero-filled.
inline constexpr std::size_t kPluginBufferSize = KESTRUM2_PLUGIN_BUFFER_SIZE;
static_assert(kPluginBufferSize == 4096);

// A result is a failure exactly when bit 31 is set; the other bits are not looked at.
constexpr bool PluginCallFailed(std::int32_t result)
{
    return result < 0;
}

} // namespace kestrum
