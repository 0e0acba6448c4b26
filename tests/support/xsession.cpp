// SPDX-License-Identifier: Apache-2.0
#include "tests/support/xsession.h"

#include <chrono>
#include <clocale>
#include <cwchar>
#include <map>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <poll.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
extern "C" {
#include <xdo.h>
}

namespace
{
// Errors for windows that vanished between listing and asking are expected.
int IgnoreXErrors(Display*, XErrorEvent*)
{
    return 0;
}

// The pause after each key. A client translates a key with the keymap it
// holds when it reads the key, and libxdo rebinds its scratch keycode for the
// next character missing from the layout as soon as a key is released: the
// pause lets the agent read each key before that. No event tells an outside
// client that the agent has.
constexpr useconds_t kKeyDelayUs = 15000;
} // namespace

struct XSession::Impl
{
    Display* display = nullptr;
    xdo_t* xdo = nullptr;
    Atom netWmName = 0, utf8String = 0, netWmPid = 0, wmProtocols = 0, wmDeleteWindow = 0;
    // Keycodes that were free and now carry a character the keymap lacks;
    // given back when the session ends.
    std::map<KeySym, KeyCode> boundKeys;

    // A keycode that types keysym at every shift level, bound to a free
    // keycode and kept so until the session ends. libxdo instead unbinds its
    // scratch keycode right after the key's release, and a client that reads
    // the key later than that translates it with the empty binding.
    KeyCode BoundKeycode(KeySym keysym)
    {
        const auto known = boundKeys.find(keysym);
        if (known != boundKeys.end())
            return known->second;
        int minKeycode = 0, maxKeycode = 0, perKeycode = 0;
        XDisplayKeycodes(display, &minKeycode, &maxKeycode);
        KeySym* map = XGetKeyboardMapping(display, static_cast<KeyCode>(minKeycode), maxKeycode - minKeycode + 1,
                                          &perKeycode);
        KeyCode free = 0;
        for (int code = maxKeycode; code >= minKeycode && free == 0; --code)
        {
            bool empty = true;
            for (int level = 0; level < perKeycode; ++level)
                empty = empty && map[(code - minKeycode) * perKeycode + level] == NoSymbol;
            if (empty)
                free = static_cast<KeyCode>(code);
        }
        XFree(map);
        if (free == 0)
            throw std::runtime_error("no free keycode to type with");
        KeySym levels[2] = {keysym, keysym};
        XChangeKeyboardMapping(display, free, 2, levels, 1);
        XSync(display, False);
        boundKeys[keysym] = free;
        return free;
    }

    pid_t PidOf(Window w)
    {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        pid_t pid = 0;
        if (XGetWindowProperty(display, w, netWmPid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                               &data) == Success &&
            data != nullptr && count == 1)
            pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
        if (data)
            XFree(data);
        return pid;
    }

    std::string TitleOf(Window w)
    {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        std::string title;
        if (XGetWindowProperty(display, w, netWmName, 0, 4096, False, utf8String, &type, &format, &count, &after,
                               &data) == Success &&
            data != nullptr)
            title.assign(reinterpret_cast<char*>(data), count);
        if (data)
            XFree(data);
        if (title.empty())
        {
            char* name = nullptr;
            if (XFetchName(display, w, &name) && name)
            {
                title = name;
                XFree(name);
            }
        }
        return title;
    }

    bool Viewable(Window w)
    {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, w, &attributes))
            return false;
        return attributes.map_state == IsViewable;
    }

    std::vector<Window> TopLevels()
    {
        Window root, parent;
        Window* children = nullptr;
        unsigned int count = 0;
        std::vector<Window> result;
        if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        {
            result.assign(children, children + count);
            XFree(children);
        }
        return result;
    }
};

XSession::XSession() : XSession(nullptr)
{
}

XSession::XSession(const char* displayName) : m_impl(new Impl)
{
    XSetErrorHandler(IgnoreXErrors);
    m_impl->display = XOpenDisplay(displayName);
    if (m_impl->display == nullptr)
        throw std::runtime_error("no X display");
    m_impl->xdo = xdo_new_with_opened_display(m_impl->display, nullptr, 0);
    m_impl->netWmName = XInternAtom(m_impl->display, "_NET_WM_NAME", False);
    m_impl->utf8String = XInternAtom(m_impl->display, "UTF8_STRING", False);
    m_impl->netWmPid = XInternAtom(m_impl->display, "_NET_WM_PID", False);
    m_impl->wmProtocols = XInternAtom(m_impl->display, "WM_PROTOCOLS", False);
    m_impl->wmDeleteWindow = XInternAtom(m_impl->display, "WM_DELETE_WINDOW", False);
}

XSession::~XSession()
{
    for (const auto& bound : m_impl->boundKeys)
    {
        KeySym none[2] = {NoSymbol, NoSymbol};
        XChangeKeyboardMapping(m_impl->display, bound.second, 2, none, 1);
    }
    XSync(m_impl->display, False);
    // xdo closes the display it was given.
    xdo_free(m_impl->xdo);
    delete m_impl;
}

