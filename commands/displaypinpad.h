// SPDX-License-Identifier: Apache-2.0
#ifndef QUELSOR_COMMANDS_DISPLAYPINPAD_H
#define QUELSOR_COMMANDS_DISPLAYPINPAD_H

#include <wx/string.h>

class PinPadDialog;

// The two steps of DISPLAYPINPAD that decide what the prompt says.

// The PIN label for the argument token (null when the line has none): the
// label argument's, else "PIN".
wxString PinPadLabel(const char* token);

// Puts label in place of the "%s" of the prompt's template, shown as the
// label's own characters; the window keeps the size it had for the template.
void FillPinPadPrompt(PinPadDialog& dialog, const wxString& label);

#endif
