// SPDX-License-Identifier: Apache-2.0
#include "dialogs/roledialog.h"

#include "toolkit/accessible.h"
#include "toolkit/sizing.h"
#include "dialogs/translate.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

wxString RoleDialog::DefaultTitle()
{
    return Translate("Select PIN");
}

RoleDialog::RoleDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                       const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style, wxDialogNameStr)
{
    SetSizeHints(wxSize(270, 100), wxDefaultSize);

    wxBoxSizer* topSizer = new wxBoxSizer(wxVERTICAL);
    wxBoxSizer* rowSizer = new wxBoxSizer(wxHORIZONTAL);

    m_pinTypeText = new wxStaticText(this, wxID_ANY, Translate("Pin Type : "), wxDefaultPosition, wxDefaultSize, 0);
    m_pinTypeText->Wrap(-1);
    rowSizer->Add(m_pinTypeText, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    // Read-only: the user picks one of the offered labels and types none.
    m_pinTypeCombo = new wxComboBox(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                                    wxCB_READONLY);
    KeepToolkitHeight(m_pinTypeCombo);
    rowSizer->Add(m_pinTypeCombo, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    // The row's items carry their own borders; the row itself has none.
    topSizer->Add(rowSizer, 1, wxEXPAND, 5);

    wxBoxSizer* buttonSizer = new wxBoxSizer(wxHORIZONTAL);
    m_okButton = new wxButton(this, wxID_OK, Translate("OK"), wxDefaultPosition, wxDefaultSize, 0);
    buttonSizer->Add(m_okButton, 0, wxALL, 5);
    m_cancelButton = new wxButton(this, wxID_CANCEL, Translate("Cancel"), wxDefaultPosition, wxDefaultSize, 0);
    buttonSizer->Add(m_cancelButton, 0, wxALL, 5);
    KeepToolkitHeight(m_okButton);
    KeepToolkitHeight(m_cancelButton);
    topSizer->Add(buttonSizer, 0, wxALIGN_RIGHT, 5);

    // The size is settled here, while the list is empty; labels appended
    // later are laid out within it and never widen the window.
    SetSizer(topSizer);
    Layout();
    topSizer->Fit(this);
    Centre(wxBOTH);
}

RoleDialog::~RoleDialog() = default;

P11RoleDialog::P11RoleDialog(const wxArrayString& labels) : RoleDialog(nullptr)
{
    ExposeAsDialog(this);
    AnnounceChoice(m_pinTypeCombo);
    for (const wxString& label : labels)
        m_pinTypeCombo->Append(label);
    // On an empty list this selects nothing and raises nothing.
    m_pinTypeCombo->SetSelection(0);
    Layout();
    Centre(wxBOTH);
    // To the first child that takes the focus: the list.
    SetFocus();
}

P11RoleDialog::~P11RoleDialog() = default;