XSession::WindowId XSession::WaitForWindow(const std::string& title, pid_t pid, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    do
    {
        for (Window w : m_impl->TopLevels())
        {
            if (pid != 0 && m_impl->PidOf(w) != pid)
                continue;
            if (m_impl->Viewable(w) && m_impl->TitleOf(w) == title)
                return w;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < deadline);
    return 0;
}

XSession::WindowId XSession::WaitForAnyWindow(pid_t pid, int timeoutMs)
{
    // Woken by every window mapped on the root, so that the time the window
    // is found is the time it was mapped; looked for again at least every
    // 10 ms for a window whose pid property came after its map.
    Display* display = m_impl->display;
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    Window found = 0;
    for (;;)
    {
        for (Window w : m_impl->TopLevels())
            if (found == 0 && m_impl->PidOf(w) == pid && m_impl->Viewable(w))
                found = w;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now()).count();
        if (found != 0 || left <= 0)
            break;
        if (XPending(display) == 0)
        {
            pollfd connection{ConnectionNumber(display), POLLIN, 0};
            poll(&connection, 1, static_cast<int>(left < 10 ? left : 10));
        }
        while (XPending(display) > 0)
        {
            XEvent event;
            XNextEvent(display, &event);
        }
    }
    XSelectInput(display, root, NoEventMask);
    return found;
}

std::vector<std::string> XSession::Titles(pid_t pid)
{
    std::vector<std::string> titles;
    for (Window w : m_impl->TopLevels())
        if (m_impl->PidOf(w) == pid && m_impl->Viewable(w))
            titles.push_back(m_impl->TitleOf(w));
    return titles;
}

std::string XSession::Title(WindowId window)
{
    return m_impl->TitleOf(window);
}

bool XSession::IsShown(WindowId window)
{
    return m_impl->Viewable(window);
}

bool XSession::WaitUntilGone(WindowId window, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (m_impl->Viewable(window))
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void XSession::Geometry(WindowId window, int& width, int& height)
{
    XWindowAttributes attributes{};
    XGetWindowAttributes(m_impl->display, window, &attributes);
    width = attributes.width;
    height = attributes.height;
}

void XSession::Position(WindowId window, int& x, int& y)
{
    Window child = 0;
    x = y = 0;
    XTranslateCoordinates(m_impl->display, window, DefaultRootWindow(m_impl->display), 0, 0, &x, &y, &child);
}

void XSession::Focus(WindowId window)
{
    xdo_focus_window(m_impl->xdo, window);
    xdo_wait_for_window_focus(m_impl->xdo, window, 1);
    XSync(m_impl->display, False);
}

void XSession::Unfocus()
{
    XSetInputFocus(m_impl->display, None, RevertToNone, CurrentTime);
    XSync(m_impl->display, False);
}

void XSession::Type(WindowId window, const std::string& text)
{
    static_cast<void>(window);
    // ASCII goes through libxdo, which knows the keymap's shift levels; any
    // other character through a keycode of its own (see BoundKeycode). The
    // text is split into characters under a UTF-8 locale.
    const std::string previous = std::setlocale(LC_CTYPE, nullptr);
    std::setlocale(LC_CTYPE, "C.UTF-8");
    std::mbstate_t state{};
    const char* next = text.c_str();
    const char* const end = next + text.size();
    while (next < end)
    {
        wchar_t character = 0;
        const std::size_t length = std::mbrtowc(&character, next, static_cast<std::size_t>(end - next), &state);
        if (length == 0 || length > static_cast<std::size_t>(end - next))
            break;
        if (character < 0x80)
        {
            xdo_enter_text_window(m_impl->xdo, CURRENTWINDOW, std::string(next, length).c_str(), kKeyDelayUs);
        }
        else
        {
            // Latin-1 keysyms equal their code point; the rest are 0x1000000 + code point.
            const auto code = static_cast<unsigned long>(character);
            const KeyCode keycode = m_impl->BoundKeycode(code < 0x100 ? code : 0x1000000 | code);
            XTestFakeKeyEvent(m_impl->display, keycode, True, CurrentTime);
            XTestFakeKeyEvent(m_impl->display, keycode, False, CurrentTime);
            XSync(m_impl->display, False);
            usleep(kKeyDelayUs);
        }
        next += length;
    }
    std::setlocale(LC_CTYPE, previous.c_str());
    XSync(m_impl->display, False);
}

void XSession::Key(WindowId window, const std::string& sequence)
{
    static_cast<void>(window);
    xdo_send_keysequence_window(m_impl->xdo, CURRENTWINDOW, sequence.c_str(), kKeyDelayUs);
    XSync(m_impl->display, False);
}

void XSession::Keycode(unsigned keycode, bool down)
{
    XTestFakeKeyEvent(m_impl->display, keycode, down ? True : False, CurrentTime);
    XSync(m_impl->display, False);
    usleep(kKeyDelayUs);
}

void XSession::Keycodes(const std::vector<unsigned>& keycodes)
{
    for (const unsigned keycode : keycodes)
    {
        Keycode(keycode, true);
        Keycode(keycode, false);
    }
}

bool XSession::NumLockOn()
{
    const Atom numLock = XInternAtom(m_impl->display, "Num Lock", False);
    int index = -1;
    Bool on = False;
    return XkbGetNamedIndicator(m_impl->display, numLock, &index, &on, nullptr, nullptr) && on;
}

std::string XSession::Pixels(WindowId window)
{
    int width = 0, height = 0;
    Geometry(window, width, height);
    XImage* image = XGetImage(m_impl->display, window, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return {};
    std::string pixels(image->data, static_cast<std::size_t>(image->bytes_per_line) * image->height);
    XDestroyImage(image);
    return pixels;
}

void XSession::Close(WindowId window)
{
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = m_impl->wmProtocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(m_impl->wmDeleteWindow);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(m_impl->display, window, False, NoEventMask, &event);
    XSync(m_impl->display, False);
}

void XSession::Sync()
{
    XSync(m_impl->display, False);
}

void XSession::GrabServer()
{
    XGrabServer(m_impl->display);
    XSync(m_impl->display, False);
}

void XSession::UngrabServer()
{
    XUngrabServer(m_impl->display);
    XSync(m_impl->display, False);
}
