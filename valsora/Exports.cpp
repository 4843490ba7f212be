// The two C entry points of libvalsora.so. Nothing may leave them as an
// exception: every failure becomes a negative status.

#include <mutex>
#include <optional>

#include <QString>

#include "valsora/Converter.h"
#include "valsora/Settings.h"
#include "valsora/Valsora.h"

namespace {

// Longer arguments are not keys or currency codes; the bound keeps a missing
// terminator from running through memory.
constexpr qsizetype kMaxArgument = 1024;

std::optional<QString> readUtf16(const char16_t* text)
{
    if (!text)
        return std::nullopt;
    qsizetype length = 0;
    while (text[length] != 0) {
        if (++length > kMaxArgument)
            return std::nullopt;
    }
    return QString::fromUtf16(text, length);
}

// The key lives in memory only, for the life of the process.
struct KeyStore {
    std::mutex mutex;
    QString key;
};

KeyStore& keyStore()
{
    static KeyStore store;
    return store;
}

QString currentKey()
{
    KeyStore& store = keyStore();
    std::lock_guard lock(store.mutex);
    return store.key;
}

} // namespace

extern "C" VALSORA_API int32_t WriteAPIKeyW(const char16_t* key, int32_t /*kind*/, intptr_t /*reserved*/)
{
    try {
        const std::optional<QString> text = readUtf16(key);
        if (!text)
            return VALSORA_E_ARGUMENT;
        const QString trimmed = text->trimmed();
        if (trimmed.isEmpty())
            return VALSORA_E_ARGUMENT;
        for (const QChar c : trimmed)
            if (c.category() == QChar::Other_Control)
                return VALSORA_E_ARGUMENT;
        KeyStore& store = keyStore();
        std::lock_guard lock(store.mutex);
        store.key = trimmed;
        return VALSORA_OK;
    } catch (...) {
        return VALSORA_E_INTERNAL;
    }
}

extern "C" VALSORA_API int32_t ConvertExW(double amount, const char16_t* from, const char16_t* to,
                                          int32_t /*reserved*/, int32_t flags, double date, double* result,
                                          void* scratch8)
{
    try {
        using namespace kestrum::valsora;
        const std::optional<QString> fromCode = readUtf16(from);
        const std::optional<QString> toCode = readUtf16(to);
        if (!fromCode || !toCode || !result)
            return VALSORA_E_ARGUMENT;
        ConversionRequest request;
        request.amount = amount;
        request.from = *fromCode;
        request.to = *toCode;
        request.online = (flags & VALSORA_FLAG_ONLINE) != 0;
        if (flags & VALSORA_FLAG_AT_DATE) {
            request.day = dayFromSerial(date);
            if (!request.day)
                return VALSORA_E_ARGUMENT;
        }
        const Conversion conversion = convert(Settings::fromEnvironment(), currentKey(), request);
        if (conversion.status != VALSORA_OK)
            return conversion.status;
        *result = conversion.value;
        if (scratch8)
            *static_cast<double*>(scratch8) = conversion.rate;
        return VALSORA_OK;
    } catch (...) {
        return VALSORA_E_INTERNAL;
    }
}
