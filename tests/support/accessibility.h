// SPDX-License-Identifier: Apache-2.0
#ifndef QUELSOR_TESTS_ACCESSIBILITY_H
#define QUELSOR_TESTS_ACCESSIBILITY_H

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

// A private accessibility bus (its own D-Bus daemon and registry) through
// which a test reads what GTK shows inside the agent's windows: X gives
// titles only. The agent joins it when started with Environment().
class AccessibilityBus
{
public:
    AccessibilityBus();
    ~AccessibilityBus();
    AccessibilityBus(const AccessibilityBus&) = delete;
    AccessibilityBus& operator=(const AccessibilityBus&) = delete;

    // Empty when the bus could not be started.
    const std::string& Address() const { return m_address; }
    // What the agent's environment needs to join this bus.
    std::vector<std::pair<std::string, std::string>> Environment() const;
    std::vector<std::string> UnsetEnvironment() const { return {"NO_AT_BRIDGE"}; }

    // Texts of the labels in pid's window titled title, in tree order;
    // empty when the window does not show up on the bus within timeoutMs.
    std::vector<std::string> Labels(pid_t pid, const std::string& title, int timeoutMs = 10000) const;
    // The same window (pid's first one when title is empty, as for a
    // message box, which GTK names after its kind) and its labels, buttons
    // and text fields, in tree order, one "role<TAB>name" line each
    // ("window", "label", "button", "password", "text"); a text field's line
    // ends in "<TAB>ltr" or "<TAB>rtl", its text direction. Empty as Labels is.
    std::vector<std::string> Widgets(pid_t pid, const std::string& title, int timeoutMs = 10000) const;

    // One accessible of a window as a program on the bus sees it.
    struct Node
    {
        int depth;
        std::string role, name, description;
        bool focusable, focused;
    };
    // Every accessible of pid's window titled title, depth first from the
    // window itself; empty when it does not show up within timeoutMs.
    std::vector<Node> Tree(pid_t pid, const std::string& title, int timeoutMs = 10000) const;
    // Calls the EditableText copy ("copy") or cut ("cut") of the window's
    // password field over all of its text, as any program on the bus may.
    // Returns how many characters the field said it held, -1 on failure.
    int EditPasswordField(pid_t pid, const std::string& title, const std::string& action,
                          int timeoutMs = 10000) const;

private:
    // The lines a helper script prints about pid's window titled title.
    std::vector<std::string> HelperLines(const char* script, pid_t pid, const std::string& title,
                                         int timeoutMs) const;
    // Output lines of a helper script run with this bus in its environment.
    std::vector<std::string> RunHelper(const std::vector<std::string>& args) const;

    std::string m_dir;
    std::string m_address;
    pid_t m_daemon = -1;
    pid_t m_registry = -1;
};

#endif
