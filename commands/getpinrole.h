// SPDX-License-Identifier: Apache-2.0
#ifndef QUELSOR_COMMANDS_GETPINROLE_H
#define QUELSOR_COMMANDS_GETPINROLE_H

#include <string>
#include <vector>

#include <wx/string.h>

class P11RoleDialog;

// The steps of GETPINROLE between the request line and the modal loop, apart
// so that they can be run on a dialog that is never shown.

// The label bytes of every remaining argument token that is a label
// argument, in request order, duplicates kept; other tokens are dropped.
std::vector<std::string> CollectRoleLabels();

// Offers the labels in the dialog's list (from the locale's multibyte
// encoding), selects the first, lays the dialog out within its present size,
// centres it and gives the list the focus.
void FillRoleDialog(P11RoleDialog& dialog, const std::vector<std::string>& labels);

// The bytes that answer for the chosen label: its text in the locale's
// multibyte encoding, the inverse of how labels enter the list; empty when
// that encoding cannot represent it.
std::string ChosenRoleBytes(const wxString& chosen);

#endif
