// SPDX-License-Identifier: Apache-2.0
#ifndef QUELSOR_TESTS_XSESSION_H
#define QUELSOR_TESTS_XSESSION_H

#include <sys/types.h>

#include <string>
#include <vector>

// A client of the test X server that finds the agent's windows and drives
// them with real X input, as a user at the keyboard would. There is no window
// manager: a window is focused before it is typed into.
class XSession
{
public:
    using WindowId = unsigned long;

    XSession();
    // A client of the named display (":N") instead of $DISPLAY.
    explicit XSession(const char* displayName);
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    // The viewable top-level window of pid (any pid when 0) whose title is
    // exactly title; 0 when none appears within timeoutMs.
    WindowId WaitForWindow(const std::string& title, pid_t pid = 0, int timeoutMs = 10000);
    // Any viewable top-level window of pid; 0 on timeout.
    WindowId WaitForAnyWindow(pid_t pid, int timeoutMs = 10000);
    // Viewable top-level windows of pid, by title.
    std::vector<std::string> Titles(pid_t pid);
    std::string Title(WindowId window);
    bool IsShown(WindowId window);
    // Waits until the window is gone or unmapped.
    bool WaitUntilGone(WindowId window, int timeoutMs = 10000);
    // Size of the window as the X server has it.
    void Geometry(WindowId window, int& width, int& height);
    // Where the window's top-left corner is on the screen.
    void Position(WindowId window, int& x, int& y);

    // Gives the window the keyboard focus and waits until the server has it.
    void Focus(WindowId window);
    // Takes the keyboard focus from every window, as switching away would.
    void Unfocus();
    // Types UTF-8 text into the focused window.
    void Type(WindowId window, const std::string& text);
    // Presses a key sequence such as "Return", "Escape", "BackSpace", "alt+F4".
    void Key(WindowId window, const std::string& sequence);
    // Presses (down) or releases one key by its keycode, as the keyboard
    // does: what it types is the current layout's business.
    void Keycode(unsigned keycode, bool down);
    // Presses and releases each key in turn.
    void Keycodes(const std::vector<unsigned>& keycodes);
    // Whether the server's Num Lock is on.
    bool NumLockOn();
    // The window's pixels as the server has them, row by row.
    std::string Pixels(WindowId window);
    // Asks the window to close as its close box would (WM_DELETE_WINDOW).
    void Close(WindowId window);
    // Waits until every event sent so far has been processed by the server.
    void Sync();

    // Holds the server for this client alone: other clients' requests wait,
    // so their windows can be neither created nor mapped, until UngrabServer
    // (or the end of this session).
    void GrabServer();
    void UngrabServer();

private:
    struct Impl;
    Impl* m_impl;
};

#endif
