// SPDX-License-Identifier: Apache-2.0
#include "dialogs/pindialog.h"

#include "toolkit/accessible.h"
#include "toolkit/keyboard.h"
#include "toolkit/securebuffer.h"
#include "toolkit/sizing.h"
#include "dialogs/translate.h"

#include <wx/control.h>
#include <wx/sizer.h>

namespace
{
// The longest PIN the field takes; longer typing or pasting is cut here.
constexpr unsigned long kMaxPinLength = 128;
} // namespace

wxString PinDialog::DefaultTitle()
{
    return Translate("Please enter your %s");
}

PinDialog::PinDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                     long style)
    : wxDialog(parent, id, title, pos, size, style, wxDialogNameStr)
{
    SetSizeHints(wxSize(340, 94), wxDefaultSize, wxDefaultSize);

    wxBoxSizer* outerSizer = new wxBoxSizer(wxVERTICAL);

    wxBoxSizer* labelSizer = new wxBoxSizer(wxHORIZONTAL);
    m_labelText = new wxStaticText(this, wxID_ANY, Translate("%s :"), wxDefaultPosition, wxDefaultSize, 0);
    m_labelText->Wrap(-1);
    labelSizer->Add(m_labelText, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    outerSizer->Add(labelSizer, 1, wxEXPAND, 5);

    wxBoxSizer* pinSizer = new wxBoxSizer(wxHORIZONTAL);
    m_pinText = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_PASSWORD,
                               wxDefaultValidator);
    // The PIN's text lives in locked memory from the first key on; the
    // buffer goes in first, as the length limit is set on the buffer.
    KeepTextInLockedMemory(m_pinText, kMaxPinLength);
    if (!m_pinText->HasFlag(wxTE_MULTILINE))
        m_pinText->SetMaxLength(kMaxPinLength);
    // A PIN is a code typed left to right, also in a mirrored window.
    m_pinText->SetLayoutDirection(wxLayout_LeftToRight);
    KeepToolkitHeight(m_pinText);
    pinSizer->Add(m_pinText, 1, wxALL | wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL, 5);
    outerSizer->Add(pinSizer, 1, wxEXPAND, 5);

    wxBoxSizer* buttonSizer = new wxBoxSizer(wxHORIZONTAL);
    m_okButton = new wxButton(this, wxID_OK, Translate("OK"), wxDefaultPosition, wxDefaultSize, 0);
    m_okButton->SetDefault();
    m_okButton->Enable(false);
    buttonSizer->Add(m_okButton, 0, wxALL, 5);
    m_cancelButton = new wxButton(this, wxID_CANCEL, Translate("Cancel"), wxDefaultPosition, wxDefaultSize, 0);
    buttonSizer->Add(m_cancelButton, 0, wxALL, 5);
    KeepToolkitHeight(m_okButton);
    KeepToolkitHeight(m_cancelButton);
    outerSizer->Add(buttonSizer, 0, wxALIGN_RIGHT, 5);

    SetSizer(outerSizer);
    Layout();
    outerSizer->Fit(this);
    Centre(wxBOTH);

    m_pinText->Connect(wxEVT_TEXT, wxCommandEventHandler(PinDialog::OnPinText), nullptr, this);
}

PinDialog::~PinDialog()
{
    // Before wxDialog's destructor takes the field down: no text event may
    // reach a handler of a dialog that is half destroyed.
    m_pinText->Disconnect(wxEVT_TEXT, wxCommandEventHandler(PinDialog::OnPinText), nullptr, this);
}

void PinDialog::OnPinText(wxCommandEvent& event)
{
    event.Skip();
}

P11PinDialog::P11PinDialog(const wxString& pinLabel) : PinDialog(nullptr)
{
    // The label is an argument of the translated formats, never part of one:
    // a "%" in it is shown as it is.
    SetTitle(wxString::Format(GetTitle(), pinLabel));
    // The dialog hands the focus on to its first child that takes it: the
    // field, as the caption takes none and OK is still disabled.
    SetFocus();
    // The caption would read an "&" of the label as a mnemonic marker and
    // hide it; escaped, the label shows exactly as the title shows it.
    m_labelText->SetLabel(wxString::Format(m_labelText->GetLabel(), wxControl::EscapeMnemonics(pinLabel)));
    ExposeAsDialog(this);
    DescribePinField(m_pinText, pinLabel, Translate("The PIN needs at least 4 characters."));
    RefusePinCopy(m_pinText);
    ClearClipboardOnHide(this);
    MarkAsPassword(m_pinText);
    TypeKeypadDigits(m_pinText);
    ComposeOutOfSight(m_pinText);
    WarnOfOtherDigits(m_pinText, Translate("This keyboard types digits other than 0-9."),
                      Translate("The number keys type symbols here: Shift types the digits."));
}

P11PinDialog::~P11PinDialog()
{
    // Whatever ended the dialog, the field still holds the PIN. Removing the
    // text goes straight to GTK's entry buffer, which wipes the bytes it
    // drops; destroying the window would free them as they are.
    m_pinText->Remove(0, m_pinText->GetLastPosition());
}

void P11PinDialog::OnPinText(wxCommandEvent& event)
{
    // Worked out from the field on every change; the event stops here.
    static_cast<void>(event);
    // The count of characters, never the text: asking for the line's length
    // or the value would build copies of the PIN on the heap.
    m_okButton->Enable(m_pinText->GetLastPosition() > 3);
}
