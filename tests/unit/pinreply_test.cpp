// SPDX-License-Identifier: Apache-2.0
#include "wire/base64.h"
#include "wire/channel.h"
#include "wire/lockedmemory.h"
#include "wire/pinreply.h"

#include "tests/support/mappings.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace
{
std::string Repeat(const std::string& part, int times)
{
    std::string whole;
    for (int i = 0; i < times; ++i)
        whole += part;
    return whole;
}

// What the writer saw: the line, where it was, and that mapping's flags.
struct Seen
{
    std::string line;
    std::uintptr_t address = 0;
    Mapping mapping;
    int calls = 0;
};
Seen g_seen;

void Record(const char* text)
{
    ++g_seen.calls;
    g_seen.line = text;
    g_seen.address = reinterpret_cast<std::uintptr_t>(text);
    g_seen.mapping = MappingAt(ReadMappings(), g_seen.address);
}

// Whether the page at address is mapped at all (msync fails with ENOMEM on
// an unmapped range).
bool Mapped(std::uintptr_t address)
{
    const long page = sysconf(_SC_PAGESIZE);
    void* start = reinterpret_cast<void*>(address & ~static_cast<std::uintptr_t>(page - 1));
    return msync(start, static_cast<size_t>(page), MS_ASYNC) == 0 || errno != ENOMEM;
}

struct ReplyCase
{
    const char* name;
    std::string pin; // UTF-8
    std::string reply;
};

void PrintTo(const ReplyCase& c, std::ostream* os)
{
    *os << c.name;
}

class PinReply : public testing::TestWithParam<ReplyCase>
{
protected:
    void SetUp() override { g_seen = Seen(); }
};

TEST_P(PinReply, WritesTheValueFromLockedMemoryAndUnmapsIt)
{
    const std::string& pin = GetParam().pin;
    WritePinReply(Record, pin.data(), pin.size());

    EXPECT_EQ(g_seen.calls, 1);
    EXPECT_EQ(g_seen.line, GetParam().reply);
    // The line was written from anonymous memory of its own, never the heap,
    // and that memory is gone once the reply is out.
    EXPECT_NE(g_seen.mapping.end, 0u) << "the line was in no mapping";
    EXPECT_EQ(g_seen.mapping.name, "");
    EXPECT_TRUE(g_seen.mapping.Has("dd")) << "the line's memory goes into core dumps";
    EXPECT_FALSE(Mapped(g_seen.address)) << "the line's memory is still mapped";
}

INSTANTIATE_TEST_SUITE_P(
    Pins, PinReply,
    testing::Values(ReplyCase{"FourDigits", "1234", "O MTIzNA==\n"},
                    ReplyCase{"NonAsciiAsUtf8", "\xC3\xA9\xE2\x82\xAC" "12", "O w6nigqwxMg==\n"},
                    ReplyCase{"Empty", "", "O \n"},
                    // The longest PIN, 128 characters of 4 UTF-8 bytes each.
                    ReplyCase{"Longest", Repeat("\xF0\x9F\x94\x91", 128),
                              "O " + Repeat("8J+UkfCflJHwn5SR", 42) + "8J+UkfCflJE=\n"}),
    [](const testing::TestParamInfo<ReplyCase>& info) { return info.param.name; });

// The reply's encoder against the Base64 filter the other replies use: the
// calling module must get the very same text, at every length modulo 3 and
// across the filter's line length that the no-newline flag removes.
TEST(PinReplyEncoding, SameTextAsTheBase64Filter)
{
    std::string pin;
    for (int length = 0; length <= 70; ++length)
    {
        g_seen = Seen();
        WritePinReply(Record, pin.data(), pin.size());
        char* filtered = Base64Encode(reinterpret_cast<const unsigned char*>(pin.data()), static_cast<int>(pin.size()));
        ASSERT_NE(filtered, nullptr);
        EXPECT_EQ(g_seen.line, "O " + std::string(filtered) + "\n") << length << " bytes";
        std::free(filtered);
        pin += static_cast<char>(0x80 + length * 7 % 128);
    }
}

TEST(PinReplyLocking, TheLineIsLockedWhereTheProcessMayLock)
{
    // A probe region says whether this process may lock at all (root may,
    // others up to RLIMIT_MEMLOCK).
    LockedRegion probe(1);
    if (!probe.Locked())
        GTEST_SKIP() << "this process may lock no memory (RLIMIT_MEMLOCK); the agent's test covers that case";
    g_seen = Seen();
    WritePinReply(Record, "1234", 4);
    EXPECT_TRUE(g_seen.mapping.Has("lo")) << "the reply line was not in locked memory";
}
} // namespace
