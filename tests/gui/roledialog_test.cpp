// SPDX-License-Identifier: Apache-2.0
#include "dialogs/roledialog.h"

#include "tests/support/language.h"

#include <gtest/gtest.h>
#include <string>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/stattext.h>

namespace
{
TEST(RoleDialogList, EmptyListHasNoSelectionAndOkStaysEnabled)
{
    P11RoleDialog dialog{wxArrayString()};
    EXPECT_EQ(dialog.m_pinTypeCombo->GetCount(), 0u);
    EXPECT_EQ(dialog.m_pinTypeCombo->GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(dialog.m_pinTypeCombo->GetStringSelection(), "");
    EXPECT_EQ(dialog.m_pinTypeCombo->GetValue(), "");
    EXPECT_TRUE(dialog.m_okButton->IsEnabled());
    EXPECT_TRUE(dialog.m_cancelButton->IsEnabled());
}

TEST(RoleDialogList, SizeIsSettledWhileEmptyAndNotRefittedByLongLabel)
{
    const wxSize built = P11RoleDialog{wxArrayString()}.GetSize();
    EXPECT_GE(built.GetWidth(), 270);
    EXPECT_GE(built.GetHeight(), 100);

    const wxString wide('W', 120);
    wxArrayString labels;
    labels.Add(wide);
    P11RoleDialog dialog(labels);
    ASSERT_EQ(dialog.m_pinTypeCombo->GetStringSelection(), wide);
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

class RoleDialogTexts : public testing::TestWithParam<TextsCase>
{
};

// The fixed texts go through the catalog; the test catalog translates
// "Cancel" only, so the others must fall back to themselves.
TEST_P(RoleDialogTexts, FixedTextsThroughTheCatalog)
{
    LanguageScope language(GetParam().lang);
    P11RoleDialog dialog{wxArrayString()};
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

TEST(RoleDialogLayout, StyleIdsAndNoDefaultButton)
{
    P11RoleDialog dialog{wxArrayString()};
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
TEST(RoleDialogLayout, RowAndRightAlignedButtons)
{
    P11RoleDialog dialog{wxArrayString()};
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
