// SPDX-License-Identifier: Apache-2.0
#include "app/myapp.h"
#include "dialogs/pinpaddialog.h"
#include "wire/base64.h"
#include "commands/displaypinpad.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>
#include <wx/button.h>

namespace
{
std::string Encode(const std::string& bytes)
{
    char* text = Base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    std::string result = text;
    std::free(text);
    return result;
}

// The prompt as DISPLAYPINPAD builds it, in the language LANG names; LANG and
// the locale are put back afterwards.
class PinPadFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        const char* old = std::getenv("LANG");
        m_hadLang = old != nullptr;
        m_oldLang = old ? old : "";
        UseLanguage("C.UTF-8");
    }
    void TearDown() override
    {
        m_dialog.reset();
        if (m_hadLang)
            setenv("LANG", m_oldLang.c_str(), 1);
        else
            unsetenv("LANG");
        App().SetupLocale();
    }
    void UseLanguage(const char* lang)
    {
        setenv("LANG", lang, 1);
        unsetenv("LC_ALL");
        App().SetupLocale();
    }
    P11PinPadDialog& Build(const wxString& label)
    {
        m_dialog = std::make_unique<P11PinPadDialog>(label);
        return *m_dialog;
    }
    // What the user reads: the label without mnemonic markers.
    static std::string Shown(const P11PinPadDialog& dialog)
    {
        return dialog.m_promptText->GetLabelText().utf8_str().data();
    }

private:
    static MyApp& App() { return *static_cast<MyApp*>(wxTheApp); }
    bool m_hadLang = false;
    std::string m_oldLang;
    std::unique_ptr<P11PinPadDialog> m_dialog;
};

TEST_F(PinPadFixture, TitleSizeNoFocusStopNoCloseBox)
{
    P11PinPadDialog& dialog = Build("User PIN");
    EXPECT_EQ(dialog.GetTitle(), "PIN Pad Authentication");

    EXPECT_EQ(dialog.GetMinSize(), wxSize(284, 80));
    EXPECT_EQ(dialog.GetMaxSize(), wxDefaultSize);
    EXPECT_GE(dialog.GetSize().x, 284);
    EXPECT_GE(dialog.GetSize().y, 80);

    // The prompt is the one child: no button for Return or Escape to press,
    // nothing that takes the focus from the dialog.
    ASSERT_EQ(dialog.GetChildren().size(), 1u);
    EXPECT_EQ(dialog.GetChildren().front(), dialog.m_promptText);
    EXPECT_FALSE(dialog.m_promptText->AcceptsFocus());
    EXPECT_FALSE(dialog.m_promptText->AcceptsFocusFromKeyboard());

    EXPECT_TRUE(dialog.HasFlag(wxCAPTION));
    EXPECT_TRUE(dialog.HasFlag(wxSTAY_ON_TOP));
    for (const long absent : {wxSYSTEM_MENU, wxCLOSE_BOX, wxRESIZE_BORDER, wxMINIMIZE_BOX, wxMAXIMIZE_BOX})
        EXPECT_FALSE(dialog.HasFlag(absent)) << std::hex << absent;
}

struct PromptCase
{
    const char* name;
    const char* token; // the argument token; null when the line has none
    std::string shown; // UTF-8 of the prompt the user reads
};

void PrintTo(const PromptCase& row, std::ostream* out)
{
    *out << row.name;
}

class PinPadPromptFilling : public PinPadFixture, public testing::WithParamInterface<PromptCase>
{
};

TEST_P(PinPadPromptFilling, ShowsLabelLiterallyWithoutMovingTheWindow)
{
    const wxRect forShortLabel = P11PinPadDialog("PIN").GetRect();
    P11PinPadDialog& dialog = Build(PinPadLabel(GetParam().token));
    EXPECT_EQ(Shown(dialog), GetParam().shown);
    EXPECT_EQ(dialog.GetRect(), forShortLabel);
}

const std::string kUserPin = Encode("S:User PIN");
const std::string kPrefixAlone = Encode("S:");
const std::string kFormatLike = Encode("S:100%s %d%%");
const std::string kAmpersand = Encode("S:R&D && PIN");

INSTANTIATE_TEST_SUITE_P(
    Labels, PinPadPromptFilling,
    testing::Values(PromptCase{"UserPin", kUserPin.c_str(), "Enter the User PIN on the PIN Pad reader."},
                    PromptCase{"NoArgument", nullptr, "Enter the PIN on the PIN Pad reader."},
                    PromptCase{"Junk", "***junk***", "Enter the PIN on the PIN Pad reader."},
                    PromptCase{"PrefixAlone", kPrefixAlone.c_str(), "Enter the PIN on the PIN Pad reader."},
                    PromptCase{"FormatCharacters", kFormatLike.c_str(), "Enter the 100%s %d%% on the PIN Pad reader."},
                    PromptCase{"Ampersands", kAmpersand.c_str(), "Enter the R&D && PIN on the PIN Pad reader."}),
    [](const testing::TestParamInfo<PromptCase>& info) { return info.param.name; });

TEST_F(PinPadFixture, LongLabelDoesNotWidenTheWindow)
{
    const wxRect before = P11PinPadDialog("PIN").GetRect();
    P11PinPadDialog& dialog = Build(wxString('W', 120));
    // A refit would have made room for this text; the window stays as laid
    // out for the template.
    EXPECT_GT(dialog.m_promptText->GetBestSize().x, dialog.GetClientSize().x);
    EXPECT_EQ(dialog.GetRect(), before);
}

TEST_F(PinPadFixture, TranslatedOnceThenFilled)
{
    UseLanguage("fr_FR.UTF-8");
    P11PinPadDialog& dialog = Build("User PIN");
    EXPECT_EQ(dialog.GetTitle(), "Authentification sur le clavier du lecteur");
    EXPECT_EQ(Shown(dialog), "Saisissez le User PIN sur le clavier du lecteur.");
}
} // namespace
