// SPDX-License-Identifier: Apache-2.0
#ifndef QUELSOR_DIALOGS_ROLEDIALOG_H
#define QUELSOR_DIALOGS_ROLEDIALOG_H

#include "dialogs/windowstyles.h"

#include <wx/arrstr.h>
#include <wx/dialog.h>

class wxButton;
class wxComboBox;
class wxStaticText;

// Layout of the PIN role selection window: a caption and a read-only
// drop-down list of PIN labels on one row, OK and Cancel below at the right.
// The list is created empty; whoever shows the window fills it. No button is
// the default one and no event is handled here: the standard dialog handling
// of wxID_OK and wxID_CANCEL ends the modal loop.
class RoleDialog : public wxDialog
{
public:
    RoleDialog(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = DefaultTitle(),
               const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(-1, -1),
               long style = kAnswerDialogStyle);
    ~RoleDialog() override;

    // Children of the dialog; the window tree owns and destroys them.
    wxStaticText* m_pinTypeText;
    wxComboBox* m_pinTypeCombo;
    wxButton* m_okButton;
    wxButton* m_cancelButton;

private:
    static wxString DefaultTitle();
};

// The role dialog offering the given PIN labels, in their order, duplicates
// kept, the first selected; the window keeps the size it was laid out with
// while the list was empty.
class P11RoleDialog : public RoleDialog
{
public:
    explicit P11RoleDialog(const wxArrayString& labels);
    ~P11RoleDialog() override;
};

#endif
