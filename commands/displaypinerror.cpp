// SPDX-License-Identifier: Apache-2.0
#include "commands/commands.h"
#include "toolkit/present.h"
#include "dialogs/translate.h"
#include "wire/channel.h"
#include "wire/label.h"
#include "wire/tokens.h"

#include <wx/msgdlg.h>

void DisplayPinErrorCommand(const LineChannel& channel)
{
    const wxString label = PinLabelFromToken(NextToken(), "PIN");
    // The label is an argument of the format, never part of it.
    const wxString message = wxString::Format(Translate("The %s value is incorrect"), label);
    const wxString caption = Translate("PIN Incorrect");
    // No seat, no box (it would kill the process): the caller learns that
    // the user was not told.
    if (!DisplayHasSeat())
        return channel.writeLine(kRefusedLine);

    // Whatever closes the box, the caller only learns it was seen. Its
    // button says the catalog's word for OK: left to itself GTK shows its
    // stock label, which in some languages means something else (in Arabic
    // it reads "Yes"). Where the catalog keeps the English word, the stock
    // label stays, as on the OK buttons of the other windows.
    wxMessageDialog box(nullptr, message, caption, wxOK | wxICON_ERROR | wxCENTRE | wxSTAY_ON_TOP);
    const wxString ok = Translate("OK");
    if (ok != "OK")
        box.SetOKLabel(ok);
    box.ShowModal();
    channel.writeLine(kAcknowledgeLine);
}
