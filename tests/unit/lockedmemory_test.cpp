// SPDX-License-Identifier: Apache-2.0
#include "wire/lockedmemory.h"

#include "tests/support/mappings.h"
#include "tests/support/read_all.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "wire/heapsanitized.h"
#ifdef QUELSOR_HEAP_IS_SANITIZED
#include <sanitizer/asan_interface.h>
#endif

namespace
{
Mapping MappingOf(const LockedRegion& region)
{
    return MappingAt(ReadMappings(), reinterpret_cast<std::uintptr_t>(region.Data()));
}

TEST(LockedRegion, WholePagesOfItsOwnZeroFilledAndOutOfCoreDumps)
{
    const long page = sysconf(_SC_PAGESIZE);
    LockedRegion region(static_cast<std::size_t>(page) + 1);
    ASSERT_NE(region.Data(), nullptr);
    EXPECT_EQ(region.Size(), 2 * static_cast<std::size_t>(page));
    // All of it, the rounding included, is the owner's to use.
    region.Use(region.Size());
    EXPECT_TRUE(std::all_of(region.Data(), region.Data() + region.Size(), [](unsigned char c) { return c == 0; }));
    const Mapping mapping = MappingOf(region);
    EXPECT_EQ(mapping.name, "") << "not anonymous memory of its own";
    EXPECT_TRUE(mapping.Has("dd")) << "goes into core dumps";
    EXPECT_EQ(mapping.Has("lo"), region.Locked());
}

// With no lockable memory (an ordinary user under RLIMIT_MEMLOCK 0) every
// region still works and stays out of core dumps, and the process says once,
// on standard error, that the PIN's memory is not locked. Run in a child of
// its own: the once is per process, and root must give up its right to lock.
TEST(LockedRegion, WithoutLockableMemoryWorksAndSaysSoOnce)
{
    int errors[2];
    ASSERT_EQ(pipe(errors), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        dup2(errors[1], STDERR_FILENO);
        close(errors[0]);
        const rlimit none{0, 0};
        if (setrlimit(RLIMIT_MEMLOCK, &none) != 0)
            _exit(10);
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(11);
        LockedRegion first(100);
        LockedRegion second(100);
        if (first.Data() == nullptr || second.Data() == nullptr)
            _exit(12);
        if (first.Locked() || second.Locked())
            _exit(13);
        first.Data()[99] = 'x';
        second.Data()[0] = 'y';
        if (!MappingOf(first).Has("dd") || !MappingOf(second).Has("dd"))
            _exit(14);
        _exit(0);
    }
    close(errors[1]);
    const std::string said = ReadAll(errors[0]);
    close(errors[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10 no limit, 11 no user, 12 no memory, 13 locked, 14 in core dumps";
    EXPECT_EQ(said, kUnlockedMemoryLine);
}

#ifdef QUELSOR_HEAP_IS_SANITIZED
// The sanitizer cannot see into memory that is not its heap; the region
// tells it which bytes its owner uses, so a step past them is caught.
TEST(LockedRegion, BytesPastWhatTheOwnerUsesAreOutOfBounds)
{
    LockedRegion region(513);
    ASSERT_NE(region.Data(), nullptr);
    EXPECT_FALSE(__asan_address_is_poisoned(region.Data() + 512));
    EXPECT_TRUE(__asan_address_is_poisoned(region.Data() + 513));
    region.Use(5);
    EXPECT_FALSE(__asan_address_is_poisoned(region.Data() + 4));
    EXPECT_TRUE(__asan_address_is_poisoned(region.Data() + 5));
    EXPECT_TRUE(__asan_address_is_poisoned(region.Data() + region.Size() - 1));
}
#endif
} // namespace
