// SPDX-License-Identifier: Apache-2.0
#include "app/myapp.h"
#include "dialogs/roledialog.h"
#include "wire/tokens.h"
#include "commands/getpinrole.h"

#include "tests/support/reference_base64.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/stattext.h>

namespace
{
std::vector<std::string> Entries(const wxComboBox& combo)
{
    std::vector<std::string> entries;
    for (unsigned int i = 0; i < combo.GetCount(); ++i)
        entries.emplace_back(combo.GetString(i).utf8_str().data());
    return entries;
}

// The agent's locale set up as at start-up under one LANG (a UTF-8 one
// unless a test says otherwise), and LANG put back afterwards.
class RoleDialogFixture : public testing::Test
{
protected:
    void SetUp() override { Use("C.UTF-8"); }
    void Use(const char* lang)
    {
        setenv("LANG", lang, 1);
        unsetenv("LC_ALL");
        static_cast<MyApp*>(wxTheApp)->SetupLocale();
    }
    void TearDown() override
    {
        if (m_hadLang)
            setenv("LANG", m_oldLang.c_str(), 1);
        else
            unsetenv("LANG");
    }

    // The labels the command offers for request line text.
    static wxArrayString Offered(std::string request)
    {
        request.push_back('\0');
        EXPECT_EQ(TakeCommandWord(request.data()), CommandWord::GetPinRole);
        return CollectRoleLabels();
    }

private:
    const bool m_hadLang = std::getenv("LANG") != nullptr;
    const std::string m_oldLang = m_hadLang ? std::getenv("LANG") : "";
};

struct OfferCase
{
    const char* name;
    std::vector<std::string> tokens; // argument tokens as they stand on the line
    std::vector<std::string> entries; // UTF-8 of the list entries, in order
};

class RoleOffer : public RoleDialogFixture, public testing::WithParamInterface<OfferCase>
{
};

TEST_P(RoleOffer, ListHoldsExactlyTheLabelsInOrderWithTheFirstSelected)
{
    std::string request = "GETPINROLE";
    for (const std::string& token : GetParam().tokens)
        request += " " + token;
    P11RoleDialog dialog(Offered(request));

    EXPECT_EQ(Entries(*dialog.m_pinTypeCombo), GetParam().entries);
    const wxString first = GetParam().entries.empty() ? wxString() : wxString::FromUTF8(GetParam().entries[0]);
    EXPECT_EQ(dialog.m_pinTypeCombo->GetStringSelection(), first);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, RoleOffer,
    testing::Values(
        OfferCase{"UserJunkAdmin", {EncodeBase64("S:User PIN"), "junk", EncodeBase64("S:Admin PIN")}, {"User PIN", "Admin PIN"}},
        OfferCase{"PrefixAloneSkipped", {EncodeBase64("S:"), EncodeBase64("S:x")}, {"x"}},
        OfferCase{"LowerCasePrefixSkipped", {EncodeBase64("s:ab"), EncodeBase64("S:ab")}, {"ab"}},
        OfferCase{"ByteBeforePrefixSkipped", {EncodeBase64("xS:ab"), EncodeBase64("S:cd")}, {"cd"}},
        OfferCase{"NoPrefixSkipped", {EncodeBase64("User PIN")}, {}},
        OfferCase{"ZeroRightAfterPrefixSkipped", {EncodeBase64(std::string("S:\0cd", 5))}, {}},
        OfferCase{"ZeroInsideEndsLabel", {EncodeBase64(std::string("S:ab\0cd", 7))}, {"ab"}},
        OfferCase{"DuplicatesKept", {EncodeBase64("S:PIN"), EncodeBase64("S:PIN"), EncodeBase64("S:SO PIN")}, {"PIN", "PIN", "SO PIN"}},
        OfferCase{"NotBase64Dropped", {"***", "=", EncodeBase64("S:PIN"), "%%%%"}, {"PIN"}},
        OfferCase{"RunsOfBlanks", {"", "", EncodeBase64("S:A"), "", "", "", EncodeBase64("S:B"), ""}, {"A", "B"}},
        OfferCase{"Utf8Label", {EncodeBase64("S:Clé €")}, {"Clé €"}},
        OfferCase{"NoArguments", {}, {}}),
    [](const testing::TestParamInfo<OfferCase>& info) { return info.param.name; });

TEST_F(RoleDialogFixture, EmptyListHasNoSelectionAndOkStaysEnabled)
{
    P11RoleDialog dialog(Offered("GETPINROLE"));
    EXPECT_EQ(dialog.m_pinTypeCombo->GetCount(), 0u);
    EXPECT_EQ(dialog.m_pinTypeCombo->GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(dialog.m_pinTypeCombo->GetStringSelection(), "");
    EXPECT_EQ(dialog.m_pinTypeCombo->GetValue(), "");
    EXPECT_TRUE(dialog.m_okButton->IsEnabled());
    EXPECT_TRUE(dialog.m_cancelButton->IsEnabled());
    // What OK answers then: no bytes.
    EXPECT_EQ(ChosenRoleBytes(dialog.m_pinTypeCombo->GetStringSelection()), "");
}

TEST_F(RoleDialogFixture, SizeIsSettledWhileEmptyAndNotRefittedByLongLabel)
{
    P11RoleDialog empty(Offered("GETPINROLE"));
    const wxSize built = empty.GetSize();
    EXPECT_GE(built.GetWidth(), 270);
    EXPECT_GE(built.GetHeight(), 100);

    const std::string wide(120, 'W');
    P11RoleDialog dialog(Offered("GETPINROLE " + EncodeBase64("S:" + wide)));
    ASSERT_EQ(Entries(*dialog.m_pinTypeCombo), std::vector<std::string>{wide});
    EXPECT_EQ(dialog.GetSize(), built);
    // The list stays within the window.
    const wxRect list = dialog.m_pinTypeCombo->GetRect();
    EXPECT_LE(list.GetRight(), dialog.GetClientSize().GetWidth());
}

struct TextsCase
{
    const char* name;
    const char* lang;
    const char* caption;
    const char* ok;
    const char* cancel;
};

class RoleDialogTexts : public RoleDialogFixture, public testing::WithParamInterface<TextsCase>
{
};

// The fixed texts go through the catalog; the test catalog translates
// "Cancel" only, so the others must fall back to themselves.
TEST_P(RoleDialogTexts, FixedTextsThroughTheCatalog)
{
    Use(GetParam().lang);
    P11RoleDialog dialog(Offered("GETPINROLE"));
    EXPECT_EQ(dialog.GetTitle(), "Select PIN");
    EXPECT_EQ(dialog.m_pinTypeText->GetLabel(), GetParam().caption);
    EXPECT_EQ(dialog.m_okButton->GetLabel(), GetParam().ok);
    EXPECT_EQ(dialog.m_cancelButton->GetLabel(), wxString::FromUTF8(GetParam().cancel));
    EXPECT_EQ(dialog.m_pinTypeCombo->GetValue(), "");
}

INSTANTIATE_TEST_SUITE_P(Locales, RoleDialogTexts,
                         testing::Values(TextsCase{"English", "C", "Pin Type : ", "OK", "Cancel"},
                                         TextsCase{"French", "fr_FR.UTF-8", "Pin Type : ", "OK", "Annuler"}),
                         [](const testing::TestParamInfo<TextsCase>& info) { return info.param.name; });

TEST_F(RoleDialogFixture, StyleIdsAndNoDefaultButton)
{
    P11RoleDialog dialog(Offered("GETPINROLE"));
    EXPECT_EQ(dialog.m_okButton->GetId(), wxID_OK);
    EXPECT_EQ(dialog.m_cancelButton->GetId(), wxID_CANCEL);
    // Caption, system menu, close box, stay on top; the toolkit adds its
    // keyboard navigation flag on its own.
    EXPECT_EQ(dialog.GetWindowStyleFlag() & ~static_cast<long>(wxTAB_TRAVERSAL), 0x20009800);
    EXPECT_FALSE(dialog.HasFlag(wxRESIZE_BORDER));
    EXPECT_FALSE(dialog.HasFlag(wxMINIMIZE_BOX));
    EXPECT_FALSE(dialog.HasFlag(wxMAXIMIZE_BOX));
    EXPECT_TRUE(dialog.m_pinTypeCombo->HasFlag(wxCB_READONLY));
    EXPECT_EQ(dialog.GetDefaultItem(), nullptr);
    EXPECT_EQ(dialog.GetParent(), nullptr);
    EXPECT_FALSE(dialog.IsShown());
}

// Where the controls sit: caption then list on the first row, the list taking
// the rest of the width; OK then Cancel below, against the right edge.
TEST_F(RoleDialogFixture, RowAndRightAlignedButtons)
{
    P11RoleDialog dialog(Offered("GETPINROLE"));
    const int width = dialog.GetClientSize().GetWidth();
    const wxRect caption = dialog.m_pinTypeText->GetRect();
    const wxRect list = dialog.m_pinTypeCombo->GetRect();
    const wxRect ok = dialog.m_okButton->GetRect();
    const wxRect cancel = dialog.m_cancelButton->GetRect();

    EXPECT_EQ(caption.GetLeft(), 5);
    EXPECT_EQ(list.GetLeft(), caption.GetRight() + 1 + 10);
    EXPECT_EQ(list.GetRight() + 1 + 5, width);
    EXPECT_GT(ok.GetTop(), list.GetBottom());
    EXPECT_EQ(cancel.GetLeft(), ok.GetRight() + 1 + 10);
    EXPECT_EQ(cancel.GetRight() + 1 + 5, width);
}
} // namespace
