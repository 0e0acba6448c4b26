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

// The bytes of a Base64 text. Only text Base64Encode can emit is decoded
// (standard alphabet, length a multiple of four, '=' only as the last one or
// two characters, unused bits zero); any other text yields nothing, the same
// on every OpenSSL release. The storage always holds a zero byte after the data, so data()
// reads as a zero-terminated text.
std::vector<unsigned char> Base64Decode(const char* text);

#endif
