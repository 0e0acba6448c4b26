// SPDX-License-Identifier: Apache-2.0
#ifndef QUELSOR_COMMANDS_GETPINROLE_H
#define QUELSOR_COMMANDS_GETPINROLE_H

#include <string>

#include <wx/arrstr.h>
#include <wx/string.h>

// The label of every remaining argument token that is a label argument, in
// request order, duplicates kept, converted from the locale's multibyte
// encoding; other tokens are dropped.
wxArrayString CollectRoleLabels();

// The bytes that answer for the chosen label: its text in the locale's
// multibyte encoding, the inverse of how labels enter the list; empty when
// that encoding cannot represent it.
std::string ChosenRoleBytes(const wxString& chosen);

#endif
