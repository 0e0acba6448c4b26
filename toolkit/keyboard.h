// SPDX-License-Identifier: Apache-2.0
#ifndef QUELSOR_TOOLKIT_KEYBOARD_H
#define QUELSOR_TOOLKIT_KEYBOARD_H

#include <wx/string.h>

class wxTextCtrl;

// How the PIN field meets the keyboards people really have. A PIN the user
// did not mean costs a try on the card, so the field keeps keys where they
// belong, says when the keys typed other characters than the user probably
// meant, and draws nothing in clear. wx has no API for any of it: each
// function reaches GTK through the field's handle.

// Tells input methods, on-screen keyboards and the Wayland text-input
// protocol that the field holds a password. "Password", not "PIN": the PIN
// of a token may hold letters.
void MarkAsPassword(wxTextCtrl* field);

// The keypad types its digits in the field whatever Num Lock says. With Num
// Lock off its keys are arrows, Home, End and Page keys: they would move the
// focus out of the field (keypad 2 to Cancel, where keypad Enter then
// cancels) or the caret inside it (digits typed after keypad 7 land before
// the earlier ones). Keypad Enter still confirms, as Return does.
void TypeKeypadDigits(wxTextCtrl* field);

// While the field holds a decimal digit other than 0-9 (Persian, Arabic and
// other keyboards type their own) or a character that a number key types
// without Shift where Shift types the digit (AZERTY, Czech), a warning icon
// shows at the field's start, its tooltip and the field's accessible
// description name what to do. It never blocks: the PIN stays the bytes
// typed. Call after the field's accessible description is set: the warning
// is added to it, and taken away again.
void WarnOfOtherDigits(wxTextCtrl* field, const wxString& otherDigits, const wxString& shiftDigits);

// Dead keys, Compose sequences and Ctrl+Shift+U character codes are composed
// beside the field, not inside it: GTK draws a pending sequence in the field
// as it is, underlined, also where the field masks what it holds. The
// composed character still arrives in the field.
void ComposeOutOfSight(wxTextCtrl* field);

// What WarnOfOtherDigits shows now; empty when it shows nothing.
wxString DigitWarningShown(wxTextCtrl* field);

#endif
