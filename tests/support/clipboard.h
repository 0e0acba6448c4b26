// SPDX-License-Identifier: Apache-2.0
#ifndef QUELSOR_TESTS_CLIPBOARD_H
#define QUELSOR_TESTS_CLIPBOARD_H

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

// The text a selection ("CLIPBOARD", "PRIMARY") holds, read as any client of
// $DISPLAY can; empty when nobody owns it or no text comes within timeoutMs.
std::string ReadSelection(const std::string& selection, int timeoutMs = 3000);

// A stand-in for a desktop's clipboard manager on $DISPLAY: it owns
// CLIPBOARD_MANAGER and answers a SAVE_TARGETS request as a real one does,
// by fetching the clipboard's text first and keeping it, so that it outlives
// the program that owned the clipboard.
class ClipboardManager
{
public:
    ClipboardManager();
    ~ClipboardManager();
    ClipboardManager(const ClipboardManager&) = delete;
    ClipboardManager& operator=(const ClipboardManager&) = delete;

    // Whether it holds CLIPBOARD_MANAGER.
    bool Running() const { return m_running; }
    // How many programs asked it to save their clipboard.
    int SaveRequests() const { return m_requests; }
    // Everything it kept.
    std::string Saved() const;

private:
    void Serve();

    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_running{false};
    std::atomic<int> m_requests{0};
    mutable std::mutex m_mutex;
    std::string m_saved;
};

#endif
