// SPDX-License-Identifier: Apache-2.0
#ifndef QUELSOR_TESTS_SUPPORT_WINDOW_TEST_H
#define QUELSOR_TESTS_SUPPORT_WINDOW_TEST_H

#include "tests/support/agent.h"
#include "tests/support/xsession.h"

#include <string>

#include <gtest/gtest.h>

// An end-to-end test around one window: the built agent started, and Show
// writes the request and waits for the agent's window with that title, so
// that the test begins with the window up (or has failed saying what was
// shown instead).
class AgentWindowTest : public testing::Test
{
protected:
    void Show(const std::string& request, const std::string& title)
    {
        agent.Write(request);
        window = x.WaitForWindow(title, agent.Pid());
        ASSERT_NE(window, 0u) << "shown instead: " << testing::PrintToString(x.Titles(agent.Pid())) << "\n"
                              << agent.Stderr();
    }

    Agent agent;
    XSession x;
    XSession::WindowId window = 0;
};

#endif
