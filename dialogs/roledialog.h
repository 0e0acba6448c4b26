// SPDX-License-Identifier: Apache-2.0
#ifndef QUELSOR_DIALOGS_ROLEDIALOG_H
#define QUELSOR_DIALOGS_ROLEDIALOG_H

#include <wx/dialog.h>

class wxButton;
class wxComboBox;
class wxStaticText;

// Window style of the role dialog: the standard dialog frame, kept above
// other windows, not resizable.
constexpr long kRoleDialogStyle = wxDEFAULT_DIALOG_STYLE | wxSTAY_ON_TOP;

// Layout of the PIN role selection window: a caption and a read-only
// drop-down list of PIN labels on one row, OK and Cancel below at the right.
// The list is created empty; whoever shows the window fills it. No button is
// the default one and no event is handled here: the standard dialog handling
// of wxID_OK and wxID_CANCEL ends the modal loop.
class RoleDialog : public wxDialog
{
public:
    RoleDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize, long style = kRoleDialogStyle);
    ~RoleDialog() override;

    // Children of the dialog; the window tree owns and destroys them.
    wxStaticText* m_pinTypeText;
    wxComboBox* m_pinTypeCombo;
    wxButton* m_okButton;
    wxButton* m_cancelButton;
};

// The role dialog as the GETPINROLE command creates it: a top-level window of
// its own with the given title, at the default place and size.
class P11RoleDialog : public RoleDialog
{
public:
    explicit P11RoleDialog(const wxString& title);
    ~P11RoleDialog() override;
};

#endif
