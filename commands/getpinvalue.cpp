// SPDX-License-Identifier: Apache-2.0
#include "commands/commands.h"
#include "dialogs/pindialog.h"
#include "toolkit/present.h"
#include "toolkit/securebuffer.h"
#include "wire/channel.h"
#include "wire/label.h"
#include "wire/pinreply.h"
#include "wire/tokens.h"

// The line buffer is not used: the value reply is made in locked memory of
// its own (WritePinReply).
void GetPinValueCommand(const LineChannel& channel, char*, int)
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
        // The UTF-8 text in the field's own locked buffer, read in place:
        // never a wxString, which would copy it to the heap.
        std::size_t bytes = 0;
        const char* pin = FieldTextInPlace(dialog.m_pinText, bytes);
        WritePinReply(channel.writeLine, pin, bytes);
    }
    else
    {
        channel.writeLine(kRefusedLine);
    }
}
