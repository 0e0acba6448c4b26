// SPDX-License-Identifier: Apache-2.0
// wx has no API for GTK's own size request; it is read through the handle.
#include "toolkit/sizing.h"

#include <wx/window.h>

#include <gtk/gtk.h>

namespace
{
// The least height GTK lays the widget out at with the theme and the text
// scale in force; the style is resolved on demand, so it is right before
// the window is shown.
int ToolkitMinimumHeight(wxWindow* control)
{
    gint minimum = 0;
    gtk_widget_get_preferred_height(static_cast<GtkWidget*>(control->GetHandle()), &minimum, nullptr);
    return minimum;
}
} // namespace

void KeepToolkitHeight(wxWindow* control)
{
    const int minimum = ToolkitMinimumHeight(control);
    if (control->GetBestSize().y < minimum)
        control->SetMinSize(wxSize(-1, minimum));
}
