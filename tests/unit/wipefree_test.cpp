// SPDX-License-Identifier: Apache-2.0
// The agent's free and realloc (app/wipefree.cpp, linked into this binary as
// into the agent): a block released, or left behind by a growing realloc,
// holds zeros when glibc hands it out again. glibc gives the same small block
// back to the next request of its size, and writes its own list pointers over
// the first 16 bytes, so the bytes after those are looked at.
#include "wire/heapsanitized.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

namespace
{
constexpr std::size_t kSize = 200;
constexpr std::size_t kGlibcOwned = 16;

bool Sanitized()
{
#if defined(QUELSOR_HEAP_IS_SANITIZED)
    return true;
#else
    return false;
#endif
}

// A fresh block of kSize, looked at for the secret's bytes past glibc's own.
bool HoldsSecret(const unsigned char* block)
{
    return std::any_of(block + kGlibcOwned, block + kSize, [](unsigned char c) { return c == 0xA5; });
}

enum class Release
{
    Free,
    ReallocGrow,
};

// The agent's own heap functions at work; AddressSanitizer replaces them.
class WipingHeap : public testing::Test
{
protected:
    void SetUp() override
    {
        if (Sanitized())
            GTEST_SKIP() << "AddressSanitizer owns the heap in this build";
    }

    // A fresh block of kSize filled with the secret's bytes; null on failure.
    static unsigned char* Secret()
    {
        auto* block = static_cast<unsigned char*>(std::malloc(kSize));
        if (block != nullptr)
            std::memset(block, 0xA5, kSize);
        return block;
    }
};

class FreedBlock : public WipingHeap, public testing::WithParamInterface<Release>
{
};

TEST_P(FreedBlock, IsWipedBeforeGlibcHandsItOut)
{
    unsigned char* secret = Secret();
    ASSERT_NE(secret, nullptr);
    unsigned char* grown = nullptr;
    if (GetParam() == Release::Free)
    {
        std::free(secret);
    }
    else
    {
        grown = static_cast<unsigned char*>(std::realloc(secret, 64 * 1024));
        ASSERT_NE(grown, nullptr);
        ASSERT_NE(grown, secret) << "the block grew in place";
        // The data moved along.
        EXPECT_TRUE(std::all_of(grown, grown + kSize, [](unsigned char c) { return c == 0xA5; }));
    }
    auto* again = static_cast<unsigned char*>(std::malloc(kSize));
    ASSERT_EQ(again, secret) << "glibc did not hand the same block out again";
    EXPECT_FALSE(HoldsSecret(again));
    std::free(again);
    std::free(grown);
}

INSTANTIATE_TEST_SUITE_P(Releases, FreedBlock, testing::Values(Release::Free, Release::ReallocGrow),
                         [](const testing::TestParamInfo<Release>& info) {
                             return info.param == Release::Free ? "Free" : "ReallocGrow";
                         });

TEST_F(WipingHeap, ShrinkingReallocKeepsTheDataInPlace)
{
    unsigned char* block = Secret();
    ASSERT_NE(block, nullptr);
    auto* shrunk = static_cast<unsigned char*>(std::realloc(block, 24));
    EXPECT_EQ(shrunk, block);
    EXPECT_TRUE(std::all_of(shrunk, shrunk + 24, [](unsigned char c) { return c == 0xA5; }));
    std::free(shrunk);
}
} // namespace
