// SPDX-License-Identifier: Apache-2.0
#include "wire/base64.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace
{
std::string Encode(const std::string& bytes)
{
    char* text = Base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    EXPECT_NE(text, nullptr);
    std::string result = text ? text : "";
    std::free(text);
    return result;
}

std::string Decode(const char* text)
{
    const std::vector<unsigned char> bytes = Base64Decode(text);
    // The storage holds a zero byte after the data, always.
    EXPECT_GT(bytes.capacity(), bytes.size());
    EXPECT_EQ(bytes.data()[bytes.size()], 0);
    return std::string(bytes.begin(), bytes.end());
}

struct Known
{
    const char* name;
    std::string bytes;
    const char* text;
};

class Base64Known : public testing::TestWithParam<Known>
{
};

TEST_P(Base64Known, EncodesAndDecodes)
{
    EXPECT_EQ(Encode(GetParam().bytes), GetParam().text);
    EXPECT_EQ(Decode(GetParam().text), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Rfc4648, Base64Known,
    testing::Values(Known{"Empty", "", ""}, Known{"OneByte", "f", "Zg=="}, Known{"TwoBytes", "fo", "Zm8="},
                    Known{"ThreeBytes", "foo", "Zm9v"}, Known{"Pin", "1234", "MTIzNA=="},
                    Known{"Label", "S:User PIN", "UzpVc2VyIFBJTg=="},
                    Known{"ZeroAndHighBytes", std::string("\0\xff\x80", 3), "AP+A"}),
    [](const testing::TestParamInfo<Known>& info) { return info.param.name; });

TEST(Base64Encode, LongValueIsOneLineWithoutBreaks)
{
    const std::string bytes(1000, '\xa5');
    const std::string text = Encode(bytes);
    EXPECT_EQ(text.size(), 1336u);
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(Decode(text.c_str()), bytes);
}

TEST(Base64Encode, EveryByteValueRoundTrips)
{
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes.push_back(static_cast<char>(i));
    EXPECT_EQ(Decode(Encode(bytes).c_str()), bytes);
}

TEST(Base64Encode, AllocationFailureGivesNullInsteadOfWritingThroughIt)
{
    const unsigned char pin[] = "1234";
    EXPECT_EQ(Base64Encode(pin, 4, [](std::size_t) -> void* { return nullptr; }), nullptr);
}

// The decoder is lenient: OpenSSL's filter decides what malformed text gives.
struct Lenient
{
    const char* name;
    const char* text;
    std::string bytes;
};

class Base64Lenient : public testing::TestWithParam<Lenient>
{
};

TEST_P(Base64Lenient, DecodesAsOpenSslDoes)
{
    EXPECT_EQ(Decode(GetParam().text), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Malformed, Base64Lenient,
    testing::Values(Lenient{"NotBase64", "!!!!", ""}, Lenient{"Blank", " ", ""},
                    Lenient{"BlankInside", "MTIz NA==", ""}, Lenient{"UnpaddedLosesLastGroup", "YWJjZA", "abc"},
                    Lenient{"UnpaddedShort", "YWI", ""}, Lenient{"TrailingNewline", "MTIzNA==\n", "1234"},
                    Lenient{"PaddingInMiddle", "YQ==YWJj", std::string("a\0\0abc", 6)}),
    [](const testing::TestParamInfo<Lenient>& info) { return info.param.name; });

TEST(Base64Decode, LongTextDecodesInOneRead)
{
    const std::string bytes(6000, 'x');
    EXPECT_EQ(Decode(Encode(bytes).c_str()), bytes);
}
} // namespace
