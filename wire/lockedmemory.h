// SPDX-License-Identifier: Apache-2.0
#ifndef QUELSOR_WIRE_LOCKEDMEMORY_H
#define QUELSOR_WIRE_LOCKEDMEMORY_H

#include <cstddef>

// A few pages of their own for bytes of the PIN: mapped apart from the heap,
// locked in RAM so that the kernel never writes them to swap or a hibernation
// image, and left out of core dumps. The owner keeps the region for as long
// as the PIN is in it; the destructor wipes every byte and unmaps it.
//
// Locking needs RLIMIT_MEMLOCK (root may lock regardless). Where it fails,
// the region works all the same, still wiped and still out of core dumps,
// and the process says so once on standard error.
//
// In sanitizer builds the bytes past what the owner uses are poisoned, so an
// access beyond the text it keeps here is caught as a heap overflow would be.
class LockedRegion
{
public:
    // At least size bytes, zero-filled, rounded up to whole pages.
    explicit LockedRegion(std::size_t size);
    ~LockedRegion();
    LockedRegion(const LockedRegion&) = delete;
    LockedRegion& operator=(const LockedRegion&) = delete;

    // Null when no memory could be mapped at all.
    unsigned char* Data() const { return m_data; }
    std::size_t Size() const { return m_size; }
    bool Locked() const { return m_locked; }

    // The owner uses the first used bytes from now on; in sanitizer builds
    // the rest becomes out of bounds until the next call.
    void Use(std::size_t used);

private:
    unsigned char* m_data = nullptr;
    std::size_t m_size = 0;
    bool m_locked = false;
};

// The line written to standard error, once per process, the first time a
// region cannot be locked. It names no byte of the PIN.
constexpr char kUnlockedMemoryLine[] =
    "quelsorpkcs11gui: the memory that holds the PIN could not be locked; it may be written to swap\n";

#endif
