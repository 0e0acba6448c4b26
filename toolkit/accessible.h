// SPDX-License-Identifier: Apache-2.0
#ifndef QUELSOR_TOOLKIT_ACCESSIBLE_H
#define QUELSOR_TOOLKIT_ACCESSIBLE_H

#include <wx/string.h>

class wxComboBox;
class wxDialog;
class wxStaticText;
class wxTextCtrl;

// What the agent's windows tell a screen reader, and what they refuse to hand
// to other programs on the accessibility bus. wx has no API for any of it, so
// each function reaches GTK's accessible objects (ATK) through GetHandle().
// Every one may be called before the window is shown, and does nothing
// harmful when no accessibility bus is running.

// The window reads as a dialog ("Please enter your User PIN dialog") instead
// of the "frame" GTK gives every top-level window.
void ExposeAsDialog(wxDialog* dialog);

// The PIN field carries its own name (the PIN label, without the caption's
// colon) and a description of what OK waits for.
void DescribePinField(wxTextCtrl* field, const wxString& name, const wxString& description);

// Any program on the user's accessibility bus may ask an entry to copy or cut
// its text; GTK's entry accessible serves the real characters of a masked
// field. This makes both do nothing for masked fields: no byte of the PIN
// reaches a clipboard, and a cut leaves the field as it is.
void RefusePinCopy(wxTextCtrl* field);

// When the window goes, anything this process holds on the CLIPBOARD or
// PRIMARY selection is given up before the modal loop ends: that is when GTK
// hands its clipboard to a clipboard manager, which would keep it after the
// agent is gone.
void ClearClipboardOnHide(wxDialog* dialog);

// A read-only combo box changes its shown text on Up and Down without the
// screen reader taking it as something to say. Renaming the focused text part
// after the chosen entry does: the reader speaks a name change of the object
// that has the focus.
void AnnounceChoice(wxComboBox* combo);

// The PIN pad prompt has no control: GTK gives the focus to the dialog's own
// unnamed panel, which reads as a bare "panel". The window reads as an alert
// and the panel takes the prompt for its name (as the prompt reads now, and
// again when the window is shown), so the prompt is what the reader says,
// once.
void AnnouncePrompt(wxDialog* dialog, wxStaticText* prompt);

#endif
