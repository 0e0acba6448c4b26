// SPDX-License-Identifier: Apache-2.0
#include "commands/getpinrole.h"

#include "commands/commands.h"
#include "dialogs/present.h"
#include "dialogs/roledialog.h"
#include "dialogs/translate.h"
#include "wire/base64.h"
#include "wire/channel.h"
#include "wire/label.h"
#include "wire/tokens.h"

#include <cstdlib>
#include <cstring>

#include <wx/combobox.h>
#include <wx/strconv.h>

std::vector<std::string> CollectRoleLabels()
{
    std::vector<std::string> labels;
    for (const char* token = NextToken(); token != nullptr; token = NextToken())
    {
        std::string label;
        if (LabelBytes(Base64Decode(token), label))
            labels.push_back(label);
    }
    return labels;
}

void FillRoleDialog(P11RoleDialog& dialog, const std::vector<std::string>& labels)
{
    for (const std::string& label : labels)
        dialog.m_pinTypeCombo->Append(wxString(label.c_str(), wxConvLibc));
    // On an empty list this selects nothing and raises nothing.
    dialog.m_pinTypeCombo->SetSelection(0);
    dialog.Layout();
    dialog.Centre(wxBOTH);
    dialog.SetFocus();
}

std::string ChosenRoleBytes(const wxString& chosen)
{
    // Back through the converter the label came in with, so that the caller
    // gets the very bytes it offered. wxConvLocal is not that converter here:
    // under LANG=C the toolkit runs the C library in C.UTF-8 while
    // wxConvLocal stays Latin-1, and "Clé" would come back as 43 6C E9.
    const wxScopedCharBuffer bytes = chosen.mb_str(wxConvLibc);
    return bytes.data() != nullptr ? std::string(bytes.data()) : std::string();
}

void GetPinRoleCommand(const LineChannel& channel, char* line, int size)
{
    // Every token is taken before the window exists: the reply is formatted
    // into the same line buffer afterwards.
    const std::vector<std::string> labels = CollectRoleLabels();
    if (!DisplayHasSeat())
        return channel.writeLine(kRefusedLine);

    P11RoleDialog dialog(Translate("Select PIN"));
    FillRoleDialog(dialog, labels);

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
