// SPDX-License-Identifier: Apache-2.0
#ifndef QUELSOR_DIALOGS_PINPADDIALOG_H
#define QUELSOR_DIALOGS_PINPADDIALOG_H

#include "dialogs/windowstyles.h"

#include <wx/dialog.h>
#include <wx/stattext.h>

// Layout of the PIN pad prompt: one centred text telling the user to type the
// PIN on the reader's own keypad. It has no button and no input field, so
// nothing the user types ends it; only the window system's close request or
// the end of the process does.
class PinPadDialog : public wxDialog
{
public:
    PinPadDialog(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = DefaultTitle(),
                 const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(-1, -1),
                 long style = kNoticeDialogStyle);
    ~PinPadDialog() override;

    // The prompt; created with the translated template whose "%s" the
    // behaviour class replaces with the PIN label. Owned by the dialog's
    // window tree.
    wxStaticText* m_promptText;

private:
    static wxString DefaultTitle();
};

// The prompt the DISPLAYPINPAD command shows for one PIN label.
class P11PinPadDialog : public PinPadDialog
{
public:
    explicit P11PinPadDialog(const wxString& pinLabel);
    ~P11PinPadDialog() override;
};

#endif
