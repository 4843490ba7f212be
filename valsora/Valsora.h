#pragma once

// The C interface of the currency-converter library libvalsora.so. Strings are
// NUL-terminated UTF-16; the date is a day count since 30 December 1899 with
// the time of day as the fraction. Every function returns a status that is
// negative on failure; nothing is ever thrown across this boundary.

#include <stdint.h>

#if defined(VALSORA_BUILDING)
#define VALSORA_API __attribute__((visibility("default")))
#else
#define VALSORA_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum ValsoraStatus {
    VALSORA_OK = 0,
    VALSORA_E_ARGUMENT = -1,         // a null pointer, a code that is not three letters, a bad date
    VALSORA_E_NO_KEY = -2,           // rates had to be fetched but no API key was written
    VALSORA_E_NETWORK = -3,          // no connection, time-out, HTTP failure, or offline and not cached
    VALSORA_E_REFUSED = -4,          // the service answered with an error (bad key, unknown date, ...)
    VALSORA_E_UNKNOWN_CURRENCY = -5, // the day's rates do not know one of the codes
    VALSORA_E_BAD_ANSWER = -6,       // the answer was not a rate table
    VALSORA_E_INTERNAL = -7
};

// Flags of ConvertExW.
enum ValsoraFlags {
    VALSORA_FLAG_AT_DATE = 1, // rates of the given date; without it the latest rates
    VALSORA_FLAG_ONLINE = 2   // may ask the rate service; without it only cached rates answer
};

// Keeps the key in memory for later conversions. `kind` (2) and `reserved` (0)
// are accepted for compatibility and not used.
VALSORA_API int32_t WriteAPIKeyW(const char16_t* key, int32_t kind, intptr_t reserved);

// Converts amount from one currency into another. `reserved` (86400) is
// accepted for compatibility and not used: cached rates live one calendar day.
// On success *result receives the converted amount and, when scratch8 is not
// null, the 8 bytes there receive the rate used (a double).
VALSORA_API int32_t ConvertExW(double amount, const char16_t* from, const char16_t* to, int32_t reserved,
                               int32_t flags, double date, double* result, void* scratch8);

#ifdef __cplusplus
}
#endif
