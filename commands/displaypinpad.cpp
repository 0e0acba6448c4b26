// SPDX-License-Identifier: Apache-2.0
#include "commands/commands.h"
#include "commands/displaypinpad.h"
#include "dialogs/pinpaddialog.h"
#include "dialogs/present.h"
#include "dialogs/translate.h"
#include "wire/channel.h"
#include "wire/label.h"
#include "wire/tokens.h"

#include <wx/control.h>

wxString PinPadLabel(const char* token)
{
    return PinLabelFromToken(token, "PIN");
}

void FillPinPadPrompt(PinPadDialog& dialog, const wxString& label)
{
    // The label is an argument of the format, never part of it, and its "&"
    // are escaped so that the static text shows them instead of taking them
    // as mnemonic markers.
    wxStaticText* prompt = dialog.m_promptText;
    prompt->SetLabel(wxString::Format(prompt->GetLabel(), wxControl::EscapeMnemonics(label)));
}

void DisplayPinPadCommand(const LineChannel& channel)
{
    const wxString label = PinPadLabel(NextToken());

    // The caller has its answer before any window exists: it goes on to talk
    // to the reader while the prompt is still being built.
    channel.writeLine(kAcknowledgeLine);
    // Answered already; without a seat the prompt would kill the process.
    if (!DisplayHasSeat())
        return;

    P11PinPadDialog dialog(nullptr, wxID_ANY, Translate("PIN Pad Authentication"), wxDefaultPosition,
                           wxDefaultSize, wxCAPTION | wxSTAY_ON_TOP);
    dialog.SetFocus();
    FillPinPadPrompt(dialog, label);

    // Nothing here ends the prompt: it stays until the window system closes
    // it or the caller ends the process. Either way nothing more is written.
    dialog.ShowModal();
}
