// SPDX-License-Identifier: Apache-2.0
#include "dialogs/pinpaddialog.h"

#include "tests/support/language.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace
{
std::string Shown(const P11PinPadDialog& dialog)
{
    // What the user reads: the label without mnemonic markers.
    return dialog.m_promptText->GetLabelText().utf8_str().data();
}

TEST(PinPadDialogLayout, TitleSizeNoFocusStopNoCloseBox)
{
    P11PinPadDialog dialog("User PIN");
    EXPECT_EQ(dialog.GetTitle(), "PIN Pad Authentication");
    EXPECT_EQ(Shown(dialog), "Enter the User PIN on the PIN Pad reader.");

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
    EXPECT_EQ(dialog.GetParent(), nullptr);
    EXPECT_FALSE(dialog.IsShown());
}

TEST(PinPadDialogLayout, LongLabelDoesNotWidenTheWindow)
{
    const wxRect forShortLabel = P11PinPadDialog("PIN").GetRect();
    P11PinPadDialog dialog(wxString('W', 120));
    // A refit would have made room for this text; the window stays as laid
    // out for the template.
    EXPECT_GT(dialog.m_promptText->GetBestSize().x, dialog.GetClientSize().x);
    EXPECT_EQ(dialog.GetRect(), forShortLabel);
}

TEST(PinPadDialogLanguage, TranslatedOnceThenFilled)
{
    LanguageScope french("fr_FR.UTF-8");
    P11PinPadDialog dialog("User PIN");
    EXPECT_EQ(dialog.GetTitle(), "Authentification sur le clavier du lecteur");
    EXPECT_EQ(Shown(dialog), "Saisissez le User PIN sur le clavier du lecteur.");
}
} // namespace
