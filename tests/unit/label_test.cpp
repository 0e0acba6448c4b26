#include "protocol/label.h"

#include <clocale>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <string>

namespace
{
std::string Encode(const std::string& bytes)
{
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    out.resize(static_cast<size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                                   reinterpret_cast<const unsigned char*>(bytes.data()),
                                                   static_cast<int>(bytes.size()))));
    return out;
}

struct LabelCase
{
    const char* name;
    std::string token; // the argument token as it stands on the request line
    std::string label; // UTF-8 of the label shown; "<default>" for the command's default
};

class LabelRule : public testing::TestWithParam<LabelCase>
{
protected:
    void SetUp() override { std::setlocale(LC_ALL, "C.UTF-8"); }
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_P(LabelRule, GivesLabelOrDefault)
{
    const wxString label = PinLabelFromToken(GetParam().token.c_str(), "<default>");
    EXPECT_EQ(std::string(label.utf8_str().data()), GetParam().label);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, LabelRule,
    testing::Values(LabelCase{"PrefixAndLabel", Encode("S:ab"), "ab"},
                    LabelCase{"OneByteLabel", Encode("S:x"), "x"},
                    LabelCase{"PrefixAlone", Encode("S:"), "<default>"},
                    LabelCase{"LowerCasePrefix", Encode("s:ab"), "<default>"},
                    LabelCase{"ByteBeforePrefix", Encode("xS:ab"), "<default>"},
                    LabelCase{"NoPrefix", Encode("User PIN"), "<default>"},
                    LabelCase{"ZeroInsideLabel", Encode(std::string("S:ab\0cd", 7)), "ab"},
                    LabelCase{"ZeroRightAfterPrefix", Encode(std::string("S:\0cd", 5)), "<default>"},
                    LabelCase{"EmptyDecode", "", "<default>"},
                    LabelCase{"NotBase64", "***", "<default>"},
                    LabelCase{"PercentKeptLiterally", Encode("S:100%s"), "100%s"},
                    LabelCase{"Utf8Label", Encode("S:Code \xc3\xa9\xe2\x82\xac"), "Code \xc3\xa9\xe2\x82\xac"},
                    LabelCase{"InvalidMultibyteIsEmpty", Encode("S:\xff\xfe"), ""}),
    [](const testing::TestParamInfo<LabelCase>& info) { return info.param.name; });

TEST(LabelRuleToken, MissingTokenGivesDefault)
{
    EXPECT_EQ(PinLabelFromToken(nullptr, "PIN"), "PIN");
}

TEST(LabelBytes, KeepsBytesAfterPrefixUpToZero)
{
    std::string label = "untouched";
    EXPECT_FALSE(LabelBytes({'S', ':'}, label));
    EXPECT_EQ(label, "untouched");
    EXPECT_TRUE(LabelBytes({'S', ':', 'A', 0, 'B'}, label));
    EXPECT_EQ(label, "A");
}
} // namespace
