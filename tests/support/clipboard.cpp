// SPDX-License-Identifier: Apache-2.0
#include "tests/support/clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <poll.h>

namespace
{
using Clock = std::chrono::steady_clock;

// Waits for the next event of the display, up to the deadline.
bool NextEvent(Display* display, XEvent& event, Clock::time_point deadline)
{
    // XPending flushes the output queue and counts the events already read, so the connection is
    // polled only when nothing is queued yet.
    while (XPending(display) == 0)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd p{ConnectionNumber(display), POLLIN, 0};
        // Each wait is capped at 50 ms so the deadline is checked again; an arriving event ends
        // poll early, and XPending then reads it in.
        poll(&p, 1, static_cast<int>(left < 50 ? left : 50));
    }
    XNextEvent(display, &event);
    return true;
}

// The bytes of a property of window, deleted once read.
std::string TakeProperty(Display* display, Window window, Atom property)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string bytes;
    // Up to 1 << 20 32-bit units (4 MiB) are asked for, and True deletes the property on the
    // server once it is read; data of a format other than 8 bits yields an empty string.
    if (XGetWindowProperty(display, window, property, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count,
                           &after, &data) == Success &&
        data != nullptr)
    {
        if (format == 8)
            bytes.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
    }
    return bytes;
}
} // namespace

std::string ReadSelection(const std::string& selection, int timeoutMs)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return {};
    // The 1x1 window is never mapped; it only serves as the requestor whose property the
    // selection's owner writes into.
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom property = XInternAtom(display, "QUELSOR_SELECTION", False);
    // CurrentTime takes whoever owns the selection when the server handles the request; the owner
    // is to write UTF8_STRING into QUELSOR_SELECTION on the window.
    XConvertSelection(display, XInternAtom(display, selection.c_str(), False),
                      XInternAtom(display, "UTF8_STRING", False), property, window, CurrentTime);
    XFlush(display);
    std::string text;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    XEvent event;
    while (NextEvent(display, event, deadline))
    {
        // Unrelated events are skipped; the first notification for this window ends the wait, and
        // a None property there means the owner refused or nobody owned the selection.
        if (event.type != SelectionNotify || event.xselection.requestor != window)
            continue;
        if (event.xselection.property != None)
            text = TakeProperty(display, window, event.xselection.property);
        break;
    }
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return text;
}

ClipboardManager::ClipboardManager()
{
    m_thread = std::thread([this] { Serve(); });
    // Serve() takes the selection first thing; wait until it has.
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    // This returns once Serve confirms ownership, once it gave up for lack of a display (m_stop),
    // or after 5 s; Running() then tells the caller which of these happened.
    while (!m_running && !m_stop && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

ClipboardManager::~ClipboardManager()
{
    // Serve waits at most about 50 ms per event, so it sees the flag soon and closes its display
    // before join returns.
    m_stop = true;
    m_thread.join();
}

std::string ClipboardManager::Saved() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_saved;
}

void ClipboardManager::Serve()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        m_stop = true;
        return;
    }
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom manager = XInternAtom(display, "CLIPBOARD_MANAGER", False);
    const Atom saveTargets = XInternAtom(display, "SAVE_TARGETS", False);
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom kept = XInternAtom(display, "QUELSOR_KEPT", False);
    XSetSelectionOwner(display, manager, window, CurrentTime);
    // Asking the server back confirms that the window really holds CLIPBOARD_MANAGER.
    m_running = XGetSelectionOwner(display, manager) == window;

    // The SAVE_TARGETS request being served: answered once the clipboard's
    // text has come.
    XSelectionRequestEvent pending{};
    bool waiting = false;
    XEvent event;
    while (!m_stop)
    {
        // The short deadline keeps the loop checking m_stop even when no event comes.
        if (!NextEvent(display, event, Clock::now() + std::chrono::milliseconds(50)))
            continue;
        // Only one save runs at a time: a SAVE_TARGETS that arrives while another is pending falls
        // to the next branch and is refused.
        if (event.type == SelectionRequest && event.xselectionrequest.selection == manager &&
            event.xselectionrequest.target == saveTargets && !waiting)
        {
            ++m_requests;
            pending = event.xselectionrequest;
            waiting = true;
            // The clipboard's owner is asked for its text with the requestor's own timestamp,
            // delivered into QUELSOR_KEPT on this window; its answer arrives as the
            // SelectionNotify handled below.
            XConvertSelection(display, clipboard, utf8, kept, window, pending.time);
        }
        else if (event.type == SelectionRequest)
        {
            // Anything else asked of the manager is refused.
            XSelectionEvent reply{};
            reply.type = SelectionNotify;
            reply.display = display;
            reply.requestor = event.xselectionrequest.requestor;
            reply.selection = event.xselectionrequest.selection;
            reply.target = event.xselectionrequest.target;
            reply.property = None;
            reply.time = event.xselectionrequest.time;
            XSendEvent(display, reply.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
        }
        else if (event.type == SelectionNotify && event.xselection.requestor == window && waiting)
        {
            // With None the clipboard gave no text, yet the requestor still gets its reply below,
            // so it is never left waiting.
            if (event.xselection.property != None)
            {
                const std::string text = TakeProperty(display, window, event.xselection.property);
                // Saved() reads from the test's thread, hence the lock; texts from successive
                // requests are appended, not replaced.
                std::lock_guard<std::mutex> lock(m_mutex);
                m_saved += text;
            }
            XSelectionEvent reply{};
            reply.type = SelectionNotify;
            reply.display = display;
            reply.requestor = pending.requestor;
            reply.selection = pending.selection;
            reply.target = pending.target;
            // A requestor that named no property gets the target in its place; a non-None property
            // tells it the save succeeded.
            reply.property = pending.property != None ? pending.property : pending.target;
            reply.time = pending.time;
            XSendEvent(display, reply.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
            // Clearing the flag lets the next SAVE_TARGETS be served.
            waiting = false;
        }
        // Flushing after every event sends replies and conversion requests out before the next
        // wait.
        XFlush(display);
    }
    XDestroyWindow(display, window);
    XCloseDisplay(display);
}
