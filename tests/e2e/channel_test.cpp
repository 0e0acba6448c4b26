// SPDX-License-Identifier: Apache-2.0
#include "tests/support/agent.h"
#include "tests/support/protocol.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace
{

// One request that opens no window, with the exact output the agent must write for it.
struct RequestCase
{
    const char* name;
    std::string input;  // what the caller writes before closing its end
    std::string reply;  // everything after the handshake
};

class RequestWithoutWindow : public testing::TestWithParam<RequestCase>
{
};

// Closing the agent's input after the request shows that the agent answers and exits on its own.
TEST_P(RequestWithoutWindow, AnswersExactlyAndExits255)
{
    Agent agent;
    // The handshake comes before the agent has read anything.
    EXPECT_EQ(agent.ReadLine(), kHandshake);
    agent.Write(GetParam().input);
    agent.CloseInput();
    EXPECT_EQ(agent.ReadToEnd(), GetParam().reply);
    EXPECT_EQ(agent.Wait(), 255);
}

// An empty or blank line, or input ending at once, gets the no-command line. A lower-case word, an
// appended letter, a tab or a lone carriage return still inside the word, or an unknown word gets
// no reply at all.
INSTANTIATE_TEST_SUITE_P(
    Lines, RequestWithoutWindow,
    testing::Values(RequestCase{"EndOfInputAtOnce", "", "ERROR : No command found\n"},
                    RequestCase{"EmptyLine", "\n", "ERROR : No command found\n"},
                    RequestCase{"BlanksOnly", "     \n", "ERROR : No command found\n"},
                    RequestCase{"LowerCaseWord", "getpinvalue UzpQSU4=\n", ""},
                    RequestCase{"AppendedLetter", "GETPINVALUEX UzpQSU4=\n", ""},
                    RequestCase{"TabAfterWord", "DISPLAYPINERROR\tUzpQSU4=\n", ""},
                    RequestCase{"LoneCarriageReturn", "\r\n", ""},
                    RequestCase{"UnknownWord", "HELLO\n", ""},
                    RequestCase{"ZeroByteFirst", std::string("\0DISPLAYPINERROR\n", 17), "ERROR : No command found\n"}),
    [](const testing::TestParamInfo<RequestCase>& info) { return info.param.name; });

// Unknown options change nothing: a bare newline still gets the handshake and the no-command line.
TEST(AgentStartup, CommandLineArgumentsAreIgnored)
{
    AgentOptions options;
    options.args = {"--no-such-option", "extra"};
    Agent agent(options);
    agent.Write("\n");
    EXPECT_EQ(agent.ReadToEnd(), kHandshake + "ERROR : No command found\n");
    EXPECT_EQ(agent.Wait(), 255);
}

// Without either display variable, not even the handshake is written, yet the agent still exits
// with 255.
TEST(AgentStartup, NoDisplayGivesNoOutputAtAll)
{
    AgentOptions options;
    options.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY"};
    Agent agent(options);
    agent.Write("DISPLAYPINERROR\n");
    agent.CloseInput();
    EXPECT_EQ(agent.ReadToEnd(), "");
    EXPECT_EQ(agent.Wait(), 255);
}

// Locale trouble is silent: no warning box may be left queued to block the
// exit after the reply. Each row must end the process promptly.
struct LocaleTrouble
{
    const char* name;
    const char* lang;
    bool withoutCatalogs; // the agent copied to a directory with no Languages/
};

class AgentLocaleTrouble : public testing::TestWithParam<LocaleTrouble>
{
};

TEST_P(AgentLocaleTrouble, StillServesAndExits)
{
    AgentOptions options;
    options.env = {{"LANG", GetParam().lang}};
    // With these unset, LANG alone chooses the language.
    options.unsetEnv = {"LC_ALL", "LC_MESSAGES", "LANGUAGE"};
    std::filesystem::path copyDir;
    if (GetParam().withoutCatalogs)
    {
        // mkdtemp fills in the Xs in place, so the pattern has to be a writable array.
        char pattern[] = "/tmp/quelsor-nocatalog-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        copyDir = pattern;
        options.program = (copyDir / "quelsorpkcs11gui").string();
        std::filesystem::copy_file(AgentPath(), options.program);
    }
    {
        Agent agent(options);
        agent.Write("\n");
        EXPECT_EQ(agent.ReadToEnd(), kHandshake + "ERROR : No command found\n");
        EXPECT_EQ(agent.Wait(), 255);
    }
    if (!copyDir.empty())
        std::filesystem::remove_all(copyDir);
}

// One row names a locale that may not be generated, one names a language with no catalog, and one
// runs a copy of the agent in a directory with no catalogs.
INSTANTIATE_TEST_SUITE_P(Locales, AgentLocaleTrouble,
                         testing::Values(LocaleTrouble{"UngeneratedLocale", "de_DE.UTF-8", false},
                                         LocaleTrouble{"UnknownLanguage", "xx_YY.UTF-8", false},
                                         LocaleTrouble{"FrenchWithoutCatalogs", "fr_FR.UTF-8", true}),
                         [](const testing::TestParamInfo<LocaleTrouble>& info) { return info.param.name; });
} // namespace
