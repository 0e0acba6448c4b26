// SPDX-License-Identifier: Apache-2.0
#ifndef QUELSOR_WIRE_HEAPSANITIZED_H
#define QUELSOR_WIRE_HEAPSANITIZED_H

// Defined where AddressSanitizer owns the heap: GCC says so with
// __SANITIZE_ADDRESS__, clang with __has_feature(address_sanitizer).
#if defined(__SANITIZE_ADDRESS__)
#define QUELSOR_HEAP_IS_SANITIZED
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUELSOR_HEAP_IS_SANITIZED
#endif
#endif

#endif
