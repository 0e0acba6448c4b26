// SPDX-License-Identifier: Apache-2.0
#include "tests/support/ask.h"

#include "tests/support/protocol.h"

XSession::WindowId AskAndWaitForWindow(Agent& agent, XSession& x, const std::string& request,
                                       const std::string& title)
{
    // The handshake is read before anything is written, so the request goes out only after the
    // agent has answered as the calling module expects; any other first line returns 0 without
    // sending it.
    if (agent.ReadLine() != kHandshake)
        return 0;
    agent.Write(request);
    return x.WaitForWindow(title, agent.Pid());
}

XSession::WindowId AskForUserPin(Agent& agent, XSession& x)
{
    return AskAndWaitForWindow(agent, x, Request("GETPINVALUE", {LabelArgument("User PIN")}),
                               "Please enter your User PIN");
}
