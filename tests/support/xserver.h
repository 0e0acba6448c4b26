// SPDX-License-Identifier: Apache-2.0
#ifndef QUELSOR_TESTS_XSERVER_H
#define QUELSOR_TESTS_XSERVER_H

#include <sys/types.h>

#include <string>

// A private Xvfb that a test owns and may kill while the agent is using it,
// to play a display that goes away. It picks a free display number itself.
class XServer
{
public:
    XServer();
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // ":N", or empty when the server did not come up.
    const std::string& Name() const { return m_name; }
    // Kills the server at once (SIGKILL) and reaps it.
    void Kill();

private:
    pid_t m_pid = -1;
    std::string m_name;
};

#endif
