// SPDX-License-Identifier: Apache-2.0
#include "app/myapp.h"
#include "dialogs/pindialog.h"
#include "protocol/channel.h"
#include "protocol/commands.h"
#include "protocol/dispatch.h"
#include "protocol/label.h"
#include "protocol/pinreply.h"

void GetPinValueCommand(char* line, int size)
{
    // Tokens after the label argument are not looked at.
    const wxString label = PinLabelFromToken(NextToken(), "User PIN");

    // The reply goes out while the dialog, and with it the field, still
    // exists; the dialog empties the field and is destroyed when the command
    // returns.
    P11PinDialog dialog(label);
    if (dialog.ShowModal() == wxID_OK)
    {
        wxString pin = dialog.m_pinText->GetValue();
        WritePinReply(pin, line, size);
        WipeString(pin);
    }
    else
    {
        MyApp::WriteLine(kRefusedLine);
    }
}
