// SPDX-License-Identifier: Apache-2.0
#include "tests/support/agent.h"
#include "tests/support/protocol.h"
#include "tests/support/window_test.h"
#include "tests/support/xsession.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

std::string ValueReply(const std::string& bytes)
{
    return "O " + EncodeBase64(bytes) + "\n";
}

// The offer of the tests below: a label, a token that is no label argument,
// another label.
std::vector<std::string> UserJunkAdmin()
{
    return {LabelArgument("User PIN"), "junk", LabelArgument("Admin PIN")};
}

// Keyboard paths through the dialog. The list has the focus when it appears;
// Up and Down move the selection without opening the list; Tab goes to the
// list's arrow, a second Tab to OK, a third to Cancel; Shift+Tab from the
// list wraps to Cancel, then OK; space or Return presses the focused button;
// Alt+O and Alt+C press OK and Cancel while their labels are untranslated.
struct KeyPath
{
    const char* name;
    std::vector<const char*> keys;
    std::string reply;
};

// The dialog up for User PIN, a junk token and Admin PIN, the handshake read.
class RoleDialogShown : public AgentWindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(agent.ReadLine(), kHandshake);
        Show(Request("GETPINROLE", UserJunkAdmin()), "Select PIN");
    }
};

class RoleChoice : public RoleDialogShown, public testing::WithParamInterface<KeyPath>
{
};

TEST_P(RoleChoice, AnswersOnlyOnceTheDialogCloses)
{
    // The caller stays blocked while the user chooses.
    EXPECT_EQ(agent.ReadToEnd(300), "");

    x.Focus(window);
    for (const char* key : GetParam().keys)
        x.Key(window, key);
    EXPECT_EQ(agent.ReadToEnd(), GetParam().reply);
    EXPECT_EQ(agent.Wait(), 255);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, RoleChoice,
    testing::Values(
        // The Base64 of the eight bytes "User PIN", spelt out once.
        KeyPath{"FirstPreselected", {"Tab", "Tab", "space"}, "O VXNlciBQSU4=\n"},
        KeyPath{"DownChoosesSecond", {"Down", "Tab", "Tab", "space"}, ValueReply("Admin PIN")},
        KeyPath{"ReturnOnOk", {"Down", "Tab", "Tab", "Return"}, ValueReply("Admin PIN")},
        // Only two entries: the junk token is not one of them.
        KeyPath{"DownStopsAtLastEntry", {"Down", "Down", "Down", "Tab", "Tab", "space"}, ValueReply("Admin PIN")},
        KeyPath{"UpBackToFirst", {"Down", "Up", "Tab", "Tab", "space"}, ValueReply("User PIN")},
        KeyPath{"ShiftTabToOk", {"shift+Tab", "shift+Tab", "space"}, ValueReply("User PIN")},
        KeyPath{"AltO", {"Down", "alt+o"}, ValueReply("Admin PIN")},
        KeyPath{"CancelButton", {"Down", "Tab", "Tab", "Tab", "space"}, "E 1\n"},
        KeyPath{"AltC", {"alt+c"}, "E 1\n"},
        KeyPath{"Escape", {"Down", "Escape"}, "E 1\n"}),
    [](const testing::TestParamInfo<KeyPath>& info) { return info.param.name; });

TEST_F(RoleDialogShown, WindowManagerCloseRefuses)
{
    x.Close(window);
    EXPECT_EQ(agent.ReadToEnd(), kRefused);
    EXPECT_EQ(agent.Wait(), 255);
}

// Whole requests, answered by confirming whatever is selected first.
struct RoleRequest
{
    const char* name;
    std::string line;
    const char* lang; // nullptr: LANG unset
    const char* title;
    std::vector<const char*> keys;
    std::string reply;
};

class RoleRequests : public testing::TestWithParam<RoleRequest>
{
};

TEST_P(RoleRequests, ReplyByteForByte)
{
    AgentOptions options;
    options.unsetEnv = {"LC_ALL"};
    if (GetParam().lang != nullptr)
        options.env = {{"LANG", GetParam().lang}};
    else
        options.unsetEnv.push_back("LANG");
    Agent agent(options);
    XSession x;
    agent.Write(GetParam().line);
    const auto dialog = x.WaitForWindow(GetParam().title, agent.Pid());
    ASSERT_NE(dialog, 0u) << agent.Stderr();
    x.Focus(dialog);
    for (const char* key : GetParam().keys)
        x.Key(dialog, key);
    EXPECT_EQ(agent.ReadToEnd(), kHandshake + GetParam().reply);
    EXPECT_EQ(agent.Wait(), 255);
}

const std::string kUtf8Label = "Clé € 🔑";
// The longest label a request line can carry: the rest of the 1023 bytes
// after the command word and its blank hold 1012 Base64 characters, which
// decode to "S:" and 757 bytes. Its reply just fits the line buffer.
const std::string kLongestLabel(757, 'W');

INSTANTIATE_TEST_SUITE_P(
    Requests, RoleRequests,
    testing::Values(
        // An empty list: the list takes no second focus stop, so one Tab
        // reaches OK; nothing is selected and OK answers with no bytes.
        RoleRequest{"NoArguments", "GETPINROLE\n", "C", "Select PIN", {"Tab", "space"}, "O \n"},
        RoleRequest{"OnlyNonLabels", Request("GETPINROLE", {"junk", EncodeBase64("S:"), EncodeBase64("s:PIN")}), "C",
                    "Select PIN", {"alt+o"}, "O \n"},
        RoleRequest{"NoArgumentsCancelled", "GETPINROLE\n", "C", "Select PIN", {"Escape"}, "E 1\n"},
        RoleRequest{"RunsOfBlanks",
                    "GETPINROLE   " + LabelArgument("User PIN") + "    junk  " + LabelArgument("Admin PIN") + "   \n",
                    "C", "Select PIN", {"Down", "Tab", "Tab", "space"}, ValueReply("Admin PIN")},
        RoleRequest{"DuplicatesBothAnswerTheSame",
                    Request("GETPINROLE", {LabelArgument("PIN"), LabelArgument("PIN")}), "C", "Select PIN",
                    {"Down", "Tab", "Tab", "space"}, ValueReply("PIN")},
        RoleRequest{"Utf8UnderCUtf8", Request("GETPINROLE", {LabelArgument(kUtf8Label)}), "C.UTF-8", "Select PIN",
                    {"Tab", "Tab", "space"}, ValueReply(kUtf8Label)},
        RoleRequest{"Utf8UnderFrench", Request("GETPINROLE", {LabelArgument("x"), LabelArgument(kUtf8Label)}),
                    "fr_FR.UTF-8", "Choisir le code PIN", {"Down", "Tab", "Tab", "space"}, ValueReply(kUtf8Label)},
        // With LANG=C or unset the C library runs in C.UTF-8; the label must
        // not come back in another character set.
        RoleRequest{"Utf8UnderC", Request("GETPINROLE", {LabelArgument(kUtf8Label)}), "C", "Select PIN",
                    {"Tab", "Tab", "space"}, ValueReply(kUtf8Label)},
        RoleRequest{"Utf8WithoutLang", Request("GETPINROLE", {LabelArgument(kUtf8Label)}), nullptr, "Select PIN",
                    {"Tab", "Tab", "space"}, ValueReply(kUtf8Label)},
        RoleRequest{"LongestLabel", Request("GETPINROLE", {LabelArgument(kLongestLabel)}), "C", "Select PIN",
                    {"Tab", "Tab", "space"}, ValueReply(kLongestLabel)}),
    [](const testing::TestParamInfo<RoleRequest>& info) { return info.param.name; });
} // namespace
