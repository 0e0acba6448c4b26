// SPDX-License-Identifier: Apache-2.0
#include "app/busprobe.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace
{
using Clock = std::chrono::steady_clock;

const char kSessionBus[] = "the session bus";
const char kAccessibilityBus[] = "the accessibility bus";

// The check's time limit. Connecting and authenticating take a cancellable
// but no timeout, so a thread of its own cancels them once the time is up;
// it is joined before the check returns, and leaves nothing behind.
class Deadline
{
public:
    explicit Deadline(std::chrono::milliseconds budget)
        : m_end(Clock::now() + budget), m_cancellable(g_cancellable_new()), m_thread([this] { Watch(); })
    {
    }

    ~Deadline()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_finished = true;
        }
        m_wake.notify_one();
        m_thread.join();
        g_object_unref(m_cancellable);
    }

    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

    GCancellable* Cancellable() const { return m_cancellable; }

    // For GIO's call timeouts, where 0 would not mean "no time left".
    int MsLeft() const
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_end - Clock::now()).count();
        return left > 1 ? static_cast<int>(left) : 1;
    }

private:
    void Watch()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_wake.wait_until(lock, m_end, [this] { return m_finished; }))
            g_cancellable_cancel(m_cancellable);
    }

    const Clock::time_point m_end;
    GCancellable* const m_cancellable;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_finished = false;
    std::thread m_thread; // last: it starts once the rest is set up
};

// How a bus met a request: it replied (an error reply is a reply too), it
// failed at once (as it will for the bridge, which then goes on without
// it), or it said nothing until the time was up.
enum class Reply
{
    Given,
    Failed,
    Silent,
};

Reply Judge(GError* error)
{
    const bool silent = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED) ||
                        g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT);
    g_error_free(error);
    return silent ? Reply::Silent : Reply::Failed;
}

// One method call to the bus daemon; its reply when there was one.
Reply Call(GDBusConnection* bus, const char* name, const char* path, const char* interface, const char* method,
           const Deadline& deadline, GDBusMessage** reply)
{
    GDBusMessage* call = g_dbus_message_new_method_call(name, path, interface, method);
    GError* error = nullptr;
    *reply = g_dbus_connection_send_message_with_reply_sync(bus, call, G_DBUS_SEND_MESSAGE_FLAGS_NONE,
                                                            deadline.MsLeft(), nullptr, deadline.Cancellable(),
                                                            &error);
    g_object_unref(call);
    return *reply != nullptr ? Reply::Given : Judge(error);
}

// Closes one of the check's connections; nothing of it stays.
void Leave(GDBusConnection* bus)
{
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
}

// A private connection to a message bus: it authenticates and takes the
// daemon's first reply (to Hello, which a bus wants before anything else).
// Not the process's shared session-bus connection, which GIO would keep
// and reuse. Null unless the bus answered.
GDBusConnection* Join(const char* address, const Deadline& deadline, Reply& outcome)
{
    GError* error = nullptr;
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address, G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT, nullptr, deadline.Cancellable(), &error);
    if (bus == nullptr)
    {
        outcome = Judge(error);
        return nullptr;
    }
    GDBusMessage* reply = nullptr;
    outcome = Call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "Hello", deadline,
                   &reply);
    if (reply != nullptr)
        g_object_unref(reply);
    if (outcome == Reply::Given)
        return bus;
    Leave(bus);
    return nullptr;
}

// The accessibility bus the display announces: the bus launcher puts its
// address on the root window, and the bridge reads it there on X11. Read
// over a connection of our own, closed at once. Empty when there is none.
std::string AnnouncedOnDisplay()
{
    if (g_getenv("DISPLAY") == nullptr || g_getenv("WAYLAND_DISPLAY") != nullptr)
        return {};
    std::string name;
    if (const char* chosen = g_getenv("AT_SPI_DISPLAY"))
        name = chosen;
    else
    {
        // The bridge names the display without its screen number.
        name = g_getenv("DISPLAY");
        const size_t colon = name.rfind(':');
        const size_t dot = name.rfind('.');
        if (colon != std::string::npos && dot != std::string::npos && dot > colon)
            name.erase(dot);
    }
    if (name.empty())
        return {};
    Display* display = XOpenDisplay(name.c_str());
    if (display == nullptr)
        return {};
    std::string address;
    const Atom property = XInternAtom(display, "AT_SPI_BUS", True);
    unsigned char* value = nullptr;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    if (property != None &&
        XGetWindowProperty(display, DefaultRootWindow(display), property, 0, 1024, False, XA_STRING, &type,
                           &format, &count, &after, &value) == Success &&
        value != nullptr && format == 8)
        address.assign(reinterpret_cast<const char*>(value), count);
    if (value != nullptr)
        XFree(value);
    XCloseDisplay(display);
    return address;
}

