// SPDX-License-Identifier: Apache-2.0
#include "tests/support/encodings.h"

#include <glib.h>

namespace
{
const gunichar* Ucs4(const std::u32string& text)
{
    // The assertion makes the cast below a plain reinterpretation of the same 32-bit code points.
    static_assert(sizeof(gunichar) == sizeof(char32_t));
    return reinterpret_cast<const gunichar*>(text.data());
}
} // namespace

std::string Utf8(const std::u32string& text)
{
    glong written = 0;
    // GLib returns null for a code point it cannot convert, such as a surrogate; the result is
    // then an empty string.
    gchar* bytes = g_ucs4_to_utf8(Ucs4(text), static_cast<glong>(text.size()), nullptr, &written, nullptr);
    std::string out(bytes != nullptr ? bytes : "", bytes != nullptr ? static_cast<size_t>(written) : 0);
    g_free(bytes);
    return out;
}

std::string Utf16(const std::u32string& text)
{
    glong written = 0;
    gunichar2* units = g_ucs4_to_utf16(Ucs4(text), static_cast<glong>(text.size()), nullptr, &written, nullptr);
    // GLib counts written in 16-bit units, so the byte length is twice it: U+1F600 gives two
    // units, four bytes.
    std::string out(reinterpret_cast<const char*>(units), units != nullptr ? static_cast<size_t>(written) * 2 : 0);
    g_free(units);
    return out;
}

std::string Utf32(const std::u32string& text)
{
    // No conversion is needed: the code points are copied as they lie in memory, four bytes each.
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char32_t));
}
