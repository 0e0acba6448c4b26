// SPDX-License-Identifier: Apache-2.0
#ifndef QUELSOR_DIALOGS_PINDIALOG_H
#define QUELSOR_DIALOGS_PINDIALOG_H

#include "dialogs/windowstyles.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

// The PIN entry window as laid out: a caption, a masked field and OK/Cancel.
// It holds no behaviour; the one event it reacts to goes to OnPinText, whose
// default only passes the event on.
class PinDialog : public wxDialog
{
public:
    // The title is the translated format the behaviour class fills with the
    // PIN label.
    PinDialog(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = DefaultTitle(),
              const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(-1, -1),
              long style = kAnswerDialogStyle);
    ~PinDialog() override;

    // Children of the dialog, destroyed with it. Public so that the command
    // showing the dialog can read the field once ShowModal has returned.
    wxStaticText* m_labelText;
    wxTextCtrl* m_pinText;
    wxButton* m_okButton;
    wxButton* m_cancelButton;

protected:
    // Every text change of the PIN field.
    virtual void OnPinText(wxCommandEvent& event);

private:
    static wxString DefaultTitle();
};

// The PIN entry dialog for one PIN label: the label fills the title and the
// caption, and OK is available only once the field holds 4 characters.
class P11PinDialog : public PinDialog
{
public:
    explicit P11PinDialog(const wxString& pinLabel);
    ~P11PinDialog() override;

protected:
    void OnPinText(wxCommandEvent& event) override;
};

#endif
