// SPDX-License-Identifier: Apache-2.0
#include "tests/support/screenreader.h"

#include "tests/support/accessibility.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
using Clock = std::chrono::steady_clock;

// A file that does not exist yet reads as empty, so Utterances() is empty until Orca writes its
// first line.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Orca's logger writes "SPEECH OUTPUT: 'text'", for some utterances followed
// by a blank and the voice it would use ("'tab ' {...}", "'A' voice=...").
std::vector<std::string> ParseSpeech(const std::string& log)
{
    static const std::string kPrefix = "SPEECH OUTPUT: '";
    std::vector<std::string> said;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
    {
        if (line.compare(0, kPrefix.size(), kPrefix) != 0)
            continue;
        // For "SPEECH OUTPUT: 'tab ' {...}" the last "' " sits after "tab ", which is what is
        // kept; for "SPEECH OUTPUT: ''" end equals the prefix length, giving an empty entry.
        size_t end = line.size() - 1;
        if (line.back() != '\'')
            end = line.rfind("' ");
        said.push_back(end != std::string::npos && end > kPrefix.size() ? line.substr(kPrefix.size(), end - kPrefix.size())
                                                                         : std::string());
    }
    return said;
}

void Sleep(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
} // namespace

ScreenReader::ScreenReader(const AccessibilityBus& bus, int startTimeoutMs)
{
    char dir[] = "/tmp/quelsor-orca-XXXXXX";
    // On this early return m_dir stays empty, so Utterances() yields nothing and the destructor
    // removes no directory.
    if (bus.Address().empty() || mkdtemp(dir) == nullptr)
    {
        m_failure = "no accessibility bus";
        return;
    }
    m_dir = dir;
    const std::string prefs = m_dir + "/prefs";
    mkdir(prefs.c_str(), 0700);

    m_pid = fork();
    if (m_pid == 0)
    {
        for (const auto& [name, value] : bus.Environment())
            setenv(name.c_str(), value.c_str(), 1);
        for (const auto& name : bus.UnsetEnvironment())
            unsetenv(name.c_str());
        // Settings Orca would otherwise keep under the user's home.
        setenv("HOME", m_dir.c_str(), 1);
        // Standard input comes from /dev/null; output and errors go to a file, so a failure
        // message can quote it.
        const int null = open("/dev/null", O_RDONLY);
        const int err = open((m_dir + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(null, 0);
        dup2(err, 1);
        dup2(err, 2);
        const std::string speech = m_dir + "/speech";
        const char* debugLog = std::getenv("QUELSOR_ORCA_DEBUG_LOG");
        // When QUELSOR_ORCA_DEBUG_LOG is set, its path is handed to the script as a third
        // argument.
        if (debugLog != nullptr)
            execl("/usr/bin/python3", "python3", QUELSOR_SCREEN_READER, prefs.c_str(), speech.c_str(), debugLog,
                  static_cast<char*>(nullptr));
        else
            execl("/usr/bin/python3", "python3", QUELSOR_SCREEN_READER, prefs.c_str(), speech.c_str(),
                  static_cast<char*>(nullptr));
        // Reached only if execl fails; _exit keeps the child from running the parent's exit
        // handlers.
        _exit(127);
    }

    // Orca greets the user once it listens to the bus.
    const auto deadline = Clock::now() + std::chrono::milliseconds(startTimeoutMs);
    // The speech file is polled every 50 ms until the greeting appears, the child exits, or the
    // deadline passes.
    while (Utterances().empty())
    {
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid)
        {
            // The child has already been reaped here, so m_pid is cleared to keep the destructor
            // from killing or waiting on it.
            m_pid = -1;
            m_failure = "Orca exited at start: " + ReadFile(m_dir + "/stderr");
            return;
        }
        if (Clock::now() > deadline)
        {
            m_failure = "Orca said nothing within " + std::to_string(startTimeoutMs) +
                        " ms: " + ReadFile(m_dir + "/stderr");
            return;
        }
        Sleep(50);
    }
}

ScreenReader::~ScreenReader()
{
    if (m_pid > 0)
    {
        // Orca's own shutdown on SIGTERM takes a while and gains the test
        // nothing: it holds nothing that outlives it.
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    if (!m_dir.empty())
    {
        const std::string command = "rm -rf '" + m_dir + "'";
        if (std::system(command.c_str()) != 0)
            return;
    }
}

std::vector<std::string> ScreenReader::Utterances() const
{
    return m_dir.empty() ? std::vector<std::string>() : ParseSpeech(ReadFile(m_dir + "/speech"));
}

std::vector<std::string> ScreenReader::Since(size_t since) const
{
    std::vector<std::string> said = Utterances();
    // Clamping means a since larger than the count yields an empty list rather than an erase past
    // the end.
    said.erase(said.begin(), said.begin() + static_cast<std::ptrdiff_t>(std::min(since, said.size())));
    return said;
}

bool ScreenReader::WaitFor(const std::string& text, size_t since, int timeoutMs) const
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        // Each round re-reads and re-parses the whole speech file, so any utterance written since
        // the last round is seen.
        for (const std::string& said : Since(since))
            if (said.find(text) != std::string::npos)
                return true;
        if (Clock::now() > deadline)
            return false;
        Sleep(30);
    }
}

void ScreenReader::WaitUntilQuiet(int quietMs, int timeoutMs) const
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    size_t count = Utterances().size();
    auto lastChange = Clock::now();
    // The loop ends after quietMs without a new utterance or at the deadline: with quietMs 700, an
    // utterance counted at 400 ms moves the end to about 1100 ms.
    while (Clock::now() < deadline && Clock::now() - lastChange < std::chrono::milliseconds(quietMs))
    {
        Sleep(30);
        const size_t now = Utterances().size();
        if (now != count)
        {
            count = now;
            lastChange = Clock::now();
        }
    }
}
