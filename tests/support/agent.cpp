// SPDX-License-Identifier: Apache-2.0
#include "tests/support/agent.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// The current process environment, which the constructor copies entry by entry into the child's.
extern char** environ;

namespace
{
using Clock = std::chrono::steady_clock;

// Clamped to 0 once the deadline has passed, so it is always a valid poll timeout, and 0 ends the
// loops that call it.
int MsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// After the first call fd is -1 and later calls do nothing, so Pump, the Close methods and the
// destructor may all close the same descriptor.
void CloseFd(int& fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}
} // namespace

std::string AgentPath()
{
    return QUELSOR_AGENT_PATH;
}

Agent::Agent(const AgentOptions& options)
{
    int in[2], out[2], err[2];
    // O_CLOEXEC keeps all six pipe ends out of the agent; only the copies dup2 places on fds 0 to
    // 2 survive exec.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");

    std::vector<std::string> envStrings;
    // An inherited entry is dropped when its name is in env or unsetEnv, and env entries are
    // appended afterwards: inherited HOME and LANG with env {LANG=fr} and unsetEnv {HOME} leave
    // just LANG=fr.
    for (char** e = environ; *e != nullptr; ++e)
    {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const auto& [key, value] : options.env)
            replaced = replaced || key == name;
        for (const auto& key : options.unsetEnv)
            replaced = replaced || key == name;
        if (!replaced)
            envStrings.push_back(entry);
    }
    for (const auto& [key, value] : options.env)
        envStrings.push_back(key + "=" + value);

    const std::string program = options.program.empty() ? AgentPath() : options.program;
    std::vector<std::string> argStrings{program};
    argStrings.insert(argStrings.end(), options.args.begin(), options.args.end());

    // argv and envp point into argStrings and envStrings, built before fork so that the child only
    // rewires fds, signals and ids before exec.
    std::vector<char*> argv, envp;
    for (auto& a : argStrings)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : envStrings)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    m_pid = fork();
    if (m_pid < 0)
        throw std::runtime_error("fork");
    if (m_pid == 0)
    {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        // The caller's own choice for SIGPIPE (ignored below) is not the
        // agent's: start it with the default, as a plain caller would.
        signal(SIGPIPE, SIG_DFL);
        // Ignored dispositions and the blocked mask both carry over into the program that execve
        // starts.
        for (const int ignored : options.ignoredSignals)
            signal(ignored, SIG_IGN);
        sigset_t blocked;
        sigemptyset(&blocked);
        for (const int signal : options.blockedSignals)
            sigaddset(&blocked, signal);
        sigprocmask(SIG_BLOCK, &blocked, nullptr);
        if (options.closeStderr)
            close(2);
        // Groups and gid are changed before uid, since after setuid the process may no longer
        // change them; the gid takes the uid's number, and 126 tells a failed switch apart from a
        // failed exec (127).
        if (options.uid >= 0 &&
            (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(options.uid)) != 0 ||
             setuid(static_cast<uid_t>(options.uid)) != 0))
            _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // The parent closes the child's ends so that stdout and stderr reach end of file once the
    // agent exits.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    m_inFd = in[1];
    m_outFd = out[0];
    m_errFd = err[0];
    // A caller that has gone away must not kill the test with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
}

Agent::~Agent()
{
    // Wait after SIGKILL reaps the child, so no zombie is left behind.
    if (Running())
    {
        kill(m_pid, SIGKILL);
        Wait(5000);
    }
    CloseFd(m_inFd);
    CloseFd(m_outFd);
    CloseFd(m_errFd);
}

