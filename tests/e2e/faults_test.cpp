// SPDX-License-Identifier: Apache-2.0
#include "tests/support/agent.h"
#include "tests/support/ask.h"
#include "tests/support/protocol.h"
#include "tests/support/xserver.h"
#include "tests/support/xsession.h"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Nothing in stderr that a sanitizer or the C library prints for a crash.
void ExpectNoCrashReport(const Agent& agent)
{
    // These are AddressSanitizer's banner, the undefined-behaviour sanitizer's "runtime error",
    // the C library's segfault and abort messages, and the C++ runtime's terminate message. Any of
    // them in stderr fails the check, and the whole stderr is printed.
    for (const char* mark : {"AddressSanitizer", "runtime error", "Segmentation", "Aborted", "terminate called"})
        EXPECT_EQ(agent.Stderr().find(mark), std::string::npos) << agent.Stderr();
}

// A request whose window stays up until the user acts.
struct Windowed
{
    const char* name;
    std::string request;
    const char* title;
    const char* typed; // into the window before the caller or display goes
};

// The error box gets nothing typed. The PIN entry gets eight digits, so there is typed input the
// agent holds when the caller or display goes.
const Windowed kWindowed[] = {
    {"PinErrorBox", Request("DISPLAYPINERROR", {LabelArgument("User PIN")}), "PIN Incorrect", ""},
    {"PinEntry", Request("GETPINVALUE", {LabelArgument("User PIN")}), "Please enter your User PIN", "84736251"},
};

std::string WindowedName(const testing::TestParamInfo<Windowed>& info)
{
    return info.param.name;
}

class DisplayGone : public testing::TestWithParam<Windowed>
{
};

TEST_P(DisplayGone, AgentEndsWithoutAReplyInsteadOfHanging)
{
    // The agent gets its own Xvfb, so killing it touches no other test's display.
    XServer server;
    ASSERT_FALSE(server.Name().empty()) << "no private Xvfb";
    AgentOptions options;
    options.env = {{"DISPLAY", server.Name()}};
    Agent agent(options);
    {
        // Our own connection goes before the server does, or Xlib would end
        // the test process on the broken connection.
        XSession x(server.Name().c_str());
        const auto window = AskAndWaitForWindow(agent, x, GetParam().request, GetParam().title);
        ASSERT_NE(window, 0u) << agent.Stderr();
        x.Focus(window);
        x.Type(window, GetParam().typed);
    }
    // The server dies only after the XSession above has gone out of scope.
    server.Kill();

    const auto start = std::chrono::steady_clock::now();
    // A status of -1 means the agent was still running after 5 seconds.
    const int status = agent.Wait(5000);
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_NE(status, -1) << "the agent outlived its display";
    EXPECT_LT(took, std::chrono::seconds(5));
    // The window was never answered: any reply would be a lie.
    EXPECT_EQ(agent.ReadToEnd(), "");
    // Exit codes of 128 and up are how a death by signal reads, as 128 + SIGTERM does elsewhere.
    EXPECT_LT(status, 128) << "killed by a signal";
    ExpectNoCrashReport(agent);
}

INSTANTIATE_TEST_SUITE_P(Windows, DisplayGone, testing::ValuesIn(kWindowed), WindowedName);

// With both pipes closed, the agent's first write, the handshake, has no reader. It must still
// exit with 255.
TEST(CallerGone, ClosedPipesBeforeTheHandshakeEndTheAgentNormally)
{
    Agent agent;
    agent.CloseOutput();
    agent.CloseInput();
    EXPECT_EQ(agent.Wait(30000), 255);
    ExpectNoCrashReport(agent);
}

class CallerGone : public testing::TestWithParam<Windowed>
{
};

TEST_P(CallerGone, ReplyToAClosedPipeEndsTheAgentNormally)
{
    Agent agent;
    XSession x;
    const auto window = AskAndWaitForWindow(agent, x, GetParam().request, GetParam().title);
    ASSERT_NE(window, 0u) << agent.Stderr();
    x.Focus(window);
    x.Type(window, GetParam().typed);
    // Both pipes are closed while the window is up, so the reply that Return triggers goes to a
    // pipe with no reader. A default SIGPIPE would kill the agent, and the expected 255 rules that
    // out.
    agent.CloseOutput();
    agent.CloseInput();
    x.Key(window, "Return");
    EXPECT_EQ(agent.Wait(30000), 255);
    ExpectNoCrashReport(agent);
}

INSTANTIATE_TEST_SUITE_P(Windows, CallerGone, testing::ValuesIn(kWindowed), WindowedName);

constexpr int kCrowd = 30;

std::vector<std::unique_ptr<Agent>> StartCrowd()
{
    std::vector<std::unique_ptr<Agent>> agents;
    // The agents are held by unique_ptr, so the vector never moves a running Agent.
    for (int i = 0; i < kCrowd; ++i)
        agents.push_back(std::make_unique<Agent>());
    return agents;
}

TEST(Crowd, ThirtyAgentsAtOnceAllAnswerAnEmptyLine)
{
    auto agents = StartCrowd();
    // Every agent gets its line before any reply is read, so all thirty run at once. That is why
    // the first read allows 90 seconds.
    for (auto& agent : agents)
    {
        agent->Write("\n");
        agent->CloseInput();
    }
    for (auto& agent : agents)
    {
        EXPECT_EQ(agent->ReadToEnd(90000), kHandshake + "ERROR : No command found\n") << agent->Stderr();
        EXPECT_EQ(agent->Wait(30000), 255);
    }
}

TEST(Crowd, ThirtyBoxesAtOnceEachAnsweredByItsOwnWindow)
{
    auto agents = StartCrowd();
    XSession x;
    for (auto& agent : agents)
        agent->Write(Request("DISPLAYPINERROR", {LabelArgument("User PIN")}));
    // Boxes are closed one by one, each found by its own agent's pid. Replies are read only after
    // all are gone, so each agent must answer for its own window.
    for (auto& agent : agents)
    {
        const auto box = x.WaitForWindow("PIN Incorrect", agent->Pid(), 90000);
        ASSERT_NE(box, 0u) << agent->Stderr();
        x.Close(box);
    }
    for (auto& agent : agents)
    {
        EXPECT_EQ(agent->ReadToEnd(30000), kHandshake + "O \n") << agent->Stderr();
        EXPECT_EQ(agent->Wait(30000), 255);
    }
}
} // namespace
