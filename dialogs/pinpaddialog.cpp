// SPDX-License-Identifier: Apache-2.0
#include "dialogs/pinpaddialog.h"

#include "dialogs/accessible.h"
#include "dialogs/translate.h"

#include <wx/sizer.h>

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

P11PinPadDialog::P11PinPadDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                                 const wxSize& size, long style)
    : PinPadDialog(parent, id, title, pos, size, style)
{
    AnnouncePrompt(this, m_promptText);
}

P11PinPadDialog::~P11PinPadDialog() = default;
