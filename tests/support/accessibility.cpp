// SPDX-License-Identifier: Apache-2.0
#include "tests/support/accessibility.h"

#include "tests/support/read_all.h"

#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// The constructor passes the bus configuration to dbus-daemon and starts the registry only once
// the bus has printed its address.
const char kBusConfig[] = "/usr/share/defaults/at-spi2/accessibility.conf";
const char kRegistry[] = "/usr/libexec/at-spi2-registryd";

// Starts argv with AT_SPI_BUS_ADDRESS set; its stdout goes to outFd when
// given, everything else it prints is discarded.
pid_t Spawn(const std::vector<std::string>& args, const std::string& address, int outFd = -1)
{
    // The parent gets the child's pid, or -1 when fork fails, which Stop then skips; only the
    // child goes past this check.
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    setenv("AT_SPI_BUS_ADDRESS", address.c_str(), 1);
    const int null = open("/dev/null", O_WRONLY);
    // With no outFd, stdout goes to /dev/null like stderr, so a child's output never mixes into
    // the test's own.
    dup2(outFd >= 0 ? outFd : null, 1);
    dup2(null, 2);
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only when execv fails; _exit skips the atexit handlers and stdio buffers the child
    // inherited from the parent.
    _exit(127);
}

void Stop(pid_t& pid)
{
    if (pid <= 0)
        return;
    // SIGTERM, then a blocking waitpid that reaps the child; resetting pid to -1 makes a second
    // Stop a no-op.
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

// The address the daemon prints on its first line.
std::string ReadAddress(int fd, int timeoutMs)
{
    std::string text;
    pollfd p{fd, POLLIN, 0};
    // Reads until a newline arrives, the daemon closes its end, or one poll waits timeoutMs
    // without data; the timeout applies per poll, not to the whole read.
    while (text.find('\n') == std::string::npos && poll(&p, 1, timeoutMs) > 0)
    {
        char chunk[256];
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n <= 0)
            break;
        text.append(chunk, static_cast<size_t>(n));
    }
    const size_t newline = text.find('\n');
    // Partial output without a newline yields an empty address, which the constructor treats as
    // failure.
    return newline == std::string::npos ? std::string() : text.substr(0, newline);
}
} // namespace

AccessibilityBus::AccessibilityBus()
{
    // mkdtemp fills in the XXXXXX in place; any early return leaves m_address empty, so Address()
    // reports failure and RunHelper returns no lines.
    char dir[] = "/tmp/quelsor-a11y-XXXXXX";
    if (mkdtemp(dir) == nullptr)
        return;
    m_dir = dir;
    int out[2];
    if (pipe(out) != 0)
        return;
    // --print-address=1 makes the daemon write its address to fd 1, which Spawn has pointed at the
    // pipe.
    m_daemon = Spawn({"/usr/bin/dbus-daemon", std::string("--config-file=") + kBusConfig, "--nofork",
                      "--address=unix:path=" + m_dir + "/bus", "--print-address=1"},
                     "unix:path=" + m_dir + "/bus", out[1]);
    // The parent's write end is closed so that a daemon exiting without printing shows up as end
    // of file instead of a wait for the full timeout.
    close(out[1]);
    m_address = ReadAddress(out[0], 10000);
    close(out[0]);
    if (!m_address.empty())
        m_registry = Spawn({kRegistry}, m_address);
}

AccessibilityBus::~AccessibilityBus()
{
    // The registry stops first, while its bus still exists; the socket file is unlinked before
    // rmdir, which removes only an empty directory.
    Stop(m_registry);
    Stop(m_daemon);
    if (!m_dir.empty())
    {
        unlink((m_dir + "/bus").c_str());
        rmdir(m_dir.c_str());
    }
}

std::vector<std::pair<std::string, std::string>> AccessibilityBus::Environment() const
{
    return {{"AT_SPI_BUS_ADDRESS", m_address}};
}

std::vector<std::string> AccessibilityBus::Labels(pid_t pid, const std::string& title, int timeoutMs) const
{
    return HelperLines(QUELSOR_A11Y_HELPER, pid, title, timeoutMs);
}

std::vector<std::string> AccessibilityBus::Widgets(pid_t pid, const std::string& title, int timeoutMs) const
{
    return HelperLines(QUELSOR_A11Y_WIDGETS_HELPER, pid, title, timeoutMs);
}

std::vector<std::string> AccessibilityBus::HelperLines(const char* script, pid_t pid, const std::string& title,
                                                       int timeoutMs) const
{
    // The registry needs a moment after start; the helper waits for the
    // window itself, so it covers that too.
    return RunHelper({"/usr/bin/python3", script, std::to_string(pid), title, std::to_string(timeoutMs)});
}

std::vector<std::string> AccessibilityBus::RunHelper(const std::vector<std::string>& args) const
{
    std::vector<std::string> lines;
    int out[2];
    if (m_address.empty() || pipe(out) != 0)
        return lines;
    const pid_t helper = Spawn(args, m_address, out[1]);
    // Closing the parent's write end lets ReadAll see end of file when the helper exits, and
    // reading before waitpid keeps a helper with much output from stalling on a full pipe.
    close(out[1]);
    const std::string text = ReadAll(out[0]);
    close(out[0]);
    waitpid(helper, nullptr, 0);
    // Each newline-terminated line becomes one entry; text after the last newline is dropped.
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

std::vector<AccessibilityBus::Node> AccessibilityBus::Tree(pid_t pid, const std::string& title, int timeoutMs) const
{
    std::vector<Node> nodes;
    for (const std::string& line :
         RunHelper({"/usr/bin/python3", QUELSOR_A11Y_PROBE, std::to_string(pid), title, std::to_string(timeoutMs), "tree"}))
    {
        // depth, role, name, description, states: tab-separated.
        std::vector<std::string> fields;
        // Splits on every tab and keeps empty fields: "2\tpush button\tOK\t\tfocusable" gives five
        // fields with an empty description.
        for (size_t start = 0;;)
        {
            const size_t tab = line.find('\t', start);
            fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
            if (tab == std::string::npos)
                break;
            start = tab + 1;
        }
        // Lines without exactly five fields are skipped; atoi gives depth 0 when the first field
        // is not a number.
        if (fields.size() != 5)
            continue;
        // States are matched as substrings, and "focusable" does not contain "focused", so the two
        // flags stay independent.
        nodes.push_back(Node{std::atoi(fields[0].c_str()), fields[1], fields[2], fields[3],
                             fields[4].find("focusable") != std::string::npos,
                             fields[4].find("focused") != std::string::npos});
    }
    return nodes;
}

int AccessibilityBus::EditPasswordField(pid_t pid, const std::string& title, const std::string& action,
                                        int timeoutMs) const
{
    const auto lines = RunHelper(
        {"/usr/bin/python3", QUELSOR_A11Y_PROBE, std::to_string(pid), title, std::to_string(timeoutMs), action});
    // Any output other than a single line counts as failure, so a helper that prints nothing or
    // extra lines yields -1.
    return lines.size() == 1 ? std::atoi(lines[0].c_str()) : -1;
}
