// SPDX-License-Identifier: Apache-2.0
#include "wire/base64.h"

#include "tests/support/reference_base64.h"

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

// Text the encoder cannot have made decodes to nothing, whichever OpenSSL
// release does the decoding. Noted beside a row: what OpenSSL's filter
// itself made of it, where that was not nothing.
struct Form
{
    const char* name;
    const char* text;
    std::string bytes;
};

class Base64Form : public testing::TestWithParam<Form>
{
};

TEST_P(Base64Form, DecodesTheSameOnEveryRelease)
{
    EXPECT_EQ(Decode(GetParam().text), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Base64Form,
    testing::Values(Form{"NotBase64", "!!!!", ""}, Form{"Blank", " ", ""},
                    Form{"BlankInside", "MTIz NA==", ""}, // 3.5: "1234"
                    Form{"TabInside", "MTIz\tNA==", ""},  // 3.5: "1234"
                    Form{"Unpadded", "YWJjZA", ""},       // 3.0: "abc"
                    Form{"UnpaddedShort", "YWI", ""},
                    // Both: "1234". The channel drops the line's newline, so
                    // a token never ends in one; a carriage return is no
                    // part of the protocol's line end.
                    Form{"TrailingNewline", "MTIzNA==\n", ""}, Form{"TrailingCarriageReturn", "MTIzNA==\r", ""},
                    Form{"PaddingInMiddle", "YQ==YWJj", ""}, // 3.0: "a\0\0abc"
                    Form{"ThreePads", "Y===", ""},           // 3.0: "`"
                    Form{"PadsOnly", "====", ""},            // 3.0: "\0"
                    Form{"PadInsideGroup", "YQ=j", ""},      // 3.0: "a\0#"
                    Form{"UrlAlphabet", "-_-_", ""},
                    Form{"UnusedBitsSetTwoPads", "Zh==", ""}, // both: "f"
                    Form{"UnusedBitsSetOnePad", "Zm9=", ""}),  // both: "fo"
    [](const testing::TestParamInfo<Form>& info) { return info.param.name; });

// Whatever the calling module's encoder makes of any bytes that fit on a
// request line decodes back to them: the form check refuses none of it.
TEST(Base64Decode, EncoderTextOfEveryLengthOnALineDecodes)
{
    std::string bytes;
    unsigned state = 1;
    for (std::size_t length = 0; 4 * ((length + 2) / 3) <= 1023; ++length)
    {
        const std::string text = EncodeBase64(bytes);
        ASSERT_EQ(Decode(text.c_str()), bytes) << text;
        state = state * 1103515245u + 12345u;
        bytes.push_back(static_cast<char>(state >> 16));
    }
}

TEST(Base64Decode, LongTextDecodesInOneRead)
{
    const std::string bytes(6000, 'x');
    EXPECT_EQ(Decode(Encode(bytes).c_str()), bytes);
}
} // namespace
