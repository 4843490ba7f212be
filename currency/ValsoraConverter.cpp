#include "currency/ValsoraConverter.h"

#include "valsora/Valsora.h"

namespace kestrum {

namespace {

// The library's own arguments that carry no meaning for this program.
constexpr int32_t kKeyKind = 2;
constexpr int32_t kReserved = 86400;

} // namespace

int ValsoraConverter::writeApiKey(const QString& key)
{
    return WriteAPIKeyW(reinterpret_cast<const char16_t*>(key.utf16()), kKeyKind, 0);
}

int ValsoraConverter::convert(double amount, const QString& from, const QString& to, int flags, double date,
                              double& result)
{
    double scratch = 0; // the library may write its rate here; the rule does not need it
    return ConvertExW(amount, reinterpret_cast<const char16_t*>(from.utf16()),
                      reinterpret_cast<const char16_t*>(to.utf16()), kReserved, flags, date, &result, &scratch);
}

} // namespace kestrum
