// SPDX-License-Identifier: Apache-2.0
#include "commands/commands.h"
#include "commands/displaypinpad.h"
#include "dialogs/pinpaddialog.h"
#include "wire/channel.h"
#include "wire/label.h"
#include "wire/tokens.h"

wxString PinPadLabel(const char* token)
{
    return PinLabelFromToken(token, "PIN");
}

void DisplayPinPadCommand(const LineChannel& channel)
{
    const wxString label = PinPadLabel(NextToken());

    // The caller has its answer before any window exists: it goes on to talk
    // to the reader while the prompt is still being built.
    channel.writeLine(kAcknowledgeLine);

    P11PinPadDialog dialog(label);

    // Nothing here ends the prompt: it stays until the window system closes
    // it or the caller ends the process. Either way nothing more is written.
    dialog.ShowModal();
}
