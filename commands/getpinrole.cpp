// SPDX-License-Identifier: Apache-2.0
#include "commands/commands.h"
#include "toolkit/present.h"
#include "dialogs/roledialog.h"
#include "wire/base64.h"
#include "wire/channel.h"
#include "wire/label.h"
#include "wire/tokens.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <wx/arrstr.h>
#include <wx/combobox.h>
#include <wx/strconv.h>

namespace
{
// The label of every remaining argument token that is a label argument, in
// request order, duplicates kept, converted from the locale's multibyte
// encoding; other tokens are dropped.
wxArrayString CollectRoleLabels()
{
    wxArrayString labels;
    for (const char* token = NextToken(); token != nullptr; token = NextToken())
    {
        std::string label;
        if (LabelBytes(Base64Decode(token), label))
            labels.Add(wxString(label.c_str(), wxConvLibc));
    }
    return labels;
}

// The bytes that answer for the chosen label; empty when the locale's
// encoding cannot represent it.
std::string ChosenRoleBytes(const wxString& chosen)
{
    // Back through the converter the label came in with, so that the caller
    // gets the very bytes it offered. wxConvLocal is not that converter here:
    // under LANG=C the toolkit runs the C library in C.UTF-8 while
    // wxConvLocal stays Latin-1, and "Clé" would come back as 43 6C E9.
    const wxScopedCharBuffer bytes = chosen.mb_str(wxConvLibc);
    return bytes.data() != nullptr ? std::string(bytes.data()) : std::string();
}
} // namespace

void GetPinRoleCommand(const LineChannel& channel, char* line, int size)
{
    if (!DisplayHasSeat())
        return channel.writeLine(kRefusedLine);

    // Every token is taken before the window exists: the reply is formatted
    // into the same line buffer afterwards.
    P11RoleDialog dialog(CollectRoleLabels());

    if (dialog.ShowModal() != wxID_OK)
    {
        channel.writeLine(kRefusedLine);
        return;
    }

    const std::string chosen = ChosenRoleBytes(dialog.m_pinTypeCombo->GetStringSelection());
    char* base64 = Base64Encode(reinterpret_cast<const unsigned char*>(chosen.c_str()),
                                static_cast<int>(std::strlen(chosen.c_str())));
    WriteValueReply(channel.writeLine, line, size, base64);
    std::free(base64);
}
