// SPDX-License-Identifier: Apache-2.0
#include "toolkit/accessible.h"

#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <gtk/gtk.h>

namespace
{
AtkObject* AccessibleOf(GtkWidget* widget)
{
    return widget != nullptr ? gtk_widget_get_accessible(widget) : nullptr;
}

AtkObject* AccessibleOf(wxWindow* window)
{
    return AccessibleOf(static_cast<GtkWidget*>(window->GetHandle()));
}

// GTK's entry accessible as it was before RefusePinCopy took its place;
// visible entries still go there.
using TextRangeCall = void (*)(AtkEditableText*, gint, gint);
TextRangeCall g_entryCopy = nullptr;
TextRangeCall g_entryCut = nullptr;

// A masked entry, or one whose widget is already gone: nothing to copy.
bool IsMaskedEntry(AtkEditableText* text)
{
    GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(text));
    return widget == nullptr || !GTK_IS_ENTRY(widget) || !gtk_entry_get_visibility(GTK_ENTRY(widget));
}

void CopyUnlessMasked(AtkEditableText* text, gint start, gint end)
{
    if (!IsMaskedEntry(text) && g_entryCopy != nullptr)
        g_entryCopy(text, start, end);
}

void CutUnlessMasked(AtkEditableText* text, gint start, gint end)
{
    if (!IsMaskedEntry(text) && g_entryCut != nullptr)
        g_entryCut(text, start, end);
}

void ClearSelectionsWeHold(GtkWidget* window, gpointer)
{
    // gtk_clipboard_clear gives a selection up only while this process owns
    // it, so another program's clipboard is never touched.
    gtk_clipboard_clear(gtk_widget_get_clipboard(window, GDK_SELECTION_CLIPBOARD));
    gtk_clipboard_clear(gtk_widget_get_clipboard(window, GDK_SELECTION_PRIMARY));
}

void NameEntryAfterChoice(GtkComboBox* combo, gpointer)
{
    GtkWidget* entry = gtk_bin_get_child(GTK_BIN(combo));
    AtkObject* accessible = AccessibleOf(entry);
    if (accessible == nullptr)
        return;
    gchar* chosen = gtk_combo_box_text_get_active_text(GTK_COMBO_BOX_TEXT(combo));
    atk_object_set_name(accessible, chosen != nullptr ? chosen : "");
    g_free(chosen);
}

// Where AnnouncePrompt keeps the dialog's panel on its GTK window.
const char kFocusHolder[] = "quelsor-focus-holder";

void NameFocusHolderByPrompt(GtkWidget* window, gpointer promptLabel)
{
    atk_object_set_role(AccessibleOf(window), ATK_ROLE_ALERT);
    // The client-area panel wx puts in every top-level window takes the
    // focus, as there is no control to take it. Named after the prompt, it
    // is what the reader says on focus; as a filler it gets no role word.
    // The alert then does not say the prompt a second time: a label inside a
    // container that bears its text counts as that container's.
    GtkWidget* holder = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(window), kFocusHolder));
    if (AtkObject* panel = AccessibleOf(holder))
    {
        atk_object_set_role(panel, ATK_ROLE_FILLER);
        atk_object_set_name(panel, gtk_label_get_text(GTK_LABEL(promptLabel)));
    }
}
} // namespace

void ExposeAsDialog(wxDialog* dialog)
{
    atk_object_set_role(AccessibleOf(dialog), ATK_ROLE_DIALOG);
}

void DescribePinField(wxTextCtrl* field, const wxString& name, const wxString& description)
{
    AtkObject* accessible = AccessibleOf(field);
    atk_object_set_name(accessible, name.utf8_str());
    atk_object_set_description(accessible, description.utf8_str());
}

void RefusePinCopy(wxTextCtrl* field)
{
    // The copy and cut calls live in the interface table of the accessible's
    // class, shared by every entry of that class: replaced once, and the
    // replacements hand visible entries on to GTK's own.
    AtkObject* accessible = AccessibleOf(field);
    auto* editable = static_cast<AtkEditableTextIface*>(
        g_type_interface_peek(G_OBJECT_GET_CLASS(accessible), ATK_TYPE_EDITABLE_TEXT));
    if (editable == nullptr || editable->copy_text == CopyUnlessMasked)
        return;
    g_entryCopy = editable->copy_text;
    g_entryCut = editable->cut_text;
    editable->copy_text = CopyUnlessMasked;
    editable->cut_text = CutUnlessMasked;
}

void ClearClipboardOnHide(wxDialog* dialog)
{
    // wx hides the window before its modal loop returns, and GTK stores the
    // clipboard with a clipboard manager only once that loop has returned.
    g_signal_connect(dialog->GetHandle(), "hide", G_CALLBACK(ClearSelectionsWeHold), nullptr);
}

void AnnounceChoice(wxComboBox* combo)
{
    GtkWidget* widget = static_cast<GtkWidget*>(combo->GetHandle());
    if (!GTK_IS_COMBO_BOX_TEXT(widget))
        return;
    g_signal_connect(widget, "changed", G_CALLBACK(NameEntryAfterChoice), nullptr);
}

void AnnouncePrompt(wxDialog* dialog, wxStaticText* prompt)
{
    // Set now, before the window exists for a screen reader, and again when
    // it is shown, in case the prompt's text changed in between.
    GtkWidget* window = static_cast<GtkWidget*>(dialog->GetHandle());
    g_object_set_data(G_OBJECT(window), kFocusHolder, dialog->m_wxwindow);
    NameFocusHolderByPrompt(window, prompt->GetHandle());
    g_signal_connect(window, "show", G_CALLBACK(NameFocusHolderByPrompt), prompt->GetHandle());
}
