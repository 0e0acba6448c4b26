// SPDX-License-Identifier: Apache-2.0
// The agent's windows in languages whose windows GTK lays out differently:
// two right-to-left languages, whose windows it mirrors, and a CJK one. What
// the user gets is read over the accessibility bus: the catalog's titles and
// captions, buttons that say what the catalog says (and never a stock label
// of the toolkit that means something else), a PIN field that stays left to
// right, and the typed PIN back unchanged.
#include "tests/support/accessibility.h"
#include "tests/support/agent.h"
#include "tests/support/locales.h"
#include "tests/support/protocol.h"
#include "tests/support/window_test.h"
#include "tests/support/xsession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace
{
struct DialogLanguage
{
    const char* name;
    const char* lang; // LANG for the agent; scripts/setup.sh generates it
    const char* title;
    const char* ok;
    const char* cancel;
    const char* errorTitle;
    const char* errorMessage;
    const char* errorOk;
};

void PrintTo(const DialogLanguage& row, std::ostream* out)
{
    *out << row.name;
}

// The second field of the widgets of one role, in tree order; the third
// too when asked for (a text field's direction).
std::vector<std::string> Of(const std::vector<std::string>& widgets, const std::string& role, bool third = false)
{
    std::vector<std::string> found;
    for (const std::string& line : widgets)
    {
        if (line.compare(0, role.size() + 1, role + "\t") != 0)
            continue;
        std::string rest = line.substr(role.size() + 1);
        if (!third)
            rest = rest.substr(0, rest.find('\t'));
        found.push_back(rest);
    }
    return found;
}

class DialogsInLanguage : public AgentWindowTest, public testing::WithParamInterface<DialogLanguage>
{
protected:
    DialogsInLanguage() : AgentWindowTest(Options()) {}

    static void SetUpTestSuite() { s_bus = std::make_unique<AccessibilityBus>(); }
    static void TearDownTestSuite() { s_bus.reset(); }
    static std::unique_ptr<AccessibilityBus> s_bus;

    // The agent in the row's language, on the accessibility bus.
    static AgentOptions Options()
    {
        AgentOptions options;
        options.env = s_bus->Environment();
        options.env.emplace_back("LANG", GetParam().lang);
        options.unsetEnv = s_bus->UnsetEnvironment();
        options.unsetEnv.insert(options.unsetEnv.end(), {"LC_ALL", "LC_MESSAGES", "LANGUAGE"});
        return options;
    }

    void SetUp() override
    {
        ASSERT_TRUE(LocaleGenerated(GetParam().lang))
            << GetParam().lang << " is not generated: scripts/setup.sh generates it";
        ASSERT_FALSE(s_bus->Address().empty()) << "no accessibility bus";
    }
};

std::unique_ptr<AccessibilityBus> DialogsInLanguage::s_bus;

TEST_P(DialogsInLanguage, PinEntryShowsTheCatalogsTextsAndReturnsThePinAsTyped)
{
    const DialogLanguage& row = GetParam();
    ASSERT_EQ(agent.ReadLine(), kHandshake) << agent.Stderr();
    ASSERT_NO_FATAL_FAILURE(Show(Request("GETPINVALUE", {LabelArgument("User PIN")}), row.title));

    const std::vector<std::string> widgets = s_bus->Widgets(agent.Pid(), row.title);
    ASSERT_FALSE(widgets.empty()) << "the window did not show up on the accessibility bus";
    EXPECT_EQ(Of(widgets, "label"), std::vector<std::string>{"User PIN :"}) << testing::PrintToString(widgets);
    EXPECT_EQ(Of(widgets, "button"), (std::vector<std::string>{row.ok, row.cancel}));
    // The field is named after its label, which is not translated; its
    // direction follows the name.
    EXPECT_EQ(Of(widgets, "password", true), std::vector<std::string>{"User PIN\tltr"});

    // Letters and digits: a field that reordered its text would give them
    // back in another order.
    x.Focus(window);
    x.Type(window, "ab12");
    x.Key(window, "Return");
    EXPECT_EQ(agent.ReadToEnd(), "O " + EncodeBase64("ab12") + "\n");
    EXPECT_EQ(agent.Wait(), 255);
}

TEST_P(DialogsInLanguage, WrongPinBoxShowsTheCatalogsTexts)
{
    const DialogLanguage& row = GetParam();
    ASSERT_EQ(agent.ReadLine(), kHandshake) << agent.Stderr();
    ASSERT_NO_FATAL_FAILURE(Show(Request("DISPLAYPINERROR", {LabelArgument("User PIN")}), row.errorTitle));

    const std::vector<std::string> widgets = s_bus->Widgets(agent.Pid(), "");
    ASSERT_FALSE(widgets.empty()) << "the window did not show up on the accessibility bus";
    const std::vector<std::string> labels = Of(widgets, "label");
    EXPECT_NE(std::find(labels.begin(), labels.end(), row.errorMessage), labels.end())
        << testing::PrintToString(widgets);
    EXPECT_EQ(Of(widgets, "button"), std::vector<std::string>{row.errorOk});

    x.Focus(window);
    x.Key(window, "Return");
    EXPECT_EQ(agent.ReadToEnd(), "O \n");
    EXPECT_EQ(agent.Wait(), 255);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, DialogsInLanguage,
    testing::Values(
        // GTK's own Arabic stock label for OK reads "Yes"; the catalog's
        // word for OK must show instead.
        DialogLanguage{"Arabic", "ar_EG.UTF-8", "الرجاء إدخال User PIN", "موافق", "ألغِ",
                       "رقم التعريف الشخصي غير صحيح", "قيمة User PIN غير صحيحة", "موافق"},
        DialogLanguage{"Hebrew", "he_IL.UTF-8", "נא להזין User PIN", "אישור", "ביטול", "קוד PIN שגוי",
                       "הערך של User PIN שגוי", "אישור"},
        // The Japanese catalog keeps the English "OK", so GTK's stock label
        // for it shows, with its Japanese mnemonic.
        DialogLanguage{"Japanese", "ja_JP.UTF-8", "User PIN を入力してください", "OK(O)", "キャンセル",
                       "PIN が正しくありません", "User PIN が正しくありません", "OK(O)"}),
    [](const testing::TestParamInfo<DialogLanguage>& info) { return info.param.name; });
} // namespace
