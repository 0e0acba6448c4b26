// SPDX-License-Identifier: Apache-2.0
#ifndef QUELSOR_TESTS_ENCODINGS_H
#define QUELSOR_TESTS_ENCODINGS_H

#include <string>

// A text in each form the agent or its toolkit may keep it in memory, as
// the bytes to search for: UTF-8 (GTK, the reply), UTF-16 (ATK, some
// converters) and UTF-32 (wx's wide strings), the last two in this
// machine's byte order. Converted by GLib.
std::string Utf8(const std::u32string& text);
std::string Utf16(const std::u32string& text);
std::string Utf32(const std::u32string& text);

#endif
