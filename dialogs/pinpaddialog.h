// SPDX-License-Identifier: Apache-2.0
#ifndef QUELSOR_DIALOGS_PINPADDIALOG_H
#define QUELSOR_DIALOGS_PINPADDIALOG_H

#include <wx/dialog.h>
#include <wx/stattext.h>

// Layout of the PIN pad prompt: one centred text telling the user to type the
// PIN on the reader's own keypad. It has no button and no input field, so
// nothing the user types ends it; only the window system's close request or
// the end of the process does.
class PinPadDialog : public wxDialog
{
public:
    PinPadDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize, long style = wxCAPTION | wxSTAY_ON_TOP);
    ~PinPadDialog() override;

    // The prompt; created with the translated template whose "%s" the
    // command replaces with the PIN label. Owned by the dialog's window tree.
    wxStaticText* m_promptText;
};

// The prompt the DISPLAYPINPAD command shows.
class P11PinPadDialog : public PinPadDialog
{
public:
    P11PinPadDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize, long style = wxCAPTION | wxSTAY_ON_TOP);
    ~P11PinPadDialog() override;
};

#endif
