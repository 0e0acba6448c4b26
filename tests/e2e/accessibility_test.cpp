// SPDX-License-Identifier: Apache-2.0
// What the agent's windows show and give away over the accessibility bus,
// and what a screen reader (Orca) says about them.
#include "tests/support/accessibility.h"
#include "tests/support/agent.h"
#include "tests/support/clipboard.h"
#include "tests/support/protocol.h"
#include "tests/support/screenreader.h"
#include "tests/support/skip.h"
#include "tests/support/xsession.h"

#include <algorithm>
#include <cctype>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
const std::string kPinTitle = "Please enter your User PIN";
const std::string kRoleTitle = "Select PIN";
const std::string kPadTitle = "PIN Pad Authentication";
const std::string kPadPrompt = "Enter the User PIN on the PIN Pad reader.";
const std::string kMinimum = "The PIN needs at least 4 characters.";
// Digits only, so that anything spoken while it is typed can be searched
// for each of its characters.
const std::string kPin = "7394";

AgentOptions OnBus(const AccessibilityBus& bus)
{
    AgentOptions options;
    options.env = bus.Environment();
    options.unsetEnv = bus.UnsetEnvironment();
    return options;
}

std::string Joined(const std::vector<std::string>& said)
{
    std::string all;
    for (const std::string& s : said)
        all += "[" + s + "] ";
    return all;
}

// A test with its own accessibility bus and the agent on it.
class OnAccessibilityBus : public testing::Test
{
protected:
    void SetUp() override { ASSERT_FALSE(m_bus.Address().empty()) << "no accessibility bus"; }

    // Starts the agent on the bus with one request, waits for its window and
    // gives it the keyboard focus.
    XSession::WindowId Open(const std::string& request, const std::string& title)
    {
        m_agent = std::make_unique<Agent>(OnBus(m_bus));
        m_agent->Write(request);
        EXPECT_EQ(m_agent->ReadLine(), kHandshake);
        const auto window = m_x.WaitForWindow(title, m_agent->Pid());
        if (window != 0)
            m_x.Focus(window);
        return window;
    }

    AccessibilityBus m_bus;
    XSession m_x;
    std::unique_ptr<Agent> m_agent;
};

// ---------------------------------------------------------------------------
// The password field's accessible copy and cut, called by another program on
// the user's bus: the PIN reaches no selection, and a cut leaves the field
// (and so the reply) as it was.
class PinFieldEdit : public OnAccessibilityBus, public testing::WithParamInterface<const char*>
{
};

TEST_P(PinFieldEdit, GivesNothingAndKeepsTheField)
{
    const auto dialog = Open(Request("GETPINVALUE", {LabelArgument("User PIN")}), kPinTitle);
    ASSERT_NE(dialog, 0u) << m_agent->Stderr();
    m_x.Type(dialog, kPin);

    // The call is made on the whole field, which reports holding the PIN.
    ASSERT_EQ(m_bus.EditPasswordField(m_agent->Pid(), kPinTitle, GetParam()), static_cast<int>(kPin.size()));
    EXPECT_EQ(ReadSelection("CLIPBOARD").find(kPin), std::string::npos) << "the PIN is on the clipboard";
    EXPECT_EQ(ReadSelection("PRIMARY").find(kPin), std::string::npos) << "the PIN is the primary selection";

    m_x.Key(dialog, "Return");
    EXPECT_EQ(m_agent->ReadToEnd(), "O " + EncodeBase64(kPin) + "\n");
    EXPECT_EQ(m_agent->Wait(), 255);
}

