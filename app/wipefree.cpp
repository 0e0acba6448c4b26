// SPDX-License-Identifier: Apache-2.0
// Every heap block of the agent's process is wiped when it is released, so
// that no freed block keeps a copy of the PIN. The toolkit copies the field's
// text into strings and conversion buffers of its own (each text-change
// event carries the whole value) and frees them without wiping; glibc keeps
// freed small blocks as they are, and its M_PERTURB fill skips the per-thread
// cache that most small frees go to. Defining free and realloc in the
// executable puts these in front of libc's for every library in the process;
// the real work is still glibc's (__libc_free, __libc_malloc).
//
// Not in sanitizer builds: AddressSanitizer owns the heap there.
#include "wire/heapsanitized.h"

#ifndef QUELSOR_HEAP_IS_SANITIZED

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <malloc.h>

extern "C" {
void* __libc_malloc(std::size_t size);
void __libc_free(void* block);
void* __libc_realloc(void* block, std::size_t size);

void free(void* block)
{
    if (block == nullptr)
        return;
    explicit_bzero(block, malloc_usable_size(block));
    __libc_free(block);
}

void* realloc(void* block, std::size_t size)
{
    if (block == nullptr)
        return __libc_malloc(size);
    if (size == 0)
    {
        free(block);
        return nullptr;
    }
    const std::size_t usable = malloc_usable_size(block);
    if (size <= usable)
    {
        // Shrinking stays in place; the tail glibc may split off is wiped first.
        explicit_bzero(static_cast<char*>(block) + size, usable - size);
        return __libc_realloc(block, size);
    }
    // Growing moves the data: copy it into a new block, wipe the old one.
    void* grown = __libc_malloc(size);
    if (grown == nullptr)
        return nullptr;
    std::memcpy(grown, block, usable);
    free(block);
    return grown;
}

void* reallocarray(void* block, std::size_t count, std::size_t size)
{
    std::size_t total = 0;
    if (__builtin_mul_overflow(count, size, &total))
    {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc(block, total);
}
}

#endif
