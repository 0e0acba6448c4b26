// SPDX-License-Identifier: Apache-2.0
#ifndef QUELSOR_TOOLKIT_SIZING_H
#define QUELSOR_TOOLKIT_SIZING_H

class wxWindow;

// The control is never laid out lower than GTK asks for it. wx's best
// height of a text field falls short of GTK's minimum, and falls further as
// the text scale grows (26 px at 1.0, 19 px at 1.75, where GTK asks for 34):
// the field is squashed and its masks overflow. Call before the dialog is
// fitted, so that the dialog grows instead.
void KeepToolkitHeight(wxWindow* control);

#endif
