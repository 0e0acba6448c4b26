// SPDX-License-Identifier: Apache-2.0
#ifndef QUELSOR_TESTS_AGENT_H
#define QUELSOR_TESTS_AGENT_H

#include "tests/support/reference_base64.h"

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

// The real agent as its calling module runs it: a child process with pipes on
// its standard input and output. Standard error is drained into Stderr() so
// that a chatty toolkit can never block the child.
struct AgentOptions
{
    std::vector<std::string> args;                           // after argv[0]
    std::vector<std::pair<std::string, std::string>> env;    // set or override
    std::vector<std::string> unsetEnv;                       // remove
    std::string program;                                     // empty: the built agent
    int uid = -1;                                            // run as this user and group id
    // Signal state a parent may leave the agent through exec.
    std::vector<int> ignoredSignals;                         // SIG_IGN
    std::vector<int> blockedSignals;                         // in the signal mask
    bool closeStderr = false;                                // start it with descriptor 2 closed
};

class Agent
{
public:
    explicit Agent(const AgentOptions& options = {});
    ~Agent();
    Agent(const Agent&) = delete;
    Agent& operator=(const Agent&) = delete;

    pid_t Pid() const { return m_pid; }

    // One line of output including its newline; what came before EOF or the
    // timeout when no full line arrives.
    std::string ReadLine(int timeoutMs = 10000);
    // Everything up to end of output (the process closed stdout or exited),
    // or whatever came within timeoutMs: a short timeout asks what arrives
    // in that time.
    std::string ReadToEnd(int timeoutMs = 10000);
    bool AtEnd() const { return m_outFd < 0; }

    void Write(const std::string& bytes);
    void CloseInput();
    // Closes the read end of the agent's standard output: the caller is gone.
    void CloseOutput();

    // Exit status (0-255), 128 + signal for a killed child, -1 on timeout.
    int Wait(int timeoutMs = 10000);
    void Signal(int signal);
    bool Running();
    // Whether the kernel wrote a core dump when the child died (after Wait).
    bool CoreDumped() const { return m_coreDumped; }
    // The child's peak resident set in KiB, once it has been reaped.
    long PeakRssKb() const { return m_peakRssKb; }

    const std::string& Stderr() const { return m_stderr; }

private:
    bool Pump(int timeoutMs); // reads what is there; false on timeout
    bool Reap();               // takes the exit status once the child has ended

    pid_t m_pid = -1;
    int m_inFd = -1;
    int m_outFd = -1;
    int m_errFd = -1;
    int m_status = -1;
    bool m_coreDumped = false;
    long m_peakRssKb = -1;
    std::string m_out;
    std::string m_stderr;
};

// The request line for a command word and arguments already Base64-encoded.
std::string Request(const std::string& word, const std::vector<std::string>& args = {});
// Base64 of "S:" + label, as the calling module sends a label argument.
std::string LabelArgument(const std::string& label);

// Path of the built agent.
std::string AgentPath();

#endif
