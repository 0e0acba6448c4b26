// SPDX-License-Identifier: Apache-2.0
#include "tests/support/agent.h"
#include "tests/support/protocol.h"
#include "tests/support/xsession.h"

#include <gtest/gtest.h>
#include <string>

namespace
{

// How the user gets rid of the wrong-PIN box.
struct Dismissal
{
    const char* name;
    const char* key; // nullptr: the window manager's close
};

// Each Dismissal row becomes one instance of the test below, and its name becomes the instance's
// suffix.
class PinErrorBox : public testing::TestWithParam<Dismissal>
{
};

TEST_P(PinErrorBox, AcknowledgesOnlyAfterTheBoxCloses)
{
    Agent agent;
    XSession x;
    ASSERT_EQ(agent.ReadLine(), kHandshake);
    agent.Write(Request("DISPLAYPINERROR", {LabelArgument("User PIN")}));

    // The box is looked up by its title and the agent's pid, so only this agent's window counts. A
    // result of 0 means no such window showed up, and the agent's stderr is printed to say why.
    const auto box = x.WaitForWindow("PIN Incorrect", agent.Pid());
    ASSERT_NE(box, 0u) << agent.Stderr();
    // The caller stays blocked while the box is up.
    EXPECT_EQ(agent.ReadToEnd(300), "");

    // A key has to be sent to the focused box. A null key goes through the window manager's close
    // instead, with no focus needed.
    if (GetParam().key != nullptr)
    {
        x.Focus(box);
        x.Key(box, GetParam().key);
    }
    else
    {
        x.Close(box);
    }
    // Return, space, Escape and the window manager's close all get the same "O \n". The
    // acknowledgement carries no choice, only that the box is gone.
    EXPECT_EQ(agent.ReadToEnd(), "O \n");
    EXPECT_EQ(agent.Wait(), 255);
}

INSTANTIATE_TEST_SUITE_P(Ways, PinErrorBox,
                         testing::Values(Dismissal{"Return", "Return"}, Dismissal{"Space", "space"},
                                         Dismissal{"Escape", "Escape"}, Dismissal{"WindowManagerClose", nullptr}),
                         [](const testing::TestParamInfo<Dismissal>& info) { return info.param.name; });

// Arguments that carry no label still get the box and the acknowledgement.
class PinErrorArguments : public testing::TestWithParam<std::pair<const char*, std::string>>
{
};

// The request is written and input closed before the handshake is read. The agent must still take
// the buffered line, even one with no final newline, and show the box.
TEST_P(PinErrorArguments, StillShowsTheBox)
{
    Agent agent;
    XSession x;
    agent.Write(GetParam().second);
    agent.CloseInput();
    ASSERT_EQ(agent.ReadLine(), kHandshake);
    const auto box = x.WaitForWindow("PIN Incorrect", agent.Pid());
    ASSERT_NE(box, 0u);
    x.Close(box);
    EXPECT_EQ(agent.ReadToEnd(), "O \n");
    EXPECT_EQ(agent.Wait(), 255);
}

// The cases are: no argument, a token that is not Base64, Base64 of a bare "S:" prefix, a label
// followed by extra tokens, and a Base64 token cut off by the closed input with no newline.
INSTANTIATE_TEST_SUITE_P(
    Requests, PinErrorArguments,
    testing::Values(std::make_pair("NoArgument", std::string("DISPLAYPINERROR\n")),
                    std::make_pair("Junk", std::string("DISPLAYPINERROR ***junk***\n")),
                    std::make_pair("PrefixAlone", Request("DISPLAYPINERROR", {EncodeBase64("S:")})),
                    std::make_pair("ExtraTokens", Request("DISPLAYPINERROR", {LabelArgument("PIN"), "x", "y"})),
                    std::make_pair("NoFinalNewline", std::string("DISPLAYPINERROR UzpQSU4="))),
    [](const testing::TestParamInfo<PinErrorArguments::ParamType>& info) { return info.param.first; });
} // namespace
