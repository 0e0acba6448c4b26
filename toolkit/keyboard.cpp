// SPDX-License-Identifier: Apache-2.0
// wx has no API for any of this: each GTK or GDK call below sits in a
// function of its own, named for what it does, with the reason beside it.
#include "toolkit/keyboard.h"

#include <wx/textctrl.h>

#include <gtk/gtk.h>

#include <string>

namespace
{
GtkEntry* EntryOf(wxTextCtrl* field)
{
    return GTK_ENTRY(field->GetHandle());
}

// ---------------------------------------------------------------------------
// What one PIN field needs between key events: hung on its GtkEntry and
// freed with it.

struct FieldKeyboard
{
    // The group (layout) of the last key pressed in the field; -1 before
    // the first. Which key types a character depends on it.
    gint group = -1;
    // The warning's texts, translated, and the field's accessible
    // description as it reads without a warning.
    std::string otherDigits;
    std::string shiftDigits;
    std::string description;
    // Our own input method for dead keys, Compose and character codes, and
    // whether it is in the middle of a sequence.
    GtkIMContext* composer = nullptr;
    bool composing = false;
    // The keypad types digits whatever Num Lock says.
    bool keypadDigits = false;
};

constexpr char kFieldKeyboardKey[] = "quelsor-field-keyboard";

void FreeFieldKeyboard(gpointer data)
{
    FieldKeyboard* keyboard = static_cast<FieldKeyboard*>(data);
    if (keyboard->composer != nullptr)
        g_object_unref(keyboard->composer);
    delete keyboard;
}

// The field's state when widget is a PIN field that one of the functions
// below has set up; nullptr for any other widget.
FieldKeyboard* FieldKeyboardIfAny(GtkWidget* widget)
{
    return widget != nullptr ? static_cast<FieldKeyboard*>(g_object_get_data(G_OBJECT(widget), kFieldKeyboardKey))
                              : nullptr;
}

FieldKeyboard* FieldKeyboardOf(GtkEntry* entry)
{
    auto* keyboard = static_cast<FieldKeyboard*>(g_object_get_data(G_OBJECT(entry), kFieldKeyboardKey));
    if (keyboard == nullptr)
    {
        keyboard = new FieldKeyboard;
        g_object_set_data_full(G_OBJECT(entry), kFieldKeyboardKey, keyboard, FreeFieldKeyboard);
    }
    return keyboard;
}

GdkKeymap* KeymapOf(GtkWidget* widget)
{
    return gdk_keymap_get_for_display(gtk_widget_get_display(widget));
}

// Shortcuts stay shortcuts: a key held with Control, Alt or Super is never
// turned into text here.
bool HasCommandModifier(const GdkEventKey* event)
{
    return (event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK)) != 0;
}

// ---------------------------------------------------------------------------
// The keypad.

// The keypad's keys as they are with Num Lock off (Shift with Num Lock on
// gives them too).
bool IsKeypadMotion(guint keyval)
{
    switch (keyval)
    {
    case GDK_KEY_KP_Home:
    case GDK_KEY_KP_Left:
    case GDK_KEY_KP_Up:
    case GDK_KEY_KP_Right:
    case GDK_KEY_KP_Down:
    case GDK_KEY_KP_Page_Up:
    case GDK_KEY_KP_Page_Down:
    case GDK_KEY_KP_End:
    case GDK_KEY_KP_Begin:
    case GDK_KEY_KP_Insert:
    case GDK_KEY_KP_Delete:
        return true;
    default:
        return false;
    }
}

// What the same key types with Num Lock on and no Shift, in the layout the
// user has: an ASCII digit on most layouts, an Arabic-Indic one on Arabic's
// "digits" variant (which the warning then reports). Num Lock is the Mod2
// modifier on X servers and in Wayland compositors' keymaps alike. 0 when
// that is no character.
guint KeypadCharacterKey(GtkWidget* widget, const GdkEventKey* event)
{
    const auto state = static_cast<GdkModifierType>((event->state & ~GDK_SHIFT_MASK) | GDK_MOD2_MASK);
    guint keyval = 0;
    if (!gdk_keymap_translate_keyboard_state(KeymapOf(widget), event->hardware_keycode, state, event->group, &keyval,
                                             nullptr, nullptr, nullptr))
        return 0;
    return gdk_keyval_to_unicode(keyval) != 0 ? keyval : 0;
}

// The key becomes the keypad key as it would be with Num Lock on, for
// everything that sees it after: the entry types it, and neither wx nor
// GTK's focus keys take it for an arrow.
void MakeKeypadTypeDigit(GtkWidget* widget, GdkEventKey* event)
{
    if (!IsKeypadMotion(event->keyval) || HasCommandModifier(event))
        return;
    if (const guint character = KeypadCharacterKey(widget, event))
    {
        event->keyval = character;
        event->state = static_cast<GdkModifierType>((event->state & ~GDK_SHIFT_MASK) | GDK_MOD2_MASK);
    }
}

