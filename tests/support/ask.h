// SPDX-License-Identifier: Apache-2.0
#ifndef QUELSOR_TESTS_SUPPORT_ASK_H
#define QUELSOR_TESTS_SUPPORT_ASK_H

#include "tests/support/agent.h"
#include "tests/support/xsession.h"

#include <string>

// The first steps of most end-to-end tests: read the agent's handshake, send
// one request and wait for the window it opens. The window's id, or 0 when
// the handshake was not the expected line or no window came; the caller's
// assertion then shows the agent's stderr.
XSession::WindowId AskAndWaitForWindow(Agent& agent, XSession& x, const std::string& request,
                                       const std::string& title);

// The request most tests make: GETPINVALUE for the "User PIN".
XSession::WindowId AskForUserPin(Agent& agent, XSession& x);

#endif
