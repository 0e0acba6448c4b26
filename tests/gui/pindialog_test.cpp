// SPDX-License-Identifier: Apache-2.0
#include "dialogs/pindialog.h"

#include <gtest/gtest.h>
#include <string>
#include <wx/sizer.h>

namespace
{
// The title and caption a PIN label gives, with no catalog loaded.
struct LabelCase
{
    const char* name;
    wxString label;
    wxString title;
    wxString caption; // what the caption shows, mnemonic markers read
};

class PinDialogLabels : public testing::TestWithParam<LabelCase>
{
};

TEST_P(PinDialogLabels, FillTitleAndCaption)
{
    P11PinDialog dialog(GetParam().label);
    EXPECT_EQ(dialog.GetTitle(), GetParam().title);
    EXPECT_EQ(dialog.m_labelText->GetLabelText(), GetParam().caption);
}

INSTANTIATE_TEST_SUITE_P(
    Labels, PinDialogLabels,
    testing::Values(LabelCase{"UserPin", "User PIN", "Please enter your User PIN", "User PIN :"},
                    LabelCase{"Pin", "PIN", "Please enter your PIN", "PIN :"},
                    LabelCase{"PercentS", "%s", "Please enter your %s", "%s :"},
                    LabelCase{"PercentSigns", "100% %d %n", "Please enter your 100% %d %n", "100% %d %n :"},
                    // "&" is text in the caption as in the title, never a mnemonic marker.
                    LabelCase{"Ampersand", "Sign&Verify", "Please enter your Sign&Verify", "Sign&Verify :"},
                    LabelCase{"DoubleAmpersand", "A&&B", "Please enter your A&&B", "A&&B :"},
                    LabelCase{"Empty", "", "Please enter your ", " :"},
                    LabelCase{"NonAscii", wxString::FromUTF8("Clé €"), wxString::FromUTF8("Please enter your Clé €"),
                              wxString::FromUTF8("Clé € :")}),
    [](const testing::TestParamInfo<LabelCase>& info) { return info.param.name; });

TEST(PinDialogLayout, FixedStyleMinimumSizeAndControls)
{
    P11PinDialog dialog("User PIN");
    // Caption, system menu, close box, on top; no resize border. The toolkit
    // adds tab traversal to every dialog on its own.
    EXPECT_EQ(dialog.GetWindowStyleFlag() & ~long{wxTAB_TRAVERSAL}, 0x20009800L);
    EXPECT_EQ(dialog.GetMinSize(), wxSize(340, 94));
    EXPECT_GE(dialog.GetSize().x, 340);
    EXPECT_GE(dialog.GetSize().y, 94);
    EXPECT_EQ(dialog.GetMaxSize(), wxDefaultSize);

    EXPECT_TRUE(dialog.m_pinText->HasFlag(wxTE_PASSWORD));
    // Enter must reach the default button, not stop in the field.
    EXPECT_FALSE(dialog.m_pinText->HasFlag(wxTE_PROCESS_ENTER));
    EXPECT_TRUE(dialog.m_pinText->IsEmpty());
    EXPECT_EQ(dialog.m_okButton->GetId(), wxID_OK);
    EXPECT_EQ(dialog.m_cancelButton->GetId(), wxID_CANCEL);
    EXPECT_EQ(dialog.GetDefaultItem(), dialog.m_okButton);
    EXPECT_FALSE(dialog.m_okButton->IsEnabled());
    EXPECT_TRUE(dialog.m_cancelButton->IsEnabled());
    EXPECT_EQ(dialog.m_okButton->GetLabel(), "OK");
    EXPECT_EQ(dialog.m_cancelButton->GetLabel(), "Cancel");

    // Caption above field above buttons; OK left of Cancel at the right edge.
    EXPECT_LT(dialog.m_labelText->GetPosition().y, dialog.m_pinText->GetPosition().y);
    EXPECT_LT(dialog.m_pinText->GetPosition().y, dialog.m_okButton->GetPosition().y);
    EXPECT_LT(dialog.m_okButton->GetPosition().x, dialog.m_cancelButton->GetPosition().x);
    EXPECT_EQ(dialog.m_cancelButton->GetRect().GetRight() + 1 + 5, dialog.GetClientSize().x);
}

// A sequence of changes to the field and whether OK is available after each.
struct Step
{
    enum Kind
    {
        Set,    // replace the whole text
        Append, // as typing at the end
        Remove, // delete the last character, as Backspace
        Clear,
    } kind;
    std::string text;
    bool okEnabled;
};

struct EditCase
{
    const char* name;
    std::vector<Step> steps;
};

class PinDialogOkButton : public testing::TestWithParam<EditCase>
{
};

TEST_P(PinDialogOkButton, EnabledFromFourCharacters)
{
    P11PinDialog dialog("User PIN");
    int step = 0;
    for (const Step& s : GetParam().steps)
    {
        switch (s.kind)
        {
        case Step::Set:
            dialog.m_pinText->SetValue(wxString::FromUTF8(s.text.c_str()));
            break;
        case Step::Append:
            dialog.m_pinText->AppendText(wxString::FromUTF8(s.text.c_str()));
            break;
        case Step::Remove:
        {
            const long end = dialog.m_pinText->GetLastPosition();
            dialog.m_pinText->Remove(end - 1, end);
            break;
        }
        case Step::Clear:
            dialog.m_pinText->Clear();
            break;
        }
        EXPECT_EQ(dialog.m_okButton->IsEnabled(), s.okEnabled) << "after step " << step;
        ++step;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Edits, PinDialogOkButton,
    testing::Values(
        EditCase{"TypedOneByOne",
                 {{Step::Append, "1", false},
                  {Step::Append, "2", false},
                  {Step::Append, "3", false},
                  {Step::Append, "4", true},
                  {Step::Append, "5", true}}},
        EditCase{"DeletedBackToThree",
                 {{Step::Set, "1234", true}, {Step::Remove, "", false}, {Step::Append, "x", true}}},
        EditCase{"PastedAtOnceThenCleared", {{Step::Set, "123456", true}, {Step::Clear, "", false}}},
        EditCase{"SetValueLengths",
                 {{Step::Set, "", false},
                  {Step::Set, "1", false},
                  {Step::Set, "12", false},
                  {Step::Set, "123", false},
                  {Step::Set, "1234", true},
                  {Step::Set, "123", false}}},
        // Characters, not bytes: four characters of seven UTF-8 bytes.
        EditCase{"CountsCharacters", {{Step::Set, "é€1", false}, {Step::Append, "2", true}}}),
    [](const testing::TestParamInfo<EditCase>& info) { return info.param.name; });

TEST(PinDialogField, HoldsAtMost128Characters)
{
    P11PinDialog dialog("User PIN");
    dialog.m_pinText->SetValue(wxString('7', 128));
    ASSERT_EQ(dialog.m_pinText->GetValue().length(), 128u);
    dialog.m_pinText->AppendText("8");
    EXPECT_EQ(dialog.m_pinText->GetValue(), wxString('7', 128));
    EXPECT_TRUE(dialog.m_okButton->IsEnabled());

    // Longer pastes and values never make the field hold more (GTK refuses
    // them whole rather than cut them).
    dialog.m_pinText->Clear();
    dialog.m_pinText->WriteText(wxString('9', 200));
    EXPECT_LE(dialog.m_pinText->GetValue().length(), 128u);
    dialog.m_pinText->SetValue(wxString('9', 200));
    EXPECT_LE(dialog.m_pinText->GetValue().length(), 128u);
}

// The layout class on its own passes text events on and leaves OK alone.
TEST(PinDialogLayout, BaseHandlerOnlySkips)
{
    PinDialog dialog(nullptr);
    EXPECT_EQ(dialog.GetTitle(), "Please enter your %s");
    EXPECT_EQ(dialog.m_labelText->GetLabel(), "%s :");
    dialog.m_pinText->SetValue("12345");
    EXPECT_FALSE(dialog.m_okButton->IsEnabled());
}

TEST(PinDialogLifetime, DestroyedAfterTextEvents)
{
    auto* dialog = new P11PinDialog("User PIN");
    dialog->m_pinText->SetValue("1234");
    dialog->m_pinText->AppendText("5");
    EXPECT_TRUE(dialog->m_okButton->IsEnabled());
    delete dialog;

    // A second one after the first is gone works as the first did.
    P11PinDialog again("User PIN");
    again.m_pinText->SetValue("1234");
    EXPECT_TRUE(again.m_okButton->IsEnabled());
}
} // namespace