// The session bus as the bridge's D-Bus library finds it: the variable, or
// else the user's bus socket in the runtime directory. Empty when neither:
// the library would then try to launch a bus, which we leave to it.
std::string SessionBusAddress()
{
    if (const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS"))
    {
        // Launching a bus is no question to ask it, and an empty address
        // fails at once for the bridge too.
        return g_strstr_len(address, -1, "autolaunch:") != nullptr ? std::string() : address;
    }
    const char* runtime = g_getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0')
        return {};
    const std::string path = std::string(runtime) + "/bus";
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode) || info.st_uid != getuid())
        return {};
    gchar* escaped = g_dbus_address_escape_value(path.c_str());
    std::string address = std::string("unix:path=") + escaped;
    g_free(escaped);
    return address;
}

// The accessibility bus's address from its launcher on the session bus,
// asked as the bridge asks. Empty when there is none; silent names the bus
// that did not answer: the session bus, or the launcher's (the
// accessibility bus's) side of it.
std::string AnnouncedOnSessionBus(const std::string& sessionAddress, const Deadline& deadline, const char*& silent)
{
    Reply outcome = Reply::Failed;
    GDBusConnection* session = Join(sessionAddress.c_str(), deadline, outcome);
    if (session == nullptr)
    {
        silent = outcome == Reply::Silent ? kSessionBus : nullptr;
        return {};
    }
    GDBusMessage* reply = nullptr;
    outcome = Call(session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", deadline, &reply);
    silent = outcome == Reply::Silent ? kAccessibilityBus : nullptr;
    std::string address;
    if (reply != nullptr)
    {
        GVariant* body = g_dbus_message_get_body(reply);
        if (g_dbus_message_get_message_type(reply) == G_DBUS_MESSAGE_TYPE_METHOD_RETURN && body != nullptr &&
            g_variant_is_of_type(body, G_VARIANT_TYPE("(s)")))
        {
            const gchar* text = nullptr;
            g_variant_get(body, "(&s)", &text);
            address = text;
        }
        g_object_unref(reply);
    }
    Leave(session);
    return address;
}

// The check itself, in the order the bridge looks for its bus.
std::string Probe(const Deadline& deadline)
{
    std::string address;
    if (const char* given = g_getenv("AT_SPI_BUS_ADDRESS"); given != nullptr && *given != '\0')
        address = given;
    if (address.empty())
        address = AnnouncedOnDisplay();
    if (address.empty())
    {
        const std::string session = SessionBusAddress();
        if (session.empty())
            return {};
        const char* silent = nullptr;
        address = AnnouncedOnSessionBus(session, deadline, silent);
        if (silent != nullptr)
            return silent;
        if (address.empty())
            return {};
    }
    Reply outcome = Reply::Failed;
    GDBusConnection* bus = Join(address.c_str(), deadline, outcome);
    if (bus != nullptr)
        Leave(bus);
    return outcome == Reply::Silent ? kAccessibilityBus : std::string();
}

// The bridge's own switch: it stays off when NO_AT_BRIDGE reads as 1.
bool BridgeSwitchedOff()
{
    const char* value = g_getenv("NO_AT_BRIDGE");
    return value != nullptr && std::atoi(value) == 1;
}
} // namespace

std::string SilentAccessibilityBus(std::chrono::milliseconds budget)
{
    // What GIO queues for the check's connections (their "closed" signals)
    // goes to a main context of the check's own, freed with it, and never
    // reaches the toolkit's main loop.
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    std::string silent;
    {
        const Deadline deadline(budget);
        silent = Probe(deadline);
    }
    while (g_main_context_iteration(context, FALSE))
    {
    }
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    return silent;
}

void KeepAccessibilityBridgeOffSilentBuses()
{
    if (BridgeSwitchedOff())
        return;
    // About a second: far more than a live bus takes (well under a
    // millisecond for each question), far less than a caller will wait.
    const std::string silent = SilentAccessibilityBus(std::chrono::milliseconds(1000));
    if (silent.empty())
        return;
    setenv("NO_AT_BRIDGE", "1", 1);
    // The bridge is not the session bus's only user inside the toolkit (on
    // Debian 13 its start-up waits on a silent session bus with the bridge
    // off): every later user is pointed at an address that fails at once.
    if (silent == kSessionBus)
        setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    std::fprintf(stderr, "quelsorpkcs11gui: %s does not answer; the dialog is shown without screen reader support\n",
                 silent.c_str());
}
