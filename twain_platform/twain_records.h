// Filling and reading TWAIN records the same way on both sides of the
// manager: text fields, one-value capability containers and identities.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "platform_export.h"
#include "twain_types.h"

// Copies text into a fixed TWAIN string field up to its first NUL, cut so
// that a NUL always ends the field; the rest of the field is zeroed.
template <std::size_t N> void CopyText(char (&field)[N], std::string_view text)
{
    static_assert(N > 0);
    std::memset(field, 0, N);
    text = text.substr(0, text.find('\0'));
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// The text of a TWAIN string field: up to its first NUL, or the whole field
// when a careless writer left none.
template <std::size_t N> std::string_view TextOf(const char (&field)[N])
{
    return std::string_view(field, strnlen(field, N));
}

// A new TW_ONEVALUE container in global memory, nullptr when memory is short.
TWAIN_PLATFORM_API TW_HANDLE NewOneValue(TW_UINT16 itemType, TW_UINT32 item);
// Writes a TW_ONEVALUE into a container that is large enough for one.
TWAIN_PLATFORM_API bool WriteOneValue(TW_HANDLE container, TW_UINT16 itemType, TW_UINT32 item);
// Reads the TW_ONEVALUE of a container; false, with `value` untouched, when
// the handle is unknown or the block too small to hold one.
TWAIN_PLATFORM_API bool ReadOneValue(TW_HANDLE container, TW_ONEVALUE &value);

// What tells one application or source from another; the Id stays 0 for
// the manager to assign.
struct IdentityFields {
    TW_UINT16 majorNum = 1;
    TW_UINT16 minorNum = 0;
    TW_UINT16 language = TWLG_ENGLISH_USA;
    TW_UINT16 country = TWCY_USA;
    std::string_view info;
    TW_UINT16 protocolMajor = 1;
    TW_UINT16 protocolMinor = 9;
    TW_UINT32 supportedGroups = DG_CONTROL | DG_IMAGE;
    std::string_view manufacturer;
    std::string_view productFamily;
    std::string_view productName;
};

TWAIN_PLATFORM_API TW_IDENTITY MakeIdentity(const IdentityFields &fields);
