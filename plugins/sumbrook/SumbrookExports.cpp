// The three exports of Sumbrook.spl. No exception leaves them
// (RunPluginExport turns each into a result code).
#include <cstdint>

#include "plugins/share/KestrumPluginShare.h"
#include "plugins/share/PluginExports.h"
#include "plugins/sumbrook/SumbrookClicks.h"
#include "plugins/sumbrook/SumbrookIdentity.h"

using namespace kestrum;

extern "C" KESTRUM2_PLUGIN_EXPORT std::int32_t ZynPluginID(Kestrum2Guid* pluginType, Kestrum2Guid* pluginId,
                                                           std::uint32_t* version, std::uint8_t* authorInfo)
{
    // Success here is 0 rather than S_PLUGIN_OK; both read as success.
    const std::int32_t result = RunPluginExport([&] {
        if (pluginType)
            *pluginType = GuidToPluginGuid(StatisticsPluginTypeGuid);
        if (pluginId)
            *pluginId = GuidToPluginGuid(sumbrook::kPluginGuid);
        if (version)
            *version = sumbrook::kPluginVersion;
        if (authorInfo)
            sumbrook::AuthorInfo().WriteToMemory(authorInfo);
    });
    return result == S_PLUGIN_OK ? 0 : result;
}

extern "C" KESTRUM2_PLUGIN_EXPORT std::int32_t InitW(const char16_t* connectionString)
{
    return RunPluginExport([&] {
        sumbrook::RegisterStatistics(PluginText(connectionString));
    });
}

extern "C" KESTRUM2_PLUGIN_EXPORT std::int32_t ClickEventW(const char16_t* connectionString, const Kestrum2Guid* mandator,
                                                           const Kestrum2Guid* statistic, const Kestrum2Guid* item,
                                                           std::uint8_t* response)
{
    return RunPluginExport([&] {
        if (!response || !mandator || !statistic || !item)
            throw PluginResult{E_PLUGIN_BAD_ARGS};
        // Written only when the whole answer is known: a failure leaves the buffer as it was.
        sumbrook::ClickEvent(PluginText(connectionString), GuidFromPluginGuid(*mandator),
                             GuidFromPluginGuid(*statistic), GuidFromPluginGuid(*item))
            .WriteToMemory(response);
    });
}
