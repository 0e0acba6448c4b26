// SPDX-License-Identifier: Apache-2.0
// A shown dialog in this process, on the test X server without a window
// manager: it takes the keyboard by itself, and when another window takes
// the keyboard away it greys its content and asks for attention until it has
// the keyboard back, with the focus where it was.
#include "dialogs/pindialog.h"
#include "dialogs/roledialog.h"
#include "toolkit/present.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gdk/gdkx.h>
#include <X11/XKBlib.h>
#include <wx/arrstr.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/window.h>

namespace
{
// Runs GTK's main context until the condition holds or the time is up. The
// condition is a state of GTK's objects, which no event announces to a
// test: it is looked at again every 5 ms.
bool PumpUntil(const std::function<bool()>& condition, int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end)
    {
        if (condition())
            return true;
        while (g_main_context_iteration(nullptr, FALSE))
        {
        }
        g_usleep(5000);
    }
    return condition();
}

// Runs GTK's main context for a time. Only for what must NOT happen within
// that time (no greying while the dialog's own list is open), and for
// letting the dialog's own timers pass: there is no event to wait for.
void Pump(int milliseconds)
{
    PumpUntil([] { return false; }, milliseconds);
}

GtkWindow* Gtk(wxWindow& window)
{
    return GTK_WINDOW(window.GetHandle());
}

bool Active(wxWindow& window)
{
    return gtk_window_is_active(Gtk(window));
}

bool Greyed(wxWindow& control)
{
    return !gtk_widget_is_sensitive(control.GetHandle());
}

class PresentTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        PresentWindowsWhenShown();
    }
};

TEST_F(PresentTest, DialogWithoutKeyboardGreysAndAsksForAttentionUntilItHasItBack)
{
    P11PinDialog dialog("User PIN");
    dialog.Show();
    ASSERT_TRUE(PumpUntil([&] { return Active(dialog); }, 5000)) << "the dialog never took the keyboard";
    EXPECT_FALSE(Greyed(*dialog.m_pinText));
    EXPECT_FALSE(gtk_window_get_urgency_hint(Gtk(dialog)));
    EXPECT_EQ(wxWindow::FindFocus(), dialog.m_pinText);

    {
        // Another window of the display takes the keyboard, after the time
        // the dialog gives a window manager.
        wxFrame thief(nullptr, wxID_ANY, "Thief");
        thief.Show();
        ASSERT_TRUE(PumpUntil([&] { return Active(thief) && !Active(dialog); }, 5000));
        EXPECT_TRUE(PumpUntil([&] { return Greyed(*dialog.m_pinText); }, 2000))
            << "the field looks ready while the keys go elsewhere";
        EXPECT_TRUE(Greyed(*dialog.m_cancelButton));
        EXPECT_TRUE(gtk_window_get_urgency_hint(Gtk(dialog)));
    }

    // The user clicks the dialog: the keyboard, the content and the focus
    // come back.
    gtk_window_present_with_time(Gtk(dialog), GDK_CURRENT_TIME);
    ASSERT_TRUE(PumpUntil([&] { return Active(dialog); }, 5000));
    // The content comes back as the dialog turns active: wait for that
    // state rather than for a time.
    EXPECT_TRUE(PumpUntil([&] { return !Greyed(*dialog.m_pinText); }, 2000)) << "the content stayed grey";
    EXPECT_FALSE(gtk_window_get_urgency_hint(Gtk(dialog)));
    EXPECT_EQ(wxWindow::FindFocus(), dialog.m_pinText);
    // OK stays as the dialog left it: disabled while the field is empty.
    EXPECT_FALSE(dialog.m_okButton->IsEnabled());
    dialog.Hide();
}
// The role list's popup takes the keyboard from the dialog while it is
// open; the dialog is still the one the user works in, and must look ready.
TEST_F(PresentTest, OwnListOpenKeepsTheDialogReady)
{
    wxArrayString labels;
    labels.Add("User PIN");
    labels.Add("Admin PIN");
    P11RoleDialog dialog(labels);
    dialog.Show();
    ASSERT_TRUE(PumpUntil([&] { return Active(dialog); }, 5000)) << "the dialog never took the keyboard";
    // Past the time the dialog gives a window manager: from then on, losing
    // the keyboard greys it at once.
    Pump(600);

    GtkComboBox* combo = GTK_COMBO_BOX(dialog.m_pinTypeCombo->GetHandle());
    gtk_combo_box_popup(combo);
    ASSERT_TRUE(PumpUntil([&] { return !Active(dialog); }, 5000)) << "the list's popup did not take the keyboard";
    Pump(50);
    EXPECT_FALSE(Greyed(*dialog.m_pinTypeCombo)) << "greyed while its own list is open";
    EXPECT_FALSE(gtk_window_get_urgency_hint(Gtk(dialog)));

    gtk_combo_box_popdown(combo);
    ASSERT_TRUE(PumpUntil([&] { return Active(dialog); }, 5000));
    EXPECT_FALSE(Greyed(*dialog.m_pinTypeCombo));
    dialog.Hide();
}
// GTK's own Caps Lock warning at the PIN field's end still comes and goes
// with Caps Lock, beside the warning of other digits at its start, which it
// leaves alone. Caps Lock holds for the whole X server: this test has the
// input lock, and puts it back whatever happens.
TEST_F(PresentTest, CapsLockWarningStaysBesideTheDigitWarning)
{
    struct CapsLock
    {
        Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
        void Set(bool on)
        {
            XkbLockModifiers(display, XkbUseCoreKbd, LockMask, on ? LockMask : 0);
            XFlush(display);
        }
        ~CapsLock() { Set(false); }
    } capsLock;

    P11PinDialog dialog("User PIN");
    dialog.Show();
    ASSERT_TRUE(PumpUntil([&] { return Active(dialog); }, 5000)) << "the dialog never took the keyboard";
    GtkEntry* entry = GTK_ENTRY(dialog.m_pinText->GetHandle());
    const auto shows = [entry](GtkEntryIconPosition where) {
        return gtk_entry_get_icon_storage_type(entry, where) != GTK_IMAGE_EMPTY;
    };
    gtk_entry_set_text(entry, "1\xDB\xB2");
    ASSERT_TRUE(shows(GTK_ENTRY_ICON_PRIMARY));

    capsLock.Set(true);
    EXPECT_TRUE(PumpUntil([&] { return shows(GTK_ENTRY_ICON_SECONDARY); }, 5000)) << "no Caps Lock warning";
    EXPECT_TRUE(shows(GTK_ENTRY_ICON_PRIMARY));
    capsLock.Set(false);
    EXPECT_TRUE(PumpUntil([&] { return !shows(GTK_ENTRY_ICON_SECONDARY); }, 5000));
    EXPECT_TRUE(shows(GTK_ENTRY_ICON_PRIMARY)) << "Caps Lock going off took the digit warning along";
    dialog.Hide();
}
} // namespace
