// SPDX-License-Identifier: Apache-2.0
#ifndef QUELSOR_TESTS_SCREENREADER_H
#define QUELSOR_TESTS_SCREENREADER_H

#include <sys/types.h>

#include <string>
#include <vector>

class AccessibilityBus;

// The Orca screen reader, running on $DISPLAY and a test's accessibility bus
// with what it says written down instead of spoken (support/screen_reader.py).
// One per test: it only hears the programs on that bus.
class ScreenReader
{
public:
    explicit ScreenReader(const AccessibilityBus& bus, int startTimeoutMs = 30000);
    ~ScreenReader();
    ScreenReader(const ScreenReader&) = delete;
    ScreenReader& operator=(const ScreenReader&) = delete;

    // Empty once Orca has said its greeting; otherwise why it did not start.
    const std::string& Failure() const { return m_failure; }

    // Everything said so far, one entry per utterance, in order.
    std::vector<std::string> Utterances() const;
    // What was said after the first `since` utterances.
    std::vector<std::string> Since(size_t since) const;
    // Waits until an utterance after the first `since` contains text.
    bool WaitFor(const std::string& text, size_t since = 0, int timeoutMs = 10000) const;
    // Waits until nothing new has been said for quietMs (at most timeoutMs).
    void WaitUntilQuiet(int quietMs = 700, int timeoutMs = 5000) const;

private:
    std::string m_dir;
    pid_t m_pid = -1;
    std::string m_failure;
};

#endif
