// SPDX-License-Identifier: Apache-2.0
#include "wire/tokens.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// One case: a request line, the command word it should yield, and the tokens expected after that
// word.
struct WordCase
{
    const char* name;
    std::string line;
    CommandWord word;
    std::vector<std::string> arguments;
};

class Tokeniser : public testing::TestWithParam<WordCase>
{
};

TEST_P(Tokeniser, SelectsCommandAndSplitsArguments)
{
    // A copy, because TakeCommandWord is given a writable char pointer into the line rather than
    // the parameter's own string.
    std::string line = GetParam().line;
    EXPECT_EQ(TakeCommandWord(line.data()), GetParam().word);
    std::vector<std::string> arguments;
    // NextToken takes no argument and goes on from the line last given to TakeCommandWord. For
    // None no token is read, so the expected list stays empty.
    if (GetParam().word != CommandWord::None)
        for (const char* token = NextToken(); token != nullptr; token = NextToken())
            arguments.emplace_back(token);
    EXPECT_EQ(arguments, GetParam().arguments);
}

// Only a space separates tokens: a tab or a trailing carriage return stays part of the word, so
// "GETPINVALUE\tQQ==" is one Unknown word. A carriage return after an argument stays in that
// token. Each case's name becomes the test's name.
INSTANTIATE_TEST_SUITE_P(
    Lines, Tokeniser,
    testing::Values(
        WordCase{"Empty", "", CommandWord::None, {}}, WordCase{"BlanksOnly", "    ", CommandWord::None, {}},
        WordCase{"GetPinValue", "GETPINVALUE QQ==", CommandWord::GetPinValue, {"QQ=="}},
        WordCase{"GetPinRole", "GETPINROLE a b c", CommandWord::GetPinRole, {"a", "b", "c"}},
        WordCase{"DisplayPinError", "DISPLAYPINERROR", CommandWord::DisplayPinError, {}},
        WordCase{"DisplayPinPad", "DISPLAYPINPAD x", CommandWord::DisplayPinPad, {"x"}},
        WordCase{"RunsOfBlanks", "  GETPINVALUE   QQ==  ", CommandWord::GetPinValue, {"QQ=="}},
        WordCase{"LowerCase", "getpinvalue QQ==", CommandWord::Unknown, {"QQ=="}},
        WordCase{"AppendedLetter", "GETPINVALUEX QQ==", CommandWord::Unknown, {"QQ=="}},
        WordCase{"PrefixOnly", "GETPIN", CommandWord::Unknown, {}},
        WordCase{"TabIsNotABlank", "GETPINVALUE\tQQ==", CommandWord::Unknown, {}},
        WordCase{"LoneCarriageReturn", "\r", CommandWord::Unknown, {}},
        WordCase{"CarriageReturnStaysInLastToken", "DISPLAYPINPAD QQ==\r", CommandWord::DisplayPinPad, {"QQ==\r"}},
        WordCase{"CarriageReturnAfterWord", "DISPLAYPINERROR\r", CommandWord::Unknown, {}}),
    [](const testing::TestParamInfo<WordCase>& info) { return info.param.name; });
} // namespace