// ---------------------------------------------------------------------------
// The warning.

// A decimal digit the card will not take as 0-9.
bool IsOtherDigit(gunichar character)
{
    return character >= 0x80 && g_unichar_isdigit(character);
}

// Whether the key that types character in the user's layout, pressed
// without Shift, types an ASCII digit with Shift: the number row of AZERTY
// and Czech keyboards.
bool IsUnshiftedNumberKey(GdkKeymap* keymap, gunichar character, gint group)
{
    const guint keyval = gdk_unicode_to_keyval(character);
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    if (!gdk_keymap_get_entries_for_keyval(keymap, keyval, &keys, &count))
        return false;
    bool found = false;
    for (gint i = 0; i < count && !found; ++i)
    {
        if (keys[i].level != 0 || (group >= 0 && keys[i].group != group))
            continue;
        guint shifted = 0;
        if (gdk_keymap_translate_keyboard_state(keymap, keys[i].keycode, GDK_SHIFT_MASK, keys[i].group, &shifted,
                                                nullptr, nullptr, nullptr))
            found = shifted >= GDK_KEY_0 && shifted <= GDK_KEY_9;
    }
    g_free(keys);
    return found;
}

// What the field holds, read in place: gtk_entry_get_text points into the
// entry's buffer and copies nothing, and the characters are looked at one
// at a time.
void FindOtherDigits(GtkEntry* entry, gint group, bool& otherDigits, bool& shiftDigits)
{
    GdkKeymap* keymap = KeymapOf(GTK_WIDGET(entry));
    otherDigits = shiftDigits = false;
    for (const gchar* at = gtk_entry_get_text(entry); *at != '\0'; at = g_utf8_next_char(at))
    {
        const gunichar character = g_utf8_get_char(at);
        if (character >= '0' && character <= '9')
            continue;
        if (IsOtherDigit(character))
            otherDigits = true;
        else if (!shiftDigits)
            shiftDigits = IsUnshiftedNumberKey(keymap, character, group);
    }
}

// The icon sits at the field's start: GTK's own Caps Lock warning takes the
// end, and clears whatever icon is there when Caps Lock goes off.
void ShowWarningIcon(GtkEntry* entry, const char* tooltip)
{
    gtk_entry_set_icon_from_icon_name(entry, GTK_ENTRY_ICON_PRIMARY, tooltip != nullptr ? "dialog-warning-symbolic"
                                                                                       : nullptr);
    gtk_entry_set_icon_tooltip_text(entry, GTK_ENTRY_ICON_PRIMARY, tooltip);
}

// A screen reader says the field's description when the field gets the
// focus, and again when it changes while the field has it.
void DescribeWarning(GtkEntry* entry, const std::string& description)
{
    atk_object_set_description(gtk_widget_get_accessible(GTK_WIDGET(entry)), description.c_str());
}

void OnFieldChanged(GtkEditable* editable, gpointer)
{
    GtkEntry* entry = GTK_ENTRY(editable);
    FieldKeyboard* keyboard = FieldKeyboardOf(entry);
    bool otherDigits = false, shiftDigits = false;
    FindOtherDigits(entry, keyboard->group, otherDigits, shiftDigits);
    std::string warning;
    if (otherDigits)
        warning = keyboard->otherDigits;
    if (shiftDigits)
        warning += (warning.empty() ? "" : "\n") + keyboard->shiftDigits;
    const gchar* shown = gtk_entry_get_icon_tooltip_text(entry, GTK_ENTRY_ICON_PRIMARY);
    // (The getter hands out a copy.)
    const bool same = shown != nullptr ? warning == shown : warning.empty();
    g_free(const_cast<gchar*>(shown));
    if (same)
        return;
    ShowWarningIcon(entry, warning.empty() ? nullptr : warning.c_str());
    DescribeWarning(entry, warning.empty() ? keyboard->description : keyboard->description + " " + warning);
}

// ---------------------------------------------------------------------------
// Composing out of sight.

bool IsDeadKey(guint keyval)
{
    return keyval >= GDK_KEY_dead_grave && keyval <= GDK_KEY_dead_longsolidusoverlay;
}

// The keys that start a sequence of GTK's simple input method: a dead key,
// Compose, and Ctrl+Shift+U for a character code.
bool StartsSequence(const GdkEventKey* event)
{
    const guint mask = GDK_CONTROL_MASK | GDK_SHIFT_MASK;
    return IsDeadKey(event->keyval) || event->keyval == GDK_KEY_Multi_key ||
           ((event->state & mask) == mask && (event->keyval == GDK_KEY_U || event->keyval == GDK_KEY_u));
}

// The composed text goes in where the user types, in place of a selection,
// through the entry's own insertion (which keeps its length limit).
void OnComposed(GtkIMContext*, const gchar* text, gpointer data)
{
    GtkEditable* editable = GTK_EDITABLE(data);
    gtk_editable_delete_selection(editable);
    g_signal_emit_by_name(editable, "insert-at-cursor", text);
}

