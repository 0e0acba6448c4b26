// SPDX-License-Identifier: Apache-2.0
#include "tests/support/agent.h"
#include "tests/support/protocol.h"
#include "tests/support/window_test.h"
#include "tests/support/xsession.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace
{
const std::string kUserPinTitle = "Please enter your User PIN";

// One user action on the focused dialog: text to type or a key sequence.
struct Action
{
    enum Kind
    {
        Type,
        Key,
        WindowManagerClose,
    } kind;
    std::string what;
};

struct Session
{
    const char* name;
    std::vector<std::pair<std::string, std::string>> env;
    std::vector<Action> actions;
    std::string reply; // exactly what follows the handshake
    std::string pin;   // bytes that must never reach stderr; empty: none typed
};

void PrintTo(const Session& s, std::ostream* os)
{
    *os << s.name;
}

// The agent asked for a PIN with the default label, one user at the keyboard.
class PinEntry : public testing::TestWithParam<Session>
{
};

TEST_P(PinEntry, RepliesExactlyOnceTheDialogCloses)
{
    AgentOptions options;
    options.env = GetParam().env;
    Agent agent(options);
    XSession x;
    ASSERT_EQ(agent.ReadLine(), kHandshake);
    agent.Write(Request("GETPINVALUE", {LabelArgument("User PIN")}));

    const auto dialog = x.WaitForWindow(kUserPinTitle, agent.Pid());
    ASSERT_NE(dialog, 0u) << agent.Stderr();
    x.Focus(dialog);
    for (const Action& action : GetParam().actions)
    {
        if (action.kind == Action::Type)
            x.Type(dialog, action.what);
        else if (action.kind == Action::Key)
            x.Key(dialog, action.what);
        else
            x.Close(dialog);
    }
    EXPECT_EQ(agent.ReadToEnd(), GetParam().reply);
    EXPECT_EQ(agent.Wait(), 255);
    if (!GetParam().pin.empty())
    {
        EXPECT_EQ(agent.Stderr().find(GetParam().pin), std::string::npos) << "the PIN reached stderr";
    }
}

std::string Repeat(const std::string& part, int times)
{
    std::string whole;
    for (int i = 0; i < times; ++i)
        whole += part;
    return whole;
}

// 131 characters typed, of which the field keeps the first 128.
const std::string kTyped131 = Repeat("0123456789", 13) + "X";
const std::string kKept128 = kTyped131.substr(0, 128);

INSTANTIATE_TEST_SUITE_P(
    Users, PinEntry,
    testing::Values(
        Session{"FourDigitsAndReturn", {}, {{Action::Type, "1234"}, {Action::Key, "Return"}}, "O MTIzNA==\n", "1234"},
        Session{"LongerPinAndReturn",
                {},
                {{Action::Type, "84736251"}, {Action::Key, "Return"}},
                "O " + EncodeBase64("84736251") + "\n",
                "84736251"},
        // Tab from the field reaches OK once it is enabled.
        Session{"OkButtonWithSpace",
                {},
                {{Action::Type, "4321"}, {Action::Key, "Tab"}, {Action::Key, "space"}},
                "O NDMyMQ==\n",
                "4321"},
        // The value leaves as UTF-8 whatever the agent's own locale.
        Session{"NonAsciiUnderCLocale",
                {{"LANG", "C"}, {"LC_ALL", "C"}},
                {{Action::Type, "é€12"}, {Action::Key, "Return"}},
                "O w6nigqwxMg==\n",
                "é€12"},
        Session{"NonAsciiUnderUtf8Locale",
                {{"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"}},
                {{Action::Type, "é€12"}, {Action::Key, "Return"}},
                "O w6nigqwxMg==\n",
                "é€12"},
        Session{"TypingPastTheLimitKeeps128",
                {},
                {{Action::Type, kTyped131}, {Action::Key, "Return"}},
                "O " + EncodeBase64(kKept128) + "\n",
                kKept128},
        // Refusals: whatever was typed, the caller learns only "E 1".
        Session{"Escape", {}, {{Action::Type, "98765"}, {Action::Key, "Escape"}}, "E 1\n", "98765"},
        Session{"WindowManagerClose", {}, {{Action::Type, "98765"}, {Action::WindowManagerClose, ""}}, "E 1\n", "98765"},
        // With OK disabled, Tab from the field lands on Cancel.
        Session{"CancelButton", {}, {{Action::Type, "98"}, {Action::Key, "Tab"}, {Action::Key, "space"}}, "E 1\n", ""},
        Session{"EmptyAndEscape", {}, {{Action::Key, "Escape"}}, "E 1\n", ""}),
    [](const testing::TestParamInfo<Session>& info) { return info.param.name; });

// Return while OK is unavailable must leave the dialog up and the caller
// waiting; the PIN typed afterwards is the one that comes back.
struct ShortPin
{
    const char* name;
    std::vector<std::string> keysBeforeReturn; // after typing "1234"... or less
    std::string typed;
    std::string completion; // typed after the refused Return
    std::string reply;
};

class PinTooShort : public AgentWindowTest, public testing::WithParamInterface<ShortPin>
{
};

TEST_P(PinTooShort, ReturnDoesNothingUntilFourCharacters)
{
    Show(Request("GETPINVALUE", {LabelArgument("User PIN")}), kUserPinTitle);
    ASSERT_EQ(agent.ReadLine(), kHandshake);
    x.Focus(window);
    x.Type(window, GetParam().typed);
    for (const std::string& key : GetParam().keysBeforeReturn)
        x.Key(window, key);
    x.Key(window, "Return");

    EXPECT_EQ(agent.ReadToEnd(500), "");
    EXPECT_TRUE(x.IsShown(window));
    EXPECT_EQ(x.Titles(agent.Pid()), std::vector<std::string>{kUserPinTitle});

    x.Type(window, GetParam().completion);
    x.Key(window, "Return");
    EXPECT_EQ(agent.ReadToEnd(), GetParam().reply);
    EXPECT_EQ(agent.Wait(), 255);
}

INSTANTIATE_TEST_SUITE_P(Edits, PinTooShort,
                         testing::Values(ShortPin{"ThreeCharacters", {}, "123", "4", "O MTIzNA==\n"},
                                         ShortPin{"EmptyField", {}, "", "1234", "O MTIzNA==\n"},
                                         // From 4 back to 3 takes OK away again.
                                         ShortPin{"BackspaceFromFour", {"BackSpace"}, "1234", "5", "O MTIzNQ==\n"}),
                         [](const testing::TestParamInfo<ShortPin>& info) { return info.param.name; });

// What the request line carries decides the label in the title; nothing in it
// keeps the user from answering.
struct LabelRequest
{
    const char* name;
    std::string request;
    bool closeInput; // the caller closes its end right after the request
    std::string title;
    std::vector<std::pair<std::string, std::string>> env = {};
};

void PrintTo(const LabelRequest& r, std::ostream* os)
{
    *os << r.name;
}

class PinLabel : public testing::TestWithParam<LabelRequest>
{
};

TEST_P(PinLabel, ShowsInTheTitle)
{
    AgentOptions options;
    options.env = GetParam().env;
    options.unsetEnv = {"LC_ALL"};
    Agent agent(options);
    XSession x;
    agent.Write(GetParam().request);
    if (GetParam().closeInput)
        agent.CloseInput();
    ASSERT_EQ(agent.ReadLine(), kHandshake);
    const auto dialog = x.WaitForWindow(GetParam().title, agent.Pid());
    ASSERT_NE(dialog, 0u) << "shown instead: " << ::testing::PrintToString(x.Titles(agent.Pid()));
    x.Focus(dialog);
    x.Type(dialog, "1234");
    x.Key(dialog, "Return");
    EXPECT_EQ(agent.ReadToEnd(), "O MTIzNA==\n");
    EXPECT_EQ(agent.Wait(), 255);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, PinLabel,
    testing::Values(
        LabelRequest{"LabelFromArgument", Request("GETPINVALUE", {LabelArgument("Signature PIN")}), false,
                     "Please enter your Signature PIN"},
        LabelRequest{"PercentInLabel", Request("GETPINVALUE", {LabelArgument("PIN %s %d%%")}), false,
                     "Please enter your PIN %s %d%%"},
        LabelRequest{"NonAsciiLabel", Request("GETPINVALUE", {LabelArgument("Clé €")}), false,
                     "Please enter your Clé €", {{"LANG", "C.UTF-8"}}},
        LabelRequest{"NoArgument", "GETPINVALUE\n", false, kUserPinTitle},
        LabelRequest{"PrefixAlone", Request("GETPINVALUE", {EncodeBase64("S:")}), false, kUserPinTitle},
        LabelRequest{"LowerCasePrefix", Request("GETPINVALUE", {EncodeBase64("s:ab")}), false, kUserPinTitle},
        LabelRequest{"NotBase64", "GETPINVALUE ***junk***\n", false, kUserPinTitle},
        LabelRequest{"ExtraTokensIgnored", Request("GETPINVALUE", {LabelArgument("Admin PIN"), "x", "UzpPdGhlcg=="}),
                     false, "Please enter your Admin PIN"},
        LabelRequest{"NoFinalNewlineAtEndOfInput", "GETPINVALUE " + LabelArgument("User PIN"), true, kUserPinTitle},
        LabelRequest{"FrenchCatalog", Request("GETPINVALUE", {LabelArgument("User PIN")}), false,
                     "Veuillez saisir votre User PIN", {{"LANG", "fr_FR.UTF-8"}}}),
    [](const testing::TestParamInfo<LabelRequest>& info) { return info.param.name; });
} // namespace
