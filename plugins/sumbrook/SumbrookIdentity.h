#pragma once

#include <cstdint>

#include <QUuid>

#include "plugins/share/PluginRecords.h"

// Who Sumbrook is: the answers of ZynPluginID.
namespace kestrum::sumbrook {

inline constexpr QUuid kPluginGuid{0x72FFE4A5, 0x2C2F, 0x406B, 0x92, 0xDE, 0xD6, 0xAD, 0x8C, 0xD8, 0x15, 0x94};
inline constexpr std::uint32_t kPluginVersion = 0x01000000;

TZynPluginAuthorInfo AuthorInfo();

} // namespace kestrum::sumbrook
