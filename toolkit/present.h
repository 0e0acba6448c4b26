// SPDX-License-Identifier: Apache-2.0
#ifndef QUELSOR_TOOLKIT_PRESENT_H
#define QUELSOR_TOOLKIT_PRESENT_H

// How the agent's windows get the keyboard on a real desktop. The agent is
// started by a library inside another program, often while the user types
// into that program; the PIN must reach the agent's window and nothing else.

// Once the toolkit runs, and before any window exists. First the startup
// notification: an ID inherited from the host program is dropped (its old
// time makes window managers refuse the dialog the keyboard), and on
// Wayland a caller's XDG_ACTIVATION_TOKEN becomes the activation token.
// Then every top-level window the agent shows (dialogs and the message box)
// asks for the keyboard when it is mapped, asks again as the user's own
// action if the window manager refused (on Wayland: hands the caller's
// token to the shown window once more), and, while it still has no
// keyboard, greys its content and asks for the user's attention instead of
// looking ready (unless it has no control that takes keys).
void PresentWindowsWhenShown();

// False when the display has no input seat at all (a Wayland compositor
// without any seat): the toolkit's modal loop dereferences the seat's
// pointer and would kill the process, and nobody could type anyway.
bool DisplayHasSeat();

#endif
