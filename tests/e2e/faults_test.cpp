#include "tests/support/agent.h"
#include "tests/support/xserver.h"
#include "tests/support/xsession.h"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace
{
const std::string kHandshake = "QUELSORPKCS11GUI OK\n";

// Nothing in stderr that a sanitizer or the C library prints for a crash.
void ExpectNoCrashReport(const Agent& agent)
{
    for (const char* mark : {"AddressSanitizer", "runtime error", "Segmentation", "Aborted", "terminate called"})
        EXPECT_EQ(agent.Stderr().find(mark), std::string::npos) << agent.Stderr();
}

TEST(DisplayGone, AgentEndsWithoutAReplyInsteadOfHanging)
{
    XServer server;
    ASSERT_FALSE(server.Name().empty()) << "no private Xvfb";
    AgentOptions options;
    options.env = {{"DISPLAY", server.Name()}};
    Agent agent(options);
    ASSERT_EQ(agent.ReadLine(), kHandshake) << agent.Stderr();
    agent.Write(Request("DISPLAYPINERROR", {LabelArgument("User PIN")}));
    {
        // Our own connection goes before the server does, or Xlib would end
        // the test process on the broken connection.
        XSession x(server.Name().c_str());
        ASSERT_NE(x.WaitForWindow("PIN Incorrect", agent.Pid()), 0u) << agent.Stderr();
    }
    server.Kill();

    const auto start = std::chrono::steady_clock::now();
    const int status = agent.Wait(5000);
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_NE(status, -1) << "the agent outlived its display";
    EXPECT_LT(took, std::chrono::seconds(5));
    // The box was never dismissed: acknowledging it would be a lie.
    EXPECT_EQ(agent.ReadToEnd(), "");
    EXPECT_LT(status, 128) << "killed by a signal";
    ExpectNoCrashReport(agent);
}

TEST(CallerGone, ClosedPipesBeforeTheHandshakeEndTheAgentNormally)
{
    Agent agent;
    agent.CloseOutput();
    agent.CloseInput();
    EXPECT_EQ(agent.Wait(30000), 255);
    ExpectNoCrashReport(agent);
}

TEST(CallerGone, ReplyToAClosedPipeEndsTheAgentNormally)
{
    Agent agent;
    XSession x;
    ASSERT_EQ(agent.ReadLine(), kHandshake);
    agent.Write(Request("DISPLAYPINERROR", {LabelArgument("User PIN")}));
    const auto box = x.WaitForWindow("PIN Incorrect", agent.Pid());
    ASSERT_NE(box, 0u) << agent.Stderr();
    agent.CloseOutput();
    agent.CloseInput();
    x.Close(box);
    EXPECT_EQ(agent.Wait(30000), 255);
    ExpectNoCrashReport(agent);
}

constexpr int kCrowd = 30;

std::vector<std::unique_ptr<Agent>> StartCrowd()
{
    std::vector<std::unique_ptr<Agent>> agents;
    for (int i = 0; i < kCrowd; ++i)
        agents.push_back(std::make_unique<Agent>());
    return agents;
}

TEST(Crowd, ThirtyAgentsAtOnceAllAnswerAnEmptyLine)
{
    auto agents = StartCrowd();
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
