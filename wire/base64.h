// SPDX-License-Identifier: Apache-2.0
#ifndef QUELSOR_WIRE_BASE64_H
#define QUELSOR_WIRE_BASE64_H

#include <cstddef>
#include <cstdlib>
#include <vector>

// Base64 text of length bytes, in one block without line breaks, in a
// zero-terminated buffer from allocate (malloc by default; the caller frees
// it). Returns null when the buffer or OpenSSL's filter cannot be had.
char* Base64Encode(const unsigned char* data, int length,
                   void* (*allocate)(std::size_t) = std::malloc);

// The bytes of a Base64 text. Not validated: malformed text yields whatever
// OpenSSL's filter makes of it, possibly nothing. The storage always holds a
// zero byte after the data, so data() reads as a zero-terminated text.
std::vector<unsigned char> Base64Decode(const char* text);

#endif
