/*
 * Wraps one plug-in library. The constructor loads it, calls ZynPluginID and keeps its author
 * info. Init and ClickEvent look up their export by name and pass it the connection string as
 * UTF-16 and GUIDs in the plug-in layout. Answers are decoded from a zero-filled heap buffer of
 * kPluginBufferSize bytes. A failed call or an unreadable answer becomes an Error naming the
 * export and the file's path.
 */
#include "plugins/host/KestrumPlugin.h"

#include <array>
#include <cstdint>
#include <memory>

#include <QStringList>

#include "common/Errors.h"
#include "plugins/host/PluginMessages.h"
#include "plugins/share/PluginBuffer.h"
#include "plugins/share/PluginConstants.h"

namespace kestrum {

namespace {

// The host's side of a buffer: zero-filled, freed with the scope.
using PluginBuffer = std::array<std::uint8_t, kPluginBufferSize>;

// An Error from ReadFromMemory is rethrown with the export's name and the plug-in's path. This way
// the message says which plug-in wrote the answer that could not be read.
template <typename Record>
void readAnswer(Record& record, const PluginBuffer& buffer, const char* exportName, const QString& path)
{
    try {
        record.ReadFromMemory(buffer.data(), buffer.size());
    } catch (const Error& e) {
        throw Error(formatMessage(PluginMessages::UnreadableAnswer(),
                                  {QString::fromLatin1(exportName), path, e.message()}));
    }
}

} // namespace

TKestrumPlugin::TKestrumPlugin(const QString& APluginDllFilename) : FPluginDllFilename(APluginDllFilename)
{
    if (!FDLLHandle.load(FPluginDllFilename))
        throw Error(formatMessage(PluginMessages::FailedToLoad(), {FPluginDllFilename}));
    // Everything after a successful load runs inside this try. Any failure, including a bad
    // answer, unloads the library before the exception leaves the constructor, so nothing stays
    // loaded.
    try {
        auto zynPluginId = FDLLHandle.function<Kestrum2ZynPluginIDFunc>("ZynPluginID");
        bool valid = zynPluginId != nullptr;
        Kestrum2Guid type{};
        Kestrum2Guid pluginId{};
        std::uint32_t version = 0;
        auto buffer = std::make_unique<PluginBuffer>();
        buffer->fill(0);
        if (valid)
            valid = !PluginCallFailed(zynPluginId(&type, &pluginId, &version, buffer->data()));
        // A missing ZynPluginID, a failed call, and a type GUID other than the statistics plug-in
        // type all produce the same NotValid error.
        if (!valid || GuidFromPluginGuid(type) != StatisticsPluginTypeGuid)
            throw Error(formatMessage(PluginMessages::NotValid(), {FPluginDllFilename}));
        readAnswer(VerInfo, *buffer, "ZynPluginID", FPluginDllFilename);
    } catch (...) {
        FDLLHandle.unload();
        throw;
    }
}

void* TKestrumPlugin::requireExport(const char* name) const
{
    void* function = FDLLHandle.symbol(name);
    if (!function)
        throw Error(formatMessage(PluginMessages::FunctionNotFound(), {QString::fromLatin1(name), FPluginDllFilename}));
    return function;
}

void TKestrumPlugin::Init(const QString& DBConnStr)
{
    // requireExport throws FunctionNotFound when the library has no such export. The UTF-16
    // pointer stays valid for the call because DBConnStr outlives it.
    auto initW = reinterpret_cast<Kestrum2InitWFunc>(requireExport("InitW"));
    if (PluginCallFailed(initW(reinterpret_cast<const char16_t*>(DBConnStr.utf16()))))
        throw Error(formatMessage(PluginMessages::CallFailed(), {QStringLiteral("InitW"), FPluginDllFilename}));
}

TKestrumPluginClickResponse TKestrumPlugin::ClickEvent(const QString& DBConnStr, const QUuid& MandatorGuid,
                                                      const QUuid& StatGuid, const QUuid& ItemGuid)
{
    auto clickEventW = reinterpret_cast<Kestrum2ClickEventWFunc>(requireExport("ClickEventW"));
    const Kestrum2Guid mandator = GuidToPluginGuid(MandatorGuid);
    const Kestrum2Guid statistic = GuidToPluginGuid(StatGuid);
    const Kestrum2Guid item = GuidToPluginGuid(ItemGuid);
    auto buffer = std::make_unique<PluginBuffer>();
    buffer->fill(0);
    // The plug-in gets pointers to these local GUID copies, which live until the call returns. A
    // failed call raises CallFailed before the buffer is read.
    if (PluginCallFailed(clickEventW(reinterpret_cast<const char16_t*>(DBConnStr.utf16()), &mandator, &statistic,
                                     &item, buffer->data())))
        throw Error(formatMessage(PluginMessages::CallFailed(), {QStringLiteral("ClickEventW"), FPluginDllFilename}));
    TKestrumPluginClickResponse response;
    readAnswer(response, *buffer, "ClickEventW", FPluginDllFilename);
    return response;
}

} // namespace kestrum
