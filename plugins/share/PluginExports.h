#pragma once

#include <cstdint>
#include <exception>

#include <QString>

#include "common/Errors.h"
#include "plugins/share/PluginConstants.h"

// Helpers for the plug-in side of the boundary: no exception may leave an
// export, so each export runs its body through RunPluginExport.
namespace kestrum {

// Thrown inside an export's body to end it with a particular result, such
// as E_PLUGIN_BAD_ARGS or E_PLUGIN_CONNECT_FAILED.
struct PluginResult {
    std::int32_t code;
};

// The export's result: the body's own (S_PLUGIN_OK when it returns
// normally), E_ABORT for a silent abort, E_PLUGIN_FAILURE for any other
// exception.
template <typename Body>
std::int32_t RunPluginExport(Body&& body) noexcept
{
    try {
        body();
        return S_PLUGIN_OK;
    } catch (const PluginResult& result) {
        return result.code;
    } catch (const SilentAbort&) {
        return E_ABORT;
    } catch (...) {
        return E_PLUGIN_FAILURE;
    }
}

// A NUL-terminated UTF-16 text handed over by the host; empty for nullptr.
inline QString PluginText(const char16_t* text)
{
    return text ? QString::fromUtf16(text) : QString();
}

} // namespace kestrum
