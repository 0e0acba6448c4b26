// SPDX-License-Identifier: Apache-2.0
// The PIN field under real keyboard layouts: keys pressed by keycode, so that
// the layout decides what they type, on an X server of the test's own (a
// layout and Num Lock hold for the whole server).
#include "tests/support/accessibility.h"
#include "tests/support/agent.h"
#include "tests/support/ask.h"
#include "tests/support/reference_base64.h"
#include "tests/support/xserver.h"
#include "tests/support/xsession.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
// The dialog's title, which both the accessibility lookups and the tree search use to find the
// agent's PIN window.
const std::string kPinTitle = "Please enter your User PIN";
// Every row expects the field's description to start with this note, whatever the length of its
// PIN, with the row's warning added after a space.
const std::string kMinimum = "The PIN needs at least 4 characters.";
const std::string kOtherDigits = "This keyboard types digits other than 0-9.";
const std::string kShiftDigits = "The number keys type symbols here: Shift types the digits.";

// Keycodes of a pc105 keyboard under XKB's evdev rules.
constexpr unsigned kRow1 = 10, kRow2 = 11, kRow3 = 12, kRow4 = 13;
// On the French layout these four keys type "azer", which is what the FrenchLetters row expects.
constexpr unsigned kKeyE = 26, kKeyQ = 24, kKeyW = 25, kKeyR = 27; // AD01..AD04
constexpr unsigned kApostrophe = 48, kShift = 50, kRightAlt = 108, kReturn = 36;
constexpr unsigned kPad1 = 87, kPad2 = 88, kPad3 = 89, kPad4 = 83, kPad5 = 84, kPad7 = 79, kPadEnter = 104;
constexpr unsigned kNumLock = 77;
// Not a key: the keys after it are pressed with Shift held.
constexpr unsigned kWithShift = 0;

// One row of the table: a layout, a Num Lock state, the keys to press, and what the reply and the
// field's description must then show.
struct Typing
{
    const char* name;
    std::vector<std::string> layout; // setxkbmap's arguments
    bool numLock;
    // The loop types every key but the last, which is held back until the field has been checked.
    std::vector<unsigned> keys; // ending with the key that confirms
    std::string pin;            // the bytes the reply carries
    std::string warning;        // the field's warning; empty: none
};

