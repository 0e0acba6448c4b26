// SPDX-License-Identifier: Apache-2.0
// The PIN field and the keys GTK hands it, in process: key events made here
// go straight to the field, so that what its input method shows while a
// sequence is pending can be watched.
#include "dialogs/pindialog.h"
#include "toolkit/keyboard.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <string>
#include <vector>

namespace
{
GtkWidget* EntryOf(P11PinDialog& dialog)
{
    return static_cast<GtkWidget*>(dialog.m_pinText->GetHandle());
}

enum Stroke
{
    PressAndRelease,
    PressOnly,
    ReleaseOnly,
};

// One key as the keyboard sends it, pressed, then released (or one of the
// two): to the field's top-level window, which hands it on to the focused
// field.
void Tap(GtkWidget* entry, guint keyval, guint state = 0, Stroke stroke = PressAndRelease)
{
    GtkWidget* window = gtk_widget_get_toplevel(entry);
    GdkDisplay* display = gtk_widget_get_display(entry);
    guint16 keycode = 0;
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &count))
        keycode = static_cast<guint16>(keys[0].keycode);
    g_free(keys);
    for (const GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE})
    {
        if ((type == GDK_KEY_PRESS && stroke == ReleaseOnly) || (type == GDK_KEY_RELEASE && stroke == PressOnly))
            continue;
        GdkEvent* event = gdk_event_new(type);
        event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
        event->key.keyval = keyval;
        event->key.state = state;
        event->key.hardware_keycode = keycode;
        event->key.time = GDK_CURRENT_TIME;
        gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
        gtk_widget_event(window, event);
        gdk_event_free(event);
    }
}

void KeepLongestPreedit(GtkEntry*, const gchar* preedit, gpointer longest)
{
    auto* kept = static_cast<std::string*>(longest);
    if (std::string(preedit).size() > kept->size())
        *kept = preedit;
}

struct Key
{
    guint keyval;
    guint state = 0; // the modifiers held
    Stroke stroke = PressAndRelease;
};

struct Sequence
{
    const char* name;
    std::vector<Key> keys;
    const char* composed; // what the field then holds
};

class PendingSequence : public testing::TestWithParam<Sequence>
{
};

// A pending dead key, Compose or character code never reaches the field's
// display (GTK draws it in clear there, masked field or not), and what it
// composes does reach the field.
TEST_P(PendingSequence, ShowsNothingAndStillComposes)
{
    P11PinDialog dialog("User PIN");
    dialog.Show();
    GtkWidget* entry = EntryOf(dialog);
    ASSERT_EQ(gtk_window_get_focus(GTK_WINDOW(dialog.GetHandle())), entry);
    std::string longestPreedit;
    g_signal_connect(entry, "preedit-changed", G_CALLBACK(KeepLongestPreedit), &longestPreedit);

    for (const Key& key : GetParam().keys)
        Tap(entry, key.keyval, key.state, key.stroke);
    EXPECT_EQ(longestPreedit, "") << "drawn in the field while pending";
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(entry)), GetParam().composed);
    // Keys after the sequence type as before.
    Tap(entry, GDK_KEY_1);
    EXPECT_EQ(std::string(gtk_entry_get_text(GTK_ENTRY(entry))), std::string(GetParam().composed) + "1");
    dialog.Hide();
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PendingSequence,
    testing::Values(Sequence{"DeadAcute", {{GDK_KEY_dead_acute}, {GDK_KEY_e}}, "\xC3\xA9"},
                    Sequence{"DeadAcuteThenDigit", {{GDK_KEY_dead_acute}, {GDK_KEY_2}}, "\xC2\xB4" "2"},
                    Sequence{"ComposeOneTwo", {{GDK_KEY_Multi_key}, {GDK_KEY_1}, {GDK_KEY_2}}, "\xC2\xBD"},
                    // Ctrl+Shift+U, both let go, then the code and space.
                    Sequence{"CharacterCode",
                             {{GDK_KEY_Control_L, 0, PressOnly},
                              {GDK_KEY_Shift_L, GDK_CONTROL_MASK, PressOnly},
                              {GDK_KEY_U, GDK_CONTROL_MASK | GDK_SHIFT_MASK},
                              {GDK_KEY_Shift_L, GDK_CONTROL_MASK | GDK_SHIFT_MASK, ReleaseOnly},
                              {GDK_KEY_Control_L, GDK_CONTROL_MASK, ReleaseOnly},
                              {GDK_KEY_e},
                              {GDK_KEY_9},
                              {GDK_KEY_space}},
                             "\xC3\xA9"}),
    [](const testing::TestParamInfo<Sequence>& info) { return std::string(info.param.name); });

// Input methods, on-screen keyboards and Wayland's text-input read the
// purpose: a password, never "PIN", which would claim digits only.
TEST(PinFieldKeys, InputPurposeIsPassword)
{
    P11PinDialog dialog("User PIN");
    EXPECT_EQ(gtk_entry_get_input_purpose(GTK_ENTRY(EntryOf(dialog))), GTK_INPUT_PURPOSE_PASSWORD);
}

struct Held
{
    const char* name;
    const char* text;
    const char* warning; // empty: none
};

class DigitWarning : public testing::TestWithParam<Held>
{
};

// Digits other than 0-9 anywhere in the field warn, with the icon, its
// tooltip and the field's description; ASCII digits and letters do not, and
// the warning goes with the digit that raised it.
TEST_P(DigitWarning, ShowsWhileTheFieldHoldsOtherDigits)
{
    P11PinDialog dialog("User PIN");
    GtkEntry* entry = GTK_ENTRY(EntryOf(dialog));
    AtkObject* accessible = gtk_widget_get_accessible(GTK_WIDGET(entry));
    const std::string plain = atk_object_get_description(accessible);
    const std::string warning = GetParam().warning;

    gtk_entry_set_text(entry, GetParam().text);
    EXPECT_EQ(std::string(DigitWarningShown(dialog.m_pinText).utf8_str()), warning);
    EXPECT_EQ(gtk_entry_get_icon_storage_type(entry, GTK_ENTRY_ICON_PRIMARY) != GTK_IMAGE_EMPTY, !warning.empty());
    EXPECT_EQ(std::string(atk_object_get_description(accessible)), warning.empty() ? plain : plain + " " + warning);
    // The warning never holds OK back.
    EXPECT_EQ(dialog.m_okButton->IsEnabled(), g_utf8_strlen(GetParam().text, -1) > 3);

    gtk_entry_set_text(entry, "1234");
    EXPECT_TRUE(DigitWarningShown(dialog.m_pinText).empty());
    EXPECT_EQ(std::string(atk_object_get_description(accessible)), plain);
}

const char kOther[] = "This keyboard types digits other than 0-9.";

INSTANTIATE_TEST_SUITE_P(
    Texts, DigitWarning,
    testing::Values(Held{"AsciiDigits", "123456", ""}, Held{"Letters", "secret", ""},
                    Held{"Persian", "\xDB\xB1\xDB\xB2\xDB\xB3\xDB\xB4", kOther},
                    Held{"ArabicIndicAmongAscii", "12\xD9\xA3" "4", kOther},
                    Held{"Devanagari", "\xE0\xA5\xA7", kOther},
                    Held{"FullwidthDigit", "123\xEF\xBC\x94", kOther},
                    // Not a decimal digit: a fraction or superscript is no key's digit.
                    Held{"Fraction", "\xC2\xBD" "123", ""}),
    [](const testing::TestParamInfo<Held>& info) { return std::string(info.param.name); });
} // namespace
