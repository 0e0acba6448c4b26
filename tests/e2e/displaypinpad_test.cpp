// SPDX-License-Identifier: Apache-2.0
#include "tests/support/accessibility.h"
#include "tests/support/agent.h"
#include "tests/support/protocol.h"
#include "tests/support/window_test.h"
#include "tests/support/xsession.h"

#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>

namespace
{
const std::string kTitle = "PIN Pad Authentication";
// Long enough to see that nothing the agent does after the reply shows up.
constexpr int kQuietMs = 500;

// The caller's answer cannot depend on the window: with the X server held by
// the test, the agent can neither create nor map one, and "O \n" still comes.
TEST(PinPadPrompt, AcknowledgesBeforeAnyWindowCanMap)
{
    Agent agent;
    XSession x;
    ASSERT_EQ(agent.ReadLine(), kHandshake);

    x.GrabServer();
    agent.Write(Request("DISPLAYPINPAD", {LabelArgument("User PIN")}));
    const std::string reply = agent.ReadLine(10000);
    const auto shownWhileHeld = x.Titles(agent.Pid());
    x.UngrabServer();

    EXPECT_EQ(reply, "O \n");
    EXPECT_TRUE(shownWhileHeld.empty());
    EXPECT_NE(x.WaitForWindow(kTitle, agent.Pid()), 0u) << agent.Stderr();
}

// What the user can do to the prompt; only the window system's close ends it.
struct Gesture
{
    const char* name;
    const char* key; // nullptr: none, straight to the window system's close
};

void PrintTo(const Gesture& row, std::ostream* out)
{
    *out << row.name;
}

// The prompt up for "User PIN", the handshake and the acknowledgement read.
class PromptShown : public AgentWindowTest
{
protected:
    void SetUp() override
    {
        Show(Request("DISPLAYPINPAD", {LabelArgument("User PIN")}), kTitle);
        ASSERT_EQ(agent.ReadLine(), kHandshake);
        ASSERT_EQ(agent.ReadLine(), kAcknowledged);
    }
};

class PinPadKeys : public PromptShown, public testing::WithParamInterface<Gesture>
{
};

TEST_P(PinPadKeys, OnlyTheWindowSystemsCloseEndsIt)
{
    if (GetParam().key != nullptr)
    {
        x.Focus(window);
        x.Key(window, GetParam().key);
        EXPECT_EQ(agent.ReadToEnd(kQuietMs), "");
        EXPECT_TRUE(x.IsShown(window));
        EXPECT_TRUE(agent.Running());
    }

    x.Close(window);
    EXPECT_TRUE(x.WaitUntilGone(window));
    EXPECT_EQ(agent.ReadToEnd(), "");
    EXPECT_EQ(agent.Wait(), 255);
}

INSTANTIATE_TEST_SUITE_P(Ways, PinPadKeys,
                         testing::Values(Gesture{"CloseOnly", nullptr}, Gesture{"Escape", "Escape"},
                                         Gesture{"Return", "Return"}, Gesture{"Space", "space"},
                                         Gesture{"AltF4", "alt+F4"}),
                         [](const testing::TestParamInfo<Gesture>& info) { return info.param.name; });

TEST_F(PromptShown, EndedFromOutsideLosesNothing)
{
    agent.Signal(SIGTERM);
    EXPECT_EQ(agent.Wait(), 128 + SIGTERM);
    EXPECT_EQ(agent.ReadToEnd(), "");
    EXPECT_TRUE(x.WaitUntilGone(window));
}

// The prompt each request gets, read over the accessibility bus, with a
// caller that closes its end at once: the agent still acknowledges and the
// prompt stays up.
struct PadRequest
{
    const char* name;
    std::string line;
    std::string prompt;
};

void PrintTo(const PadRequest& row, std::ostream* out)
{
    *out << row.name;
}

class PinPadRequests : public testing::TestWithParam<PadRequest>
{
protected:
    static void SetUpTestSuite() { s_bus = std::make_unique<AccessibilityBus>(); }
    static void TearDownTestSuite() { s_bus.reset(); }
    static std::unique_ptr<AccessibilityBus> s_bus;
};

std::unique_ptr<AccessibilityBus> PinPadRequests::s_bus;

TEST_P(PinPadRequests, AcknowledgesAndKeepsThePromptUp)
{
    ASSERT_FALSE(s_bus->Address().empty()) << "no accessibility bus";
    AgentOptions options;
    options.env = s_bus->Environment();
    options.unsetEnv = s_bus->UnsetEnvironment();
    Agent agent(options);
    XSession x;
    agent.Write(GetParam().line);
    agent.CloseInput();
    ASSERT_EQ(agent.ReadLine(), kHandshake);
    EXPECT_EQ(agent.ReadLine(), "O \n");
    const auto prompt = x.WaitForWindow(kTitle, agent.Pid());
    ASSERT_NE(prompt, 0u) << agent.Stderr();

    EXPECT_EQ(s_bus->Labels(agent.Pid(), kTitle), std::vector<std::string>{GetParam().prompt});
    EXPECT_EQ(agent.ReadToEnd(kQuietMs), "");
    EXPECT_TRUE(x.IsShown(prompt));

    x.Close(prompt);
    EXPECT_EQ(agent.ReadToEnd(), "");
    EXPECT_EQ(agent.Wait(), 255);
}

const std::string kDefaultPrompt = "Enter the PIN on the PIN Pad reader.";

INSTANTIATE_TEST_SUITE_P(
    Arguments, PinPadRequests,
    testing::Values(
        PadRequest{"UserPin", Request("DISPLAYPINPAD", {LabelArgument("User PIN")}),
                   "Enter the User PIN on the PIN Pad reader."},
        PadRequest{"FormatAndMnemonicCharacters", Request("DISPLAYPINPAD", {LabelArgument("R&D %s %d PIN")}),
                   "Enter the R&D %s %d PIN on the PIN Pad reader."},
        PadRequest{"NoArgument", "DISPLAYPINPAD\n", kDefaultPrompt},
        PadRequest{"Junk", "DISPLAYPINPAD ***junk***\n", kDefaultPrompt},
        PadRequest{"PrefixAlone", Request("DISPLAYPINPAD", {EncodeBase64("S:")}), kDefaultPrompt},
        PadRequest{"ExtraTokens", Request("DISPLAYPINPAD", {LabelArgument("SO PIN"), "x", "y"}),
                   "Enter the SO PIN on the PIN Pad reader."},
        PadRequest{"NoFinalNewline", "DISPLAYPINPAD UzpQSU4=", kDefaultPrompt}),
    [](const testing::TestParamInfo<PadRequest>& info) { return info.param.name; });

// Where the prompt for label lands on screen, and its size.
struct Placement
{
    int x = 0, y = 0, width = 0, height = 0;
};

Placement PlacementFor(const std::string& label)
{
    Agent agent;
    XSession x;
    agent.Write(Request("DISPLAYPINPAD", {LabelArgument(label)}));
    Placement placement;
    const auto prompt = x.WaitForWindow(kTitle, agent.Pid());
    EXPECT_NE(prompt, 0u);
    if (prompt == 0)
        return placement;
    x.Position(prompt, placement.x, placement.y);
    x.Geometry(prompt, placement.width, placement.height);
    x.Close(prompt);
    EXPECT_EQ(agent.ReadToEnd(), kHandshake + "O \n");
    EXPECT_EQ(agent.Wait(), 255);
    return placement;
}

// The window is placed once, for the template; a label of any length leaves
// it where it was (GTK 3 may widen it to the right to make room for the text,
// but the agent does not re-centre it).
TEST(PinPadPrompt, LongLabelKeepsThePlaceOfTheTemplate)
{
    const Placement shortLabel = PlacementFor("PIN");
    const Placement longLabel = PlacementFor(std::string(40, 'W'));
    EXPECT_GE(shortLabel.width, 284);
    EXPECT_GE(shortLabel.height, 80);
    EXPECT_EQ(longLabel.x, shortLabel.x);
    EXPECT_EQ(longLabel.y, shortLabel.y);
    EXPECT_EQ(longLabel.height, shortLabel.height);
}
} // namespace
