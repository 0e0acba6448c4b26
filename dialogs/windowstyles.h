// SPDX-License-Identifier: Apache-2.0
#ifndef QUELSOR_DIALOGS_WINDOWSTYLES_H
#define QUELSOR_DIALOGS_WINDOWSTYLES_H

#include <wx/dialog.h>

// The window styles of the agent's dialogs, the defaults of their layout
// constructors. Each window is kept above the others, since it opens in the
// middle of someone's work in another program, and none can be resized.

// A window the user answers (PIN entry, role selection): the standard dialog
// frame, whose close box answers like Cancel.
constexpr long kAnswerDialogStyle = wxDEFAULT_DIALOG_STYLE | wxSTAY_ON_TOP;

// The PIN pad prompt: a title bar with the title only, no close box and no
// system menu, as the user has nothing to answer in it.
constexpr long kNoticeDialogStyle = wxCAPTION | wxSTAY_ON_TOP;

#endif
