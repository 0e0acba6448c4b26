// SPDX-License-Identifier: Apache-2.0
#ifndef QUELSOR_TESTS_SUPPORT_SERVED_H
#define QUELSOR_TESTS_SUPPORT_SERVED_H

#include <functional>
#include <string>

#include <wx/testing.h>

// One request served in this process, through the agent's own dispatch and
// line reader: request is what the caller writes (a newline is added), the
// result every line the agent wrote, handshake included. The window the
// command opens meets the wxTEST_DIALOG expectation around the call instead
// of a user.
std::string ServeInProcess(const std::string& request);

// What the agent has written so far in the present ServeInProcess: what the
// caller already holds while a window is up.
const std::string& WrittenSoFar();

// The expectation of one modal window of type T: answer looks at the window
// (and may change its controls, as a user would) and returns what ShowModal
// returns, without the window ever being shown.
template <class T>
class ExpectWindow : public wxExpectModalBase<T, ExpectWindow<T>>
{
public:
    explicit ExpectWindow(std::function<int(T&)> answer) : m_answer(std::move(answer)) {}

protected:
    int OnInvoked(T* window) const override { return m_answer(*window); }

private:
    std::function<int(T&)> m_answer;
};

#endif
