// SPDX-License-Identifier: Apache-2.0
#include "commands/commands.h"
#include "dialogs/pinpaddialog.h"
#include "toolkit/present.h"
#include "wire/channel.h"
#include "wire/label.h"
#include "wire/tokens.h"

void DisplayPinPadCommand(const LineChannel& channel)
{
    const wxString label = PinLabelFromToken(NextToken(), "PIN");

    // The caller has its answer before any window exists: it goes on to talk
    // to the reader while the prompt is still being built.
    channel.writeLine(kAcknowledgeLine);
    // Answered already; without a seat the prompt would kill the process.
    if (!DisplayHasSeat())
        return;

    P11PinPadDialog dialog(label);

    // Nothing here ends the prompt: it stays until the window system closes
    // it or the caller ends the process. Either way nothing more is written.
    dialog.ShowModal();
}
