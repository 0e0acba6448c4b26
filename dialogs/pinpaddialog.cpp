// SPDX-License-Identifier: Apache-2.0
#include "dialogs/pinpaddialog.h"

#include "toolkit/accessible.h"
#include "dialogs/translate.h"

#include <wx/control.h>
#include <wx/sizer.h>

wxString PinPadDialog::DefaultTitle()
{
    return Translate("PIN Pad Authentication");
}

PinPadDialog::PinPadDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                           const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style, wxDialogNameStr)
{
    SetSizeHints(wxSize(284, 80), wxDefaultSize);

    wxBoxSizer* topSizer = new wxBoxSizer(wxHORIZONTAL);

    m_promptText = new wxStaticText(this, wxID_ANY, Translate("Enter the %s on the PIN Pad reader."),
                                    wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE);
    m_promptText->Wrap(-1);
    topSizer->Add(m_promptText, 1, wxALIGN_CENTER | wxALL, 5);

    // Sized and centred once, for the template; filling in the label later
    // does not move or resize the window.
    SetSizer(topSizer);
    Layout();
    topSizer->Fit(this);
    Centre(wxBOTH);
}

PinPadDialog::~PinPadDialog() = default;

P11PinPadDialog::P11PinPadDialog(const wxString& pinLabel) : PinPadDialog(nullptr)
{
    SetFocus();
    // The label is an argument of the format, never part of it, and its "&"
    // are escaped so that the static text shows them instead of taking them
    // as mnemonic markers.
    m_promptText->SetLabel(wxString::Format(m_promptText->GetLabel(), wxControl::EscapeMnemonics(pinLabel)));
    AnnouncePrompt(this, m_promptText);
}

P11PinPadDialog::~P11PinPadDialog() = default;