void PrintTo(const Typing& t, std::ostream* os)
{
    *os << t.name;
}

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx). For example, the DeadAcute
// PIN is five bytes, a two-byte sequence followed by "123", so it counts as 4.
size_t Characters(const std::string& utf8)
{
    return static_cast<size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// Runs setxkbmap on the given display with the row's arguments, found through PATH. It returns
// true only when the child exits with 0, so a failed fork, a failed exec (exit 127) or a refused
// layout all give false.
bool SetLayout(const std::string& display, const std::vector<std::string>& layout)
{
    const pid_t child = fork();
    if (child == 0)
    {
        std::vector<const char*> argv{"setxkbmap", "-display", display.c_str()};
        for (const std::string& a : layout)
            argv.push_back(a.c_str());
        argv.push_back(nullptr);
        execvp(argv[0], const_cast<char* const*>(argv.data()));
        _exit(127);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class KeyboardLayouts : public testing::TestWithParam<Typing>
{
};

TEST_P(KeyboardLayouts, ReplyCarriesWhatWasTypedAndTheFieldWarnsBeforeOk)
{
    const Typing& t = GetParam();
    XServer server;
    ASSERT_FALSE(server.Name().empty()) << "no private X server";
    ASSERT_TRUE(SetLayout(server.Name(), t.layout));
    XSession x(server.Name().c_str());
    // Num Lock belongs to the whole server, so the test turns it to the row's state by pressing
    // its key, then checks that it took.
    if (x.NumLockOn() != t.numLock)
        x.Keycodes({kNumLock});
    ASSERT_EQ(x.NumLockOn(), t.numLock);

    AccessibilityBus bus;
    ASSERT_FALSE(bus.Address().empty()) << "no accessibility bus";
    AgentOptions options;
    options.env = bus.Environment();
    options.env.emplace_back("DISPLAY", server.Name());
    options.unsetEnv = bus.UnsetEnvironment();
    Agent agent(options);
    const auto dialog = AskForUserPin(agent, x);
    ASSERT_NE(dialog, 0u) << agent.Stderr();
    x.Focus(dialog);

    // Shift is pressed once and stays down for every later key. It is released before the
    // confirming key, which is always pressed without Shift.
    bool shift = false;
    for (size_t i = 0; i + 1 < t.keys.size(); ++i)
    {
        if (t.keys[i] == kWithShift)
        {
            x.Keycode(kShift, shift = true);
            continue;
        }
        x.Keycodes({t.keys[i]});
    }
    if (shift)
        x.Keycode(kShift, false);

    // The field holds every character once the agent has handled every key;
    // the warning is set with the text, so it is current from then on.
    const int expected = static_cast<int>(Characters(t.pin));
    // Starting at -1 makes the loop ask at least once. The test polls up to 50 times because the
    // agent may not have handled every key yet.
    int held = -1;
    for (int tries = 0; tries < 50 && held != expected; ++tries)
        held = bus.EditPasswordField(agent.Pid(), kPinTitle, "copy");
    ASSERT_EQ(held, expected) << "the field does not hold what was typed";
    const auto tree = bus.Tree(agent.Pid(), kPinTitle);
    // The field itself is the tree's node with the "password text" role.
    const auto field = std::find_if(tree.begin(), tree.end(), [](const auto& n) { return n.role == "password text"; });
    ASSERT_NE(field, tree.end());
    EXPECT_TRUE(field->focused) << "a key moved the focus out of the field";
    EXPECT_EQ(field->description, t.warning.empty() ? kMinimum : kMinimum + " " + t.warning);

    // Confirming only now keeps the dialog open while the description and the focus are read.
    x.Keycodes({t.keys.back()});
    // The agent replies "O " followed by the Base64 of the exact bytes typed, then exits with 255.
    EXPECT_EQ(agent.ReadToEnd(), "O " + EncodeBase64(t.pin) + "\n");
    EXPECT_EQ(agent.Wait(), 255);
}

INSTANTIATE_TEST_SUITE_P(
    Typed, KeyboardLayouts,
    testing::Values(
        Typing{"PersianNumberRow", {"ir"}, true, {kRow1, kRow2, kRow3, kRow4, kReturn},
               "\xDB\xB1\xDB\xB2\xDB\xB3\xDB\xB4", kOtherDigits},
        Typing{"ArabicDigitsKeypad", {"ara", "-variant", "digits"}, true, {kPad1, kPad2, kPad3, kPad4, kPadEnter},
               "\xD9\xA1\xD9\xA2\xD9\xA3\xD9\xA4", kOtherDigits},
        Typing{"ArabicDigitsKeypadNumLockOff", {"ara", "-variant", "digits"}, false,
               {kPad1, kPad2, kPad3, kPad4, kReturn}, "\xD9\xA1\xD9\xA2\xD9\xA3\xD9\xA4", kOtherDigits},
        Typing{"FrenchNumberRow", {"fr"}, true, {kRow1, kRow2, kRow3, kRow4, kReturn}, "&\xC3\xA9\"'", kShiftDigits},
        Typing{"FrenchNumberRowWithShift", {"fr"}, true, {kWithShift, kRow1, kRow2, kRow3, kRow4, kReturn}, "1234",
               ""},
        Typing{"FrenchLetters", {"fr"}, true, {kKeyQ, kKeyW, kKeyE, kKeyR, kReturn}, "azer", ""},
        Typing{"NumLockOffKeypadThenKeypadEnter", {"us"}, false, {kPad1, kPad2, kPad3, kPad4, kPadEnter}, "1234", ""},
        Typing{"NumLockOffKeypadHomeAndBegin", {"us"}, false, {kRow1, kRow2, kRow3, kRow4, kPad7, kPad5, kReturn},
               "123475", ""},
        Typing{"DeadAcute", {"us", "-variant", "intl"}, true, {kApostrophe, kKeyE, kRow1, kRow2, kRow3, kReturn},
               "\xC3\xA9"
               "123",
               ""},
        Typing{"ComposeOneTwo", {"us", "-option", "compose:ralt"}, true,
               {kRightAlt, kRow1, kRow2, kRow1, kRow2, kRow3, kRow4, kReturn},
               "\xC2\xBD"
               "1234",
               ""}),
    [](const testing::TestParamInfo<Typing>& info) { return std::string(info.param.name); });
} // namespace