void OnSequenceStart(GtkIMContext*, gpointer data)
{
    static_cast<FieldKeyboard*>(data)->composing = true;
}

void OnSequenceEnd(GtkIMContext*, gpointer data)
{
    static_cast<FieldKeyboard*>(data)->composing = false;
}

// Keys of a sequence go to our composer, which nobody draws. A key it takes
// becomes "no key" for everything that sees it after: wx hands every key of
// a text field to the field's own input method before any handler of ours
// could run, and that one would draw the pending sequence.
void SendSequenceToComposer(FieldKeyboard* keyboard, GdkEventKey* event)
{
    if (!keyboard->composing && (event->type != GDK_KEY_PRESS || !StartsSequence(event)))
        return;
    if (gtk_im_context_filter_keypress(keyboard->composer, event))
        event->keyval = GDK_KEY_VoidSymbol;
}

// ---------------------------------------------------------------------------
// Where the keys are seen first. GTK hands a key to the top-level window,
// whose handlers (wx's first) pass it on to the focused widget; a hook runs
// before any handler, and the event it changes is the one they all get.

gboolean OnAnyKey(GSignalInvocationHint*, guint, const GValue* params, gpointer)
{
    GObject* object = static_cast<GObject*>(g_value_get_object(&params[0]));
    if (!GTK_IS_WINDOW(object))
        return TRUE;
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(object));
    FieldKeyboard* keyboard = FieldKeyboardIfAny(focus);
    auto* event = static_cast<GdkEventKey*>(g_value_get_boxed(&params[1]));
    if (keyboard == nullptr || event == nullptr || event->keyval == GDK_KEY_VoidSymbol)
        return TRUE;
    keyboard->group = event->group;
    if (keyboard->keypadDigits && event->type == GDK_KEY_PRESS)
        MakeKeypadTypeDigit(focus, event);
    if (keyboard->composer != nullptr)
        SendSequenceToComposer(keyboard, event);
    return TRUE;
}

void WatchKeys()
{
    static bool watching = false;
    if (watching)
        return;
    watching = true;
    g_signal_add_emission_hook(g_signal_lookup("key-press-event", GTK_TYPE_WIDGET), 0, OnAnyKey, nullptr, nullptr);
    g_signal_add_emission_hook(g_signal_lookup("key-release-event", GTK_TYPE_WIDGET), 0, OnAnyKey, nullptr,
                               nullptr);
}

// A sequence left pending when the focus leaves is dropped, as GTK's own
// input method drops it.
gboolean OnFocusOutOfComposer(GtkWidget* widget, GdkEvent*, gpointer)
{
    gtk_im_context_reset(FieldKeyboardOf(GTK_ENTRY(widget))->composer);
    return FALSE;
}
} // namespace

void MarkAsPassword(wxTextCtrl* field)
{
    gtk_entry_set_input_purpose(EntryOf(field), GTK_INPUT_PURPOSE_PASSWORD);
}

void TypeKeypadDigits(wxTextCtrl* field)
{
    FieldKeyboardOf(EntryOf(field))->keypadDigits = true;
    WatchKeys();
}

void WarnOfOtherDigits(wxTextCtrl* field, const wxString& otherDigits, const wxString& shiftDigits)
{
    GtkEntry* entry = EntryOf(field);
    FieldKeyboard* keyboard = FieldKeyboardOf(entry);
    keyboard->otherDigits = otherDigits.utf8_str().data();
    keyboard->shiftDigits = shiftDigits.utf8_str().data();
    const gchar* description = atk_object_get_description(gtk_widget_get_accessible(GTK_WIDGET(entry)));
    keyboard->description = description != nullptr ? description : "";
    g_signal_connect(entry, "changed", G_CALLBACK(OnFieldChanged), nullptr);
    WatchKeys();
}

void ComposeOutOfSight(wxTextCtrl* field)
{
    GtkEntry* entry = EntryOf(field);
    FieldKeyboard* keyboard = FieldKeyboardOf(entry);
    if (keyboard->composer != nullptr)
        return;
    keyboard->composer = gtk_im_context_simple_new();
    g_signal_connect(keyboard->composer, "commit", G_CALLBACK(OnComposed), entry);
    g_signal_connect(keyboard->composer, "preedit-start", G_CALLBACK(OnSequenceStart), keyboard);
    g_signal_connect(keyboard->composer, "preedit-end", G_CALLBACK(OnSequenceEnd), keyboard);
    g_signal_connect(entry, "focus-out-event", G_CALLBACK(OnFocusOutOfComposer), nullptr);
    WatchKeys();
}

wxString DigitWarningShown(wxTextCtrl* field)
{
    gchar* tooltip = gtk_entry_get_icon_tooltip_text(EntryOf(field), GTK_ENTRY_ICON_PRIMARY);
    const wxString shown = tooltip != nullptr ? wxString::FromUTF8(tooltip) : wxString();
    g_free(tooltip);
    return shown;
}