INSTANTIATE_TEST_SUITE_P(Calls, PinFieldEdit, testing::Values("copy", "cut"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// Selecting the whole field makes it the primary selection, as every GTK
// entry does; what it offers there is the mask, never a character of the PIN.
TEST(PinFieldSelection, PrimaryGetsTheMaskOnly)
{
    Agent agent;
    XSession x;
    agent.Write(Request("GETPINVALUE", {LabelArgument("User PIN")}));
    ASSERT_EQ(agent.ReadLine(), kHandshake);
    const auto dialog = x.WaitForWindow(kPinTitle, agent.Pid());
    ASSERT_NE(dialog, 0u) << agent.Stderr();
    x.Focus(dialog);
    x.Type(dialog, kPin);
    x.Key(dialog, "ctrl+a");

    // The key travels through the X server before GTK claims the
    // selection: ask again until it has, for a few seconds at most.
    std::string primary = ReadSelection("PRIMARY");
    for (int tries = 0; primary.empty() && tries < 30; ++tries)
    {
        usleep(100 * 1000);
        primary = ReadSelection("PRIMARY");
    }
    EXPECT_FALSE(primary.empty()) << "the field did not become the primary selection";
    EXPECT_EQ(primary.find_first_of(kPin), std::string::npos) << primary;
    x.Key(dialog, "Escape");
    EXPECT_EQ(agent.ReadToEnd(), "E 1\n");
}

// A clipboard manager on the display keeps whatever a program leaves on the
// clipboard when its window goes; it must never get the PIN, whatever was
// asked of the field before OK.
TEST_F(OnAccessibilityBus, ClipboardManagerNeverGetsThePin)
{
    ClipboardManager manager;
    ASSERT_TRUE(manager.Running()) << "the stand-in could not take CLIPBOARD_MANAGER";
    const auto dialog = Open(Request("GETPINVALUE", {LabelArgument("User PIN")}), kPinTitle);
    ASSERT_NE(dialog, 0u) << m_agent->Stderr();
    m_x.Type(dialog, kPin);
    ASSERT_EQ(m_bus.EditPasswordField(m_agent->Pid(), kPinTitle, "copy"), static_cast<int>(kPin.size()));

    m_x.Key(dialog, "Return");
    EXPECT_EQ(m_agent->ReadToEnd(), "O " + EncodeBase64(kPin) + "\n");
    EXPECT_EQ(m_agent->Wait(), 255);
    EXPECT_EQ(manager.Saved().find(kPin), std::string::npos) << "the clipboard manager kept the PIN";
    EXPECT_EQ(manager.SaveRequests(), 0) << "the agent left something on the clipboard";
}

// ---------------------------------------------------------------------------
// Roles and names as a screen reader reads them from the bus.
TEST_F(OnAccessibilityBus, PinEntryIsADialogWithANamedDescribedField)
{
    const auto dialog = Open(Request("GETPINVALUE", {LabelArgument("User PIN")}), kPinTitle);
    ASSERT_NE(dialog, 0u) << m_agent->Stderr();
    const auto tree = m_bus.Tree(m_agent->Pid(), kPinTitle);
    ASSERT_FALSE(tree.empty());
    EXPECT_EQ(tree.front().role, "dialog");
    const auto field = std::find_if(tree.begin(), tree.end(), [](const auto& n) { return n.role == "password text"; });
    ASSERT_NE(field, tree.end());
    EXPECT_EQ(field->name, "User PIN");
    EXPECT_EQ(field->description, kMinimum);
    EXPECT_TRUE(field->focused);
    m_x.Key(dialog, "Escape");
    EXPECT_EQ(m_agent->ReadToEnd(), "E 1\n");
}

TEST_F(OnAccessibilityBus, RoleSelectionIsADialog)
{
    const auto dialog = Open(Request("GETPINROLE", {LabelArgument("User PIN"), LabelArgument("Admin PIN")}), kRoleTitle);
    ASSERT_NE(dialog, 0u) << m_agent->Stderr();
    const auto tree = m_bus.Tree(m_agent->Pid(), kRoleTitle);
    ASSERT_FALSE(tree.empty());
    EXPECT_EQ(tree.front().role, "dialog");
    m_x.Key(dialog, "Escape");
    EXPECT_EQ(m_agent->ReadToEnd(), "E 1\n");
}

// The prompt is an alert, and what holds the focus in it is named after the
// prompt: nothing focusable in it goes without a name.
TEST_F(OnAccessibilityBus, PinPadPromptIsAnAlertWithANamedFocusHolder)
{
    const auto prompt = Open(Request("DISPLAYPINPAD", {LabelArgument("User PIN")}), kPadTitle);
    ASSERT_NE(prompt, 0u) << m_agent->Stderr();
    const auto tree = m_bus.Tree(m_agent->Pid(), kPadTitle);
    ASSERT_FALSE(tree.empty());
    EXPECT_EQ(tree.front().role, "alert");
    const auto focused = std::find_if(tree.begin(), tree.end(), [](const auto& n) { return n.focused; });
    ASSERT_NE(focused, tree.end());
    EXPECT_EQ(focused->name, kPadPrompt);
    EXPECT_NE(focused->role, "panel");
    for (auto node = tree.begin() + 1; node != tree.end(); ++node)
        EXPECT_FALSE(node->focusable && node->name.empty()) << node->role << " at depth " << node->depth;
    m_x.Close(prompt);
    EXPECT_EQ(m_agent->Wait(), 255);
}

// ---------------------------------------------------------------------------
// What Orca says. Each test starts its own Orca on its own bus; where Orca
// cannot start at all, the test is skipped and says why (fails where the
// set-up promised Orca).
class Spoken : public OnAccessibilityBus
{
protected:
    void SetUp() override
    {
        OnAccessibilityBus::SetUp();
        if (HasFatalFailure())
            return;
        m_reader = std::make_unique<ScreenReader>(m_bus);
        if (!m_reader->Failure().empty())
            SKIP_WITHOUT_TOOL("Orca cannot start here, so nothing is heard: " << m_reader->Failure());
    }

    // Opens the window as Open does, with two differences that keep Orca's
    // first announcement from depending on timing. Nothing holds the focus
    // while the window maps (Xvfb without a window manager gives a new window
    // under the pointer the focus at once, before Orca knows the program),
    // and the window is given the focus only once it is on the bus. Returns
    // once Orca has said `heard` (or the failure is recorded).
    XSession::WindowId OpenAndHear(const std::string& request, const std::string& title, const std::string& heard)
    {
        const size_t before = m_reader->Utterances().size();
        m_x.Unfocus();
        m_agent = std::make_unique<Agent>(OnBus(m_bus));
        m_agent->Write(request);
        EXPECT_EQ(m_agent->ReadLine(), kHandshake);
        const auto window = m_x.WaitForWindow(title, m_agent->Pid());
        if (window == 0)
            return 0;
        EXPECT_FALSE(m_bus.Tree(m_agent->Pid(), title).empty());
        m_x.Focus(window);
        if (!m_reader->WaitFor(heard, before, 5000))
        {
            // Orca 43 has been seen, rarely and under load, to miss a focus
            // that came while it was still taking in a new program. Switching
            // away and back, as a user would, is heard as the first focus is.
            std::cerr << "note: Orca said nothing at the first focus; switching away and back\n";
            m_x.Unfocus();
            m_x.Focus(window);
        }
        EXPECT_TRUE(m_reader->WaitFor(heard, before)) << Joined(m_reader->Since(before));
        return window;
    }

    std::unique_ptr<ScreenReader> m_reader;
};

bool SaysAnyOf(const std::string& said, const std::string& characters)
{
    return said.find_first_of(characters) != std::string::npos;
}

TEST_F(Spoken, PinEntryReadsItsLabelAndNeverThePin)
{
    const size_t before = m_reader->Utterances().size();
    const auto dialog = OpenAndHear(Request("GETPINVALUE", {LabelArgument("User PIN")}), kPinTitle, "password text");
    ASSERT_NE(dialog, 0u) << m_agent->Stderr();
    EXPECT_TRUE(m_reader->WaitFor("User PIN", before)) << Joined(m_reader->Since(before));
    EXPECT_TRUE(m_reader->WaitFor(kMinimum, before)) << Joined(m_reader->Since(before));
    m_reader->WaitUntilQuiet();

    const size_t typing = m_reader->Utterances().size();
    m_x.Type(dialog, kPin);
    m_reader->WaitUntilQuiet();
    m_x.Key(dialog, "Return");
    EXPECT_EQ(m_agent->ReadToEnd(), "O " + EncodeBase64(kPin) + "\n");
    m_reader->WaitUntilQuiet();
    const auto said = m_reader->Since(typing);
    // Something was said for each character typed: the echo is there, masked.
    EXPECT_GE(said.size(), kPin.size()) << Joined(said);
    for (const std::string& s : said)
        EXPECT_FALSE(SaysAnyOf(s, kPin)) << "said while typing the PIN: " << Joined(said);
}

TEST_F(Spoken, RoleSelectionSaysEachNewChoice)
{
    const auto dialog = OpenAndHear(Request("GETPINROLE", {LabelArgument("User PIN"), LabelArgument("Admin PIN"),
                                                            LabelArgument("Signature PIN")}),
                                    kRoleTitle, "Select PIN");
    ASSERT_NE(dialog, 0u) << m_agent->Stderr();
    m_reader->WaitUntilQuiet();

    struct Step
    {
        const char* key;
        const char* chosen;
    };
    for (const Step& step : {Step{"Down", "Admin PIN"}, Step{"Down", "Signature PIN"}, Step{"Up", "Admin PIN"}})
    {
        const size_t before = m_reader->Utterances().size();
        m_x.Key(dialog, step.key);
        EXPECT_TRUE(m_reader->WaitFor(step.chosen, before, 5000))
            << step.key << ": " << Joined(m_reader->Since(before));
        m_reader->WaitUntilQuiet();
    }
    m_x.Key(dialog, "Tab");
    m_x.Key(dialog, "Tab");
    m_x.Key(dialog, "space");
    EXPECT_EQ(m_agent->ReadToEnd(), "O " + EncodeBase64("Admin PIN") + "\n");
}

TEST_F(Spoken, PinPadPromptSaysThePromptAndNoBarePanel)
{
    const auto prompt = OpenAndHear(Request("DISPLAYPINPAD", {LabelArgument("User PIN")}), kPadTitle, kPadPrompt);
    ASSERT_NE(prompt, 0u) << m_agent->Stderr();
    m_reader->WaitUntilQuiet();
    const auto said = m_reader->Utterances();
    for (const std::string& s : said)
    {
        std::string lower = s;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        EXPECT_EQ(lower.find("panel"), std::string::npos) << Joined(said);
    }
    m_x.Close(prompt);
    EXPECT_EQ(m_agent->Wait(), 255);
}
} // namespace
