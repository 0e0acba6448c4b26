// SPDX-License-Identifier: Apache-2.0
#include "commands/commands.h"
#include "dialogs/pindialog.h"
#include "toolkit/present.h"
#include "wire/channel.h"
#include "wire/label.h"
#include "wire/pinreply.h"
#include "wire/tokens.h"

void GetPinValueCommand(const LineChannel& channel, char* line, int size)
{
    // Tokens after the label argument are not looked at.
    const wxString label = PinLabelFromToken(NextToken(), "User PIN");
    if (!DisplayHasSeat())
        return channel.writeLine(kRefusedLine);

    // The reply goes out while the dialog, and with it the field, still
    // exists; the dialog empties the field and is destroyed when the command
    // returns.
    P11PinDialog dialog(label);
    if (dialog.ShowModal() == wxID_OK)
    {
        wxString pin = dialog.m_pinText->GetValue();
        WritePinReply(channel.writeLine, pin, line, size);
        WipeString(pin);
    }
    else
    {
        channel.writeLine(kRefusedLine);
    }
}
