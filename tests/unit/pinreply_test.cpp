// SPDX-License-Identifier: Apache-2.0
#include "wire/channel.h"
#include "wire/pinreply.h"

#include "tests/support/read_all.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>
#include <wx/debug.h>

namespace
{
// Every buffer handed out for the PIN, and whether it held only zero bytes at
// the moment it came back. Looked at before free, never after.
struct Block
{
    void* pointer;
    std::size_t size;
    bool released = false;
    bool zeroWhenReleased = false;
};
std::vector<Block> g_blocks;
int g_failAllocation = -1; // index of the allocation that returns null

void* TrackedAllocate(std::size_t size)
{
    if (static_cast<int>(g_blocks.size()) == g_failAllocation)
    {
        g_blocks.push_back({nullptr, size});
        return nullptr;
    }
    void* pointer = std::malloc(size);
    // Garbage, so that a wipe that misses a byte is seen.
    std::memset(pointer, 0xA5, size);
    g_blocks.push_back({pointer, size});
    return pointer;
}

void TrackedRelease(void* pointer)
{
    auto block = std::find_if(g_blocks.begin(), g_blocks.end(),
                              [pointer](const Block& b) { return b.pointer == pointer && !b.released; });
    ASSERT_NE(block, g_blocks.end()) << "released a buffer that was not handed out";
    const auto* bytes = static_cast<const unsigned char*>(pointer);
    block->zeroWhenReleased = std::all_of(bytes, bytes + block->size, [](unsigned char c) { return c == 0; });
    block->released = true;
    std::free(pointer);
}

std::string Repeat(const std::string& part, int times)
{
    std::string whole;
    for (int i = 0; i < times; ++i)
        whole += part;
    return whole;
}

struct ReplyCase
{
    const char* name;
    wxString pin;
    int failAllocation; // -1: none; 0: the UTF-8 copy; 1: the Base64 text
    std::string reply;
    std::size_t utf8Bytes; // size of the UTF-8 copy's buffer; 0: none made
};

void PrintTo(const ReplyCase& c, std::ostream* os)
{
    *os << c.name;
}

wxString Utf8(const std::string& bytes)
{
    return wxString::FromUTF8(bytes.data(), bytes.size());
}

class PinReply : public testing::TestWithParam<ReplyCase>
{
protected:
    void SetUp() override
    {
        g_blocks.clear();
        g_failAllocation = GetParam().failAllocation;
        // A character with no UTF-8 form trips a toolkit assertion on its way
        // to the refusal; the agent runs with assertions silenced too.
        m_assertHandler = wxSetAssertHandler(nullptr);
    }
    void TearDown() override
    {
        wxSetAssertHandler(m_assertHandler);
    }

    // Runs the reply step with standard output on a pipe; returns what it wrote.
    std::string Reply(const wxString& pin)
    {
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        const int savedOut = dup(STDOUT_FILENO);
        dup2(fds[1], STDOUT_FILENO);
        close(fds[1]);
        std::memset(m_line, 'x', sizeof m_line);
        WritePinReply([](const char* text) { WriteLineTo(STDOUT_FILENO, text); }, pin, m_line, kLineBufferSize, SecretBuffers{TrackedAllocate, TrackedRelease});
        dup2(savedOut, STDOUT_FILENO);
        close(savedOut);
        std::string written = ReadAll(fds[0]);
        close(fds[0]);
        return written;
    }

    char m_line[kLineBufferSize];
    wxAssertHandler_t m_assertHandler = nullptr;
};

TEST_P(PinReply, WritesTheValueAndWipesEveryCopy)
{
    EXPECT_EQ(Reply(GetParam().pin), GetParam().reply);

    // The UTF-8 copy and, when there was one, the Base64 text: each released
    // once, and only zero bytes in it at that moment.
    const std::size_t expectedBlocks = GetParam().utf8Bytes == 0 ? 0 : GetParam().failAllocation == 0 ? 1 : 2;
    ASSERT_EQ(g_blocks.size(), expectedBlocks);
    for (const Block& block : g_blocks)
    {
        if (block.pointer == nullptr)
            continue;
        EXPECT_TRUE(block.released) << block.size << " bytes never released";
        EXPECT_TRUE(block.zeroWhenReleased) << block.size << " bytes released holding data";
    }
    // The UTF-8 copy was exactly the PIN's bytes and a terminator.
    if (!g_blocks.empty())
    {
        EXPECT_EQ(g_blocks[0].size, GetParam().utf8Bytes);
    }
    // Nor does the line buffer keep the formatted reply.
    EXPECT_TRUE(std::all_of(m_line, m_line + kLineBufferSize, [](char c) { return c == 0 || c == 'x'; }));
}

INSTANTIATE_TEST_SUITE_P(
    Pins, PinReply,
    testing::Values(ReplyCase{"FourDigits", "1234", -1, "O MTIzNA==\n", 5},
                    ReplyCase{"NonAsciiAsUtf8", Utf8("é€12"), -1, "O w6nigqwxMg==\n", 8},
                    ReplyCase{"Empty", "", -1, "O \n", 1},
                    // The longest PIN, 128 characters of 4 UTF-8 bytes each, still fits the line.
                    ReplyCase{"Longest", Utf8(Repeat("\xF0\x9F\x94\x91", 128)), -1,
                              "O " + Repeat("8J+UkfCflJHwn5SR", 42) + "8J+UkfCflJE=\n", 513},
                    // Refusals rather than a value the user did not type.
                    ReplyCase{"NoUtf8Form", wxString(wxUniChar(0x110000u)) + "1234", -1, "E 1\n", 0},
                    ReplyCase{"NoMemoryForUtf8Copy", "1234", 0, "E 1\n", 5},
                    ReplyCase{"NoMemoryForBase64", "1234", 1, "E 1\n", 5}),
    [](const testing::TestParamInfo<ReplyCase>& info) { return info.param.name; });

TEST(WipeString, ZeroesTheStringsOwnStorageAndEmptiesIt)
{
    wxString pin = Utf8("1234é€5678-long-enough-for-the-heap");
    const std::size_t length = pin.length();
    // clear() keeps the storage, so it can be looked at after the wipe.
    const wchar_t* storage = pin.wc_str();
    WipeString(pin);
    EXPECT_TRUE(pin.empty());
    EXPECT_EQ(pin.wc_str(), storage);
    EXPECT_TRUE(std::all_of(storage, storage + length, [](wchar_t c) { return c == 0; }));
}
} // namespace
