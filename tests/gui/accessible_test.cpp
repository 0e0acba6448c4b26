// SPDX-License-Identifier: Apache-2.0
// What the dialogs give to programs on the accessibility bus and leave on the
// clipboard, checked inside the process through GTK's own objects.
#include "dialogs/pindialog.h"
#include "dialogs/roledialog.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <string>
#include <wx/combobox.h>

namespace
{
// Whether a window of this process owns the selection on the display.
bool WeOwn(GdkAtom selection)
{
    return gdk_selection_owner_get(selection) != nullptr;
}

AtkEditableText* EditableOf(wxWindow* window)
{
    return ATK_EDITABLE_TEXT(gtk_widget_get_accessible(static_cast<GtkWidget*>(window->GetHandle())));
}

std::string ClipboardText()
{
    gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    const std::string copy = text != nullptr ? text : "";
    g_free(text);
    return copy;
}

// Copy and cut of the masked field, as a program on the bus calls them, give
// nothing and change nothing; a plain entry of the same process still copies,
// so only masked fields lost the call.
TEST(AccessibleEdit, MaskedFieldRefusesCopyAndCutPlainEntryCopies)
{
    P11PinDialog dialog("User PIN");
    wxTextCtrl plain(&dialog, wxID_ANY, "visible text");
    dialog.m_pinText->ChangeValue("7394");
    gtk_clipboard_clear(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));

    atk_editable_text_copy_text(EditableOf(dialog.m_pinText), 0, 4);
    EXPECT_FALSE(WeOwn(GDK_SELECTION_CLIPBOARD));
    atk_editable_text_cut_text(EditableOf(dialog.m_pinText), 0, 4);
    EXPECT_FALSE(WeOwn(GDK_SELECTION_CLIPBOARD));
    EXPECT_EQ(dialog.m_pinText->GetValue(), "7394");

    atk_editable_text_copy_text(EditableOf(&plain), 0, 7);
    EXPECT_TRUE(WeOwn(GDK_SELECTION_CLIPBOARD));
    EXPECT_EQ(ClipboardText(), "visible");
    gtk_clipboard_clear(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
}

// Whatever the process holds on the clipboard or as the primary selection is
// given up as the PIN dialog hides, before its modal loop would end and GTK
// would hand the clipboard to a clipboard manager.
TEST(ClipboardOnHide, GivenUpWhenThePinDialogHides)
{
    P11PinDialog dialog("User PIN");
    dialog.Show();
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), "kept", -1);
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_PRIMARY), "kept", -1);
    ASSERT_TRUE(WeOwn(GDK_SELECTION_CLIPBOARD));
    ASSERT_TRUE(WeOwn(GDK_SELECTION_PRIMARY));

    dialog.Hide();
    EXPECT_FALSE(WeOwn(GDK_SELECTION_CLIPBOARD));
    EXPECT_FALSE(WeOwn(GDK_SELECTION_PRIMARY));
}

// The focused text part of the role list is named after the chosen entry,
// from the first selection on, which is the change a screen reader speaks.
TEST(RoleChoiceName, FollowsTheSelection)
{
    wxArrayString labels;
    labels.Add("User PIN");
    labels.Add("Admin PIN");
    P11RoleDialog dialog(labels);
    GtkWidget* entry = gtk_bin_get_child(GTK_BIN(dialog.m_pinTypeCombo->GetHandle()));
    ASSERT_NE(entry, nullptr);
    AtkObject* accessible = gtk_widget_get_accessible(entry);
    EXPECT_STREQ(atk_object_get_name(accessible), "User PIN");

    for (const char* chosen : {"Admin PIN", "User PIN"})
    {
        dialog.m_pinTypeCombo->SetStringSelection(chosen);
        EXPECT_STREQ(atk_object_get_name(accessible), chosen);
    }
}
} // namespace
