// SPDX-License-Identifier: Apache-2.0
#ifndef QUELSOR_COMMANDS_DISPLAYPINPAD_H
#define QUELSOR_COMMANDS_DISPLAYPINPAD_H

#include <wx/string.h>

// The PIN label for the argument token (null when the line has none): the
// label argument's, else "PIN".
wxString PinPadLabel(const char* token);

#endif
