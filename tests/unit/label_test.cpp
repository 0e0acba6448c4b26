// SPDX-License-Identifier: Apache-2.0
#include "wire/label.h"

#include "tests/support/reference_base64.h"

#include <clocale>
#include <gtest/gtest.h>
#include <string>

namespace
{
// One case: a token as sent and the text PinLabelFromToken should give for it.
struct LabelCase
{
    const char* name;
    std::string token; // the argument token as it stands on the request line
    std::string label; // UTF-8 of the label shown; "<default>" for the command's default
};

class LabelRule : public testing::TestWithParam<LabelCase>
{
protected:
    // Cases such as Utf8Label and InvalidMultibyteIsEmpty expect their results under a UTF-8
    // locale. TearDown puts back the C locale so later tests do not run under it.
    void SetUp() override { std::setlocale(LC_ALL, "C.UTF-8"); }
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_P(LabelRule, GivesLabelOrDefault)
{
    // The default is passed as "<default>", so a case that expects that string shows the default
    // was chosen, not a label that happens to read the same.
    const wxString label = PinLabelFromToken(GetParam().token.c_str(), "<default>");
    EXPECT_EQ(std::string(label.utf8_str().data()), GetParam().label);
}

// The decoded bytes must start with exactly "S:" at their first byte, in that case. At least one
// byte must come before any zero byte, and the label ends at the first zero, so "S:ab\0cd" gives
// "ab". A percent sign stays plain text. A token that is not padded Base64, or has text after its
// padding, gives the default.
INSTANTIATE_TEST_SUITE_P(
    Arguments, LabelRule,
    testing::Values(LabelCase{"PrefixAndLabel", EncodeBase64("S:ab"), "ab"},
                    LabelCase{"OneByteLabel", EncodeBase64("S:x"), "x"},
                    LabelCase{"PrefixAlone", EncodeBase64("S:"), "<default>"},
                    LabelCase{"LowerCasePrefix", EncodeBase64("s:ab"), "<default>"},
                    LabelCase{"ByteBeforePrefix", EncodeBase64("xS:ab"), "<default>"},
                    LabelCase{"NoPrefix", EncodeBase64("User PIN"), "<default>"},
                    LabelCase{"ZeroInsideLabel", EncodeBase64(std::string("S:ab\0cd", 7)), "ab"},
                    LabelCase{"ZeroRightAfterPrefix", EncodeBase64(std::string("S:\0cd", 5)), "<default>"},
                    LabelCase{"EmptyDecode", "", "<default>"},
                    LabelCase{"NotBase64", "***", "<default>"},
                    // A label's text with its padding dropped, or more text
                    // after the padding, is no Base64 the encoder makes.
                    LabelCase{"UnpaddedLabel", "UzphYg", "<default>"},
                    LabelCase{"TextAfterPadding", EncodeBase64("S:ab") + "YWJj", "<default>"},
                    LabelCase{"PercentKeptLiterally", EncodeBase64("S:100%s"), "100%s"},
                    LabelCase{"Utf8Label", EncodeBase64("S:Code \xc3\xa9\xe2\x82\xac"), "Code \xc3\xa9\xe2\x82\xac"},
                    LabelCase{"InvalidMultibyteIsEmpty", EncodeBase64("S:\xff\xfe"), ""}),
    [](const testing::TestParamInfo<LabelCase>& info) { return info.param.name; });

// A null token gives the default unchanged.
TEST(LabelRuleToken, MissingTokenGivesDefault)
{
    EXPECT_EQ(PinLabelFromToken(nullptr, "PIN"), "PIN");
}

// Nothing after the prefix returns false and leaves the output as it was. {'S', ':', 'A', 0, 'B'}
// returns true with "A", since the zero ends the label.
TEST(LabelBytes, KeepsBytesAfterPrefixUpToZero)
{
    std::string label = "untouched";
    EXPECT_FALSE(LabelBytes({'S', ':'}, label));
    EXPECT_EQ(label, "untouched");
    EXPECT_TRUE(LabelBytes({'S', ':', 'A', 0, 'B'}, label));
    EXPECT_EQ(label, "A");
}
} // namespace
