#include "tests/support/agent.h"

#include <gtest/gtest.h>
#include <string>

namespace
{
const std::string kHandshake = "QUELSORPKCS11GUI OK\n";

struct RequestCase
{
    const char* name;
    std::string input;  // what the caller writes before closing its end
    std::string reply;  // everything after the handshake
};

class RequestWithoutWindow : public testing::TestWithParam<RequestCase>
{
};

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

TEST(AgentStartup, CommandLineArgumentsAreIgnored)
{
    AgentOptions options;
    options.args = {"--no-such-option", "extra"};
    Agent agent(options);
    agent.Write("\n");
    EXPECT_EQ(agent.ReadToEnd(), kHandshake + "ERROR : No command found\n");
    EXPECT_EQ(agent.Wait(), 255);
}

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

TEST(AgentStartup, UngeneratedLocaleStillServes)
{
    AgentOptions options;
    options.env = {{"LANG", "de_DE.UTF-8"}};
    options.unsetEnv = {"LC_ALL"};
    Agent agent(options);
    agent.Write("\n");
    EXPECT_EQ(agent.ReadToEnd(), kHandshake + "ERROR : No command found\n");
    EXPECT_EQ(agent.Wait(), 255);
}
} // namespace
