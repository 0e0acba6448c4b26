// SPDX-License-Identifier: Apache-2.0
#include "wire/lockedmemory.h"

#include "wire/channel.h"

#include <openssl/crypto.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "wire/heapsanitized.h"

#ifdef QUELSOR_HEAP_IS_SANITIZED
#include <sanitizer/asan_interface.h>
#endif

namespace
{
// Every region that fails to lock fails for the same reason (the limit), so
// one line says all there is to say.
bool g_unlockedReported = false;

void ReportUnlockedOnce()
{
    if (g_unlockedReported)
        return;
    g_unlockedReported = true;
    WriteLineTo(STDERR_FILENO, kUnlockedMemoryLine);
}

// By system call, not libc's mlock: the sanitizer runtimes replace mlock
// with a stub that locks nothing and reports success, and Locked() must not
// claim what the kernel did not do.
bool LockPages(void* data, std::size_t size)
{
    return syscall(SYS_mlock, data, size) == 0;
}

void Expose(unsigned char* data, std::size_t size, std::size_t used)
{
#ifdef QUELSOR_HEAP_IS_SANITIZED
    ASAN_POISON_MEMORY_REGION(data, size);
    ASAN_UNPOISON_MEMORY_REGION(data, used < size ? used : size);
#else
    static_cast<void>(data);
    static_cast<void>(size);
    static_cast<void>(used);
#endif
}
} // namespace

LockedRegion::LockedRegion(std::size_t size)
{
    const long page = sysconf(_SC_PAGESIZE);
    const std::size_t pageSize = page > 0 ? static_cast<std::size_t>(page) : 4096;
    const std::size_t rounded = (size == 0 ? 1 : (size + pageSize - 1) / pageSize) * pageSize;
    void* mapped = mmap(nullptr, rounded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return;
    m_data = static_cast<unsigned char*>(mapped);
    m_size = rounded;
    // Out of core dumps first: that holds whether or not locking works.
    static_cast<void>(madvise(m_data, m_size, MADV_DONTDUMP));
    m_locked = LockPages(m_data, m_size);
    if (!m_locked)
        ReportUnlockedOnce();
    Expose(m_data, m_size, size);
}

LockedRegion::~LockedRegion()
{
    if (m_data == nullptr)
        return;
    // Unpoisoned before the wipe, and left so: the address range may be
    // mapped again for something else.
    Expose(m_data, m_size, m_size);
    OPENSSL_cleanse(m_data, m_size);
    if (m_locked)
        syscall(SYS_munlock, m_data, m_size);
    munmap(m_data, m_size);
}

void LockedRegion::Use(std::size_t used)
{
    if (m_data != nullptr)
        Expose(m_data, m_size, used);
}
