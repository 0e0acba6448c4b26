// SPDX-License-Identifier: Apache-2.0
#ifndef QUELSOR_TESTS_SUPPORT_WINDOW_TEST_H
#define QUELSOR_TESTS_SUPPORT_WINDOW_TEST_H

#include "tests/support/agent.h"
#include "tests/support/xsession.h"

#include <string>

#include <gtest/gtest.h>

// Writes request to the agent and waits for its window titled title, failing
// the test, with what was shown instead, when none comes. Call it within
// ASSERT_NO_FATAL_FAILURE to stop there.
inline void ShowWindow(Agent& agent, XSession& x, const std::string& request, const std::string& title,
                       XSession::WindowId& window)
{
    agent.Write(request);
    window = x.WaitForWindow(title, agent.Pid());
    ASSERT_NE(window, 0u) << "shown instead: " << testing::PrintToString(x.Titles(agent.Pid())) << "\n"
                          << agent.Stderr();
}

// An end-to-end test around one window: the agent started (with options,
// when the fixture gives them), and Show writes the request and waits for the
// agent's window with that title, so that the test begins with the window up
// (or has failed saying what was shown instead).
class AgentWindowTest : public testing::Test
{
protected:
    explicit AgentWindowTest(const AgentOptions& options = {}) : agent(options) {}

    void Show(const std::string& request, const std::string& title) { ShowWindow(agent, x, request, title, window); }

    Agent agent;
    XSession x;
    XSession::WindowId window = 0;
};

#endif
