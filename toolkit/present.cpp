// SPDX-License-Identifier: Apache-2.0
// wx has no API for any of this: each GTK, GDK or Xlib call below sits in a
// function of its own, named for what it does, with the reason beside it.
#include "toolkit/present.h"

#include <cstdlib>
#include <cstring>

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

namespace
{
// After the window is mapped: how long the window manager has to give the
// window the keyboard before the agent asks again as the user's own action,
// and how long after that before the window shows that it waits for a click.
constexpr guint kSecondRequestMs = 150;
constexpr guint kGiveUpMs = 350;

// Where the state of one shown window hangs on its GtkWindow.
constexpr char kPresenceKey[] = "quelsor-presence";

// ---------------------------------------------------------------------------
// Startup notification. GTK's library takes DESKTOP_STARTUP_ID out of the
// environment in its own constructor, while the loader maps it and before
// main runs, and hands it to the display when the toolkit starts: it is
// settled on the display, before the first window exists.

#ifdef GDK_WINDOWING_X11
// On X11 no launcher ever starts the agent: an inherited ID is the host
// program's own. GTK would put its old time on every window, and kwin,
// mutter and metacity would keep the keyboard where it was; it would also
// tell the desktop that the host's launch is complete once more.
void DropStartupId(GdkDisplay* display)
{
    gdk_x11_display_set_startup_notification_id(display, nullptr);
}
#endif

#ifdef GDK_WINDOWING_WAYLAND
// On Wayland GTK 3 sends the display's startup ID as the xdg-activation
// token when the first window is mapped, and never reads
// XDG_ACTIVATION_TOKEN itself: a token the caller obtained for the agent
// takes the ID's place, and an inherited ID, spent by the host long ago,
// goes.
void UseActivationToken(GdkDisplay* display, const char* token)
{
    gdk_wayland_display_set_startup_notification_id(display, token);
}

// The caller's token once more, for the shown window (g_strdup'ed at start
// on Wayland, freed when handed on; null without a token or once spent).
// GTK spends the token with the window's first frame; KWin with its focus
// stealing prevention at Extreme refuses it then, yet honours it for a
// window already shown.
gchar* g_spareActivationToken = nullptr;

bool IsOnWayland(GdkWindow* native)
{
    return native != nullptr && GDK_IS_WAYLAND_WINDOW(native);
}

// gtk_window_set_startup_id on a mapped Wayland window sends the token as an
// xdg-activation request for that window's surface. Done once per process:
// the compositor may honour a token one time only.
void ActivateWithSpareToken(GtkWindow* window)
{
    if (g_spareActivationToken == nullptr)
        return;
    gtk_window_set_startup_id(window, g_spareActivationToken);
    g_free(g_spareActivationToken);
    g_spareActivationToken = nullptr;
}
#endif

void SettleStartupNotification(GdkDisplay* display)
{
    const char* token = std::getenv("XDG_ACTIVATION_TOKEN");
    if (token != nullptr && *token == '\0')
        token = nullptr;
#ifdef GDK_WINDOWING_X11
    if (GDK_IS_X11_DISPLAY(display))
        DropStartupId(display);
#endif
#ifdef GDK_WINDOWING_WAYLAND
    if (GDK_IS_WAYLAND_DISPLAY(display))
    {
        UseActivationToken(display, token);
        if (token != nullptr)
            g_spareActivationToken = g_strdup(token);
    }
#endif
    // A token is good for one activation, and it is this process's now.
    unsetenv("XDG_ACTIVATION_TOKEN");
}

// ---------------------------------------------------------------------------
// One shown top-level window.

struct Presence
{
    GtkWindow* window = nullptr;
    guint timer = 0;
    // Past the time the window manager had to give the keyboard.
    bool gaveUp = false;
    // Content greyed while the keyboard is elsewhere.
    bool waiting = false;
};

void StopTimer(Presence* presence)
{
    if (presence->timer != 0)
        g_source_remove(presence->timer);
    presence->timer = 0;
}

void FreePresence(gpointer data)
{
    Presence* presence = static_cast<Presence*>(data);
    StopTimer(presence);
    delete presence;
}

Presence* PresenceOf(GtkWindow* window)
{
    return static_cast<Presence*>(g_object_get_data(G_OBJECT(window), kPresenceKey));
}

// Only real top-level windows: menus, the combo box's list and tooltips are
// popups that come and go inside a dialog.
bool IsTopLevel(GObject* object)
{
    return GTK_IS_WINDOW(object) && gtk_window_get_window_type(GTK_WINDOW(object)) == GTK_WINDOW_TOPLEVEL;
}

// Whether a popup of the window's own holds the keyboard: the list of a
// combo box or a menu grabs it while open, and the window stays the one the
// user works in. GTK adds its grab to the popup's content before the window
// hears that it lost the keyboard.
bool OwnPopupHasKeyboard(GtkWindow* window)
{
    GtkWidget* grabbing = gtk_grab_get_current();
    if (grabbing == nullptr)
        return false;
    GtkWidget* popup = gtk_widget_get_toplevel(grabbing);
    return GTK_IS_WINDOW(popup) && gtk_window_get_window_type(GTK_WINDOW(popup)) == GTK_WINDOW_POPUP &&
           gtk_window_get_transient_for(GTK_WINDOW(popup)) == window;
}

// Whether the window, or a popup of its own, holds the keyboard focus of
// its display.
bool HasKeyboard(GtkWindow* window)
{
    return gtk_window_is_active(window) || OwnPopupHasKeyboard(window);
}

GdkWindow* NativeWindowOf(GtkWindow* window)
{
    return gtk_widget_get_window(GTK_WIDGET(window));
}

#ifdef GDK_WINDOWING_X11
bool IsOnX11(GdkWindow* native)
{
    return native != nullptr && GDK_IS_X11_WINDOW(native);
}

// A timestamp as the X server counts now. GDK changes a property on the
// window and reads the time off the notification; GDK selects property
// changes on every top-level X window, so the round trip cannot hang.
guint32 ServerTimeNow(GdkWindow* native)
{
    return gdk_x11_get_server_time(native);
}

// The window's _NET_WM_USER_TIME: focus-stealing prevention compares it with
// the last input in the focused window. Without it (or with the old time of
// an inherited startup ID) kwin, mutter and metacity keep the keyboard where
// it was.
void SetUserTime(GdkWindow* native, guint32 time)
{
    gdk_x11_window_set_user_time(native, time);
}

// With a window manager: a _NET_ACTIVE_WINDOW request as an application,
// carrying that fresh time. Without one GTK raises the window and sets the X
// input focus itself, which is the only way to get the keyboard there: keys
// would otherwise follow the pointer.
void PresentWithTime(GtkWindow* window, guint32 time)
{
    gtk_window_present_with_time(window, time);
}

bool WindowManagerTakesActivation(GdkWindow* native)
{
    return gdk_x11_screen_supports_net_wm_hint(gdk_window_get_screen(native),
                                               gdk_atom_intern_static_string("_NET_ACTIVE_WINDOW"));
}

// A _NET_ACTIVE_WINDOW request with the source indication of a pager, what
// EWMH calls a "direct user action". kwin at its high focus-stealing
// prevention level refuses every application's request for a new window
// but honours this one. The dialog is there because the user started
// something that needs the PIN; the alternative, a keyboard grab, would
// block every other program (and on-screen keyboards) while it lasts and
// fail outright when another client holds one.
void RequestActivationAsUser(GdkWindow* native, guint32 time)
{
    GdkDisplay* display = gdk_window_get_display(native);
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = GDK_WINDOW_XID(native);
    event.xclient.message_type = gdk_x11_get_xatom_by_name_for_display(display, "_NET_ACTIVE_WINDOW");
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;
    event.xclient.data.l[1] = static_cast<long>(time);
    event.xclient.data.l[2] = 0;
    Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
    XSendEvent(xdisplay, GDK_WINDOW_XID(gdk_screen_get_root_window(gdk_window_get_screen(native))), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(xdisplay);
}
#endif

// What the user sees while keys go elsewhere: the content greyed out, so
// that the field does not look ready, and the urgency hint, which window
// lists and taskbars show as a request for attention. A click on the window
// gives it the keyboard and everything back.
void GreyContent(GtkWindow* window, bool grey)
{
    GtkWidget* content = gtk_bin_get_child(GTK_BIN(window));
    if (content != nullptr)
        gtk_widget_set_sensitive(content, !grey);
}

void AskForAttention(GtkWindow* window, bool ask)
{
    gtk_window_set_urgency_hint(window, ask);
}

// The window keeps its focus widget while greyed; should it have none when
// it is live again, the first control that takes the focus gets it, so
// that the next key is not lost.
void FocusFirstControlIfNone(GtkWindow* window)
{
    if (gtk_window_get_focus(window) == nullptr)
        gtk_widget_child_focus(GTK_WIDGET(window), GTK_DIR_TAB_FORWARD);
}

// A window without a control that takes keys (the PIN pad prompt) waits
// for nothing from the keyboard, and is never greyed.
bool TakesKeys(GtkWindow* window)
{
    return gtk_window_get_focus(window) != nullptr;
}

void ShowWaiting(Presence* presence, bool waiting)
{
    if (presence->waiting == waiting || (waiting && !TakesKeys(presence->window)))
        return;
    presence->waiting = waiting;
    GtkWindow* window = presence->window;
    GreyContent(window, waiting);
    AskForAttention(window, waiting);
    if (!waiting)
        FocusFirstControlIfNone(window);
}

// A window being taken down after its answer is left alone.
bool IsShown(GtkWindow* window)
{
    return gtk_widget_get_mapped(GTK_WIDGET(window));
}

gboolean OnGiveUp(gpointer data)
{
    Presence* presence = static_cast<Presence*>(data);
    presence->timer = 0;
    presence->gaveUp = true;
    if (IsShown(presence->window) && !HasKeyboard(presence->window))
        ShowWaiting(presence, true);
    return G_SOURCE_REMOVE;
}

gboolean OnSecondRequest(gpointer data)
{
    Presence* presence = static_cast<Presence*>(data);
    presence->timer = 0;
    if (!IsShown(presence->window))
        return G_SOURCE_REMOVE;
    if (!HasKeyboard(presence->window))
    {
#ifdef GDK_WINDOWING_X11
        GdkWindow* native = NativeWindowOf(presence->window);
        if (IsOnX11(native) && WindowManagerTakesActivation(native))
            RequestActivationAsUser(native, ServerTimeNow(native));
#endif
#ifdef GDK_WINDOWING_WAYLAND
        if (IsOnWayland(NativeWindowOf(presence->window)))
            ActivateWithSpareToken(presence->window);
#endif
    }
    presence->timer = g_timeout_add(kGiveUpMs, OnGiveUp, presence);
    return G_SOURCE_REMOVE;
}

void OnActiveChanged(GObject* object, GParamSpec*, gpointer)
{
    GtkWindow* window = GTK_WINDOW(object);
    Presence* presence = PresenceOf(window);
    if (presence == nullptr || !IsShown(window))
        return;
    if (HasKeyboard(window))
        ShowWaiting(presence, false);
    else if (presence->gaveUp)
        ShowWaiting(presence, true);
}

// Hooks run before the signal's own handlers: on "map" the window is
// realized but not yet shown. Its user time becomes now, so that the window
// manager's decision at map time already weighs a fresh time.
gboolean OnAnyMapRequest(GSignalInvocationHint*, guint, const GValue* params, gpointer)
{
    GObject* object = static_cast<GObject*>(g_value_get_object(&params[0]));
    if (!IsTopLevel(object))
        return TRUE;
    Presence* presence = PresenceOf(GTK_WINDOW(object));
    if (presence == nullptr)
    {
        presence = new Presence;
        presence->window = GTK_WINDOW(object);
        g_object_set_data_full(object, kPresenceKey, presence, FreePresence);
        g_signal_connect(object, "notify::is-active", G_CALLBACK(OnActiveChanged), nullptr);
    }
#ifdef GDK_WINDOWING_X11
    GdkWindow* native = NativeWindowOf(presence->window);
    if (IsOnX11(native))
        SetUserTime(native, ServerTimeNow(native));
#endif
    return TRUE;
}

// Once the window is mapped (the X server says so): the request for the
// keyboard, then the timers that ask again and give up. A Wayland compositor decides on the activation token alone;
// all a client may do there is hand the caller's token once more.
gboolean OnAnyMap(GSignalInvocationHint*, guint, const GValue* params, gpointer)
{
    GObject* object = static_cast<GObject*>(g_value_get_object(&params[0]));
    if (!IsTopLevel(object))
        return TRUE;
    Presence* presence = PresenceOf(GTK_WINDOW(object));
    if (presence == nullptr)
        return TRUE;
#ifdef GDK_WINDOWING_X11
    GdkWindow* native = NativeWindowOf(presence->window);
    if (IsOnX11(native))
    {
        const guint32 now = ServerTimeNow(native);
        SetUserTime(native, now);
        PresentWithTime(presence->window, now);
    }
#endif
    StopTimer(presence);
    presence->gaveUp = false;
    presence->timer = g_timeout_add(kSecondRequestMs, OnSecondRequest, presence);
    return TRUE;
}
} // namespace

void PresentWindowsWhenShown()
{
    GdkDisplay* display = gdk_display_get_default();
    if (display != nullptr)
        SettleStartupNotification(display);
    g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, OnAnyMapRequest, nullptr, nullptr);
    g_signal_add_emission_hook(g_signal_lookup("map-event", GTK_TYPE_WIDGET), 0, OnAnyMap, nullptr, nullptr);
}

bool DisplayHasSeat()
{
    GdkDisplay* display = gdk_display_get_default();
    return display != nullptr && gdk_display_get_default_seat(display) != nullptr;
}