bool Agent::Pump(int timeoutMs)
{
    pollfd fds[2];
    int count = 0;
    if (m_outFd >= 0)
        fds[count++] = {m_outFd, POLLIN, 0};
    if (m_errFd >= 0)
        fds[count++] = {m_errFd, POLLIN, 0};
    if (count == 0)
        return true;
    // Returns true when nothing is left to watch, false on timeout, and true after an interrupted
    // poll so that callers retry.
    const int ready = poll(fds, static_cast<nfds_t>(count), timeoutMs);
    if (ready <= 0)
        return ready == 0 ? false : errno == EINTR;
    bool gotOutput = false;
    for (int i = 0; i < count; ++i)
    {
        if (fds[i].revents == 0)
            continue;
        char buffer[4096];
        const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
        const bool isOut = fds[i].fd == m_outFd;
        // A read of 0 or an error closes that stream; a closed stdout counts as progress so that
        // readers stop waiting.
        if (n <= 0)
        {
            CloseFd(isOut ? m_outFd : m_errFd);
            gotOutput = gotOutput || isOut;
            continue;
        }
        (isOut ? m_out : m_stderr).append(buffer, static_cast<size_t>(n));
        gotOutput = gotOutput || isOut;
    }
    return gotOutput;
}

std::string Agent::ReadLine(int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Pumps until a full line, end of stdout or the deadline, and returns the line with its
    // newline: with "ok\nne" buffered, "ok\n" comes back and "ne" stays; without a newline, all
    // that is buffered, possibly nothing.
    while (m_out.find('\n') == std::string::npos && m_outFd >= 0 && MsLeft(deadline) > 0)
        Pump(MsLeft(deadline));
    const size_t newline = m_out.find('\n');
    const size_t take = newline == std::string::npos ? m_out.size() : newline + 1;
    std::string line = m_out.substr(0, take);
    m_out.erase(0, take);
    return line;
}

std::string Agent::ReadToEnd(int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Whatever is buffered is returned even when the deadline ends the wait before stdout closes.
    while (m_outFd >= 0 && MsLeft(deadline) > 0)
        Pump(MsLeft(deadline));
    std::string all;
    all.swap(m_out);
    return all;
}

void Agent::Write(const std::string& bytes)
{
    size_t done = 0;
    // Loops over partial writes; a failed write, such as EPIPE once the agent has gone, ends the
    // loop without a report.
    while (done < bytes.size() && m_inFd >= 0)
    {
        const ssize_t n = write(m_inFd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
}

void Agent::CloseInput()
{
    CloseFd(m_inFd);
}

void Agent::CloseOutput()
{
    CloseFd(m_outFd);
}

int Agent::Wait(int timeoutMs)
{
    // A status already reaped is returned again without waiting.
    if (m_status >= 0 || m_pid < 0)
        return m_status;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        if (Reap())
            return m_status;
        // -1 means the child was still running at the deadline.
        if (MsLeft(deadline) == 0)
            return -1;
        // Keep the pipes drained while waiting, or a full pipe stalls the child.
        Pump(5);
    }
}

void Agent::Signal(int signal)
{
    // A reaped child is not signalled, since its pid may by then belong to another process.
    if (m_status < 0 && m_pid > 0)
        kill(m_pid, signal);
}

bool Agent::Running()
{
    if (m_status >= 0 || m_pid < 0)
        return false;
    return !Reap();
}

bool Agent::Reap()
{
    int status = 0;
    rusage usage{};
    if (wait4(m_pid, &status, WNOHANG, &usage) != m_pid)
        return false;
    // Exit code, or 128 plus the signal as shells report it, so SIGKILL gives 137; ru_maxrss is
    // the peak resident size, in kilobytes on Linux.
    m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    m_coreDumped = WIFSIGNALED(status) && WCOREDUMP(status);
    m_peakRssKb = usage.ru_maxrss;
    return true;
}

std::string LabelArgument(const std::string& label)
{
    // The label is prefixed with "S:" and base64-encoded, so spaces in it cannot split the request
    // line that Request builds.
    return EncodeBase64("S:" + label);
}

std::string Request(const std::string& word, const std::vector<std::string>& args)
{
    // Joins word and args with single spaces and ends with a newline without quoting: Request("X",
    // {"a", "b"}) gives "X a b\n".
    std::string line = word;
    for (const auto& a : args)
        line += " " + a;
    return line + "\n";
}
