// SPDX-License-Identifier: Apache-2.0
// The agent in the surroundings a host program may start it in: desktop
// buses that accept a connection and then say nothing, and a signal state
// left by the parent. Whatever they are, the caller gets its handshake, the
// dialog and its reply, and can end the agent with SIGTERM.
#include "tests/support/agent.h"
#include "tests/support/protocol.h"
#include "tests/support/xsession.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

long MsSince(Clock::time_point start)
{
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Starts args in a process group of its own with env added; output is
// discarded unless outFd is given for stdout.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::pair<std::string, std::string>>& env,
            const std::vector<std::string>& unset, int outFd = -1)
{
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    setpgid(0, 0);
    for (const auto& [name, value] : env)
        setenv(name.c_str(), value.c_str(), 1);
    for (const auto& name : unset)
        unsetenv(name.c_str());
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(outFd >= 0 ? outFd : null, 1);
    dup2(null, 2);
    execv(argv[0], argv.data());
    _exit(127);
}

void Kill(pid_t& pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

// A scratch folder for the sockets of one test, removed with them.
class Folder
{
public:
    Folder()
    {
        char path[] = "/tmp/quelsor-bus-XXXXXX";
        if (mkdtemp(path) != nullptr)
            m_path = path;
    }
    ~Folder()
    {
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// A real session bus daemon that activates nothing, so that no service of
// this machine starts behind the test's back.
class SessionBus
{
public:
    // Listens on socket in folder.
    SessionBus(const Folder& folder, const std::string& socket)
    {
        const std::string config = folder.Path() + "/session.conf";
        std::ofstream(config) << "<busconfig><type>session</type><listen>unix:path=" << folder.Path() << "/"
                              << socket << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                                 "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                                 "<allow own=\"*\"/></policy></busconfig>\n";
        int out[2];
        if (pipe(out) != 0)
            return;
        m_pid = Spawn({"/usr/bin/dbus-daemon", "--config-file=" + config, "--nofork", "--print-address=1"}, {}, {},
                      out[1]);
        close(out[1]);
        std::string text;
        pollfd p{out[0], POLLIN, 0};
        while (text.find('\n') == std::string::npos && poll(&p, 1, 10000) > 0)
        {
            char chunk[256];
            const ssize_t n = read(out[0], chunk, sizeof chunk);
            if (n <= 0)
                break;
            text.append(chunk, static_cast<size_t>(n));
        }
        close(out[0]);
        if (text.find('\n') != std::string::npos)
            m_address = text.substr(0, text.find('\n'));
    }
    ~SessionBus() { Kill(m_pid); }
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    const std::string& Address() const { return m_address; }
    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    std::string m_address;
};

// A socket that takes connections into its backlog and never reads them:
// a server that hangs before it accepts.
class SilentSocket
{
public:
    explicit SilentSocket(const std::string& path)
    {
        m_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        if (bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(m_fd, 16) == 0)
            m_address = "unix:path=" + path;
    }
    ~SilentSocket() { close(m_fd); }
    SilentSocket(const SilentSocket&) = delete;
    SilentSocket& operator=(const SilentSocket&) = delete;

    int Fd() const { return m_fd; }
    const std::string& Address() const { return m_address; }

private:
    int m_fd = -1;
    std::string m_address;
};

// What a bus answers to one line of a client's authentication; null once
// the client has begun to send messages.
const char* AuthenticationAnswer(const char* line)
{
    if (std::strncmp(line, "AUTH EXTERNAL ", 14) == 0 || std::strncmp(line, "DATA", 4) == 0)
        return "OK 0123456789abcdef0123456789abcdef\r\n";
    if (std::strcmp(line, "AUTH EXTERNAL") == 0)
        return "DATA\r\n";
    if (std::strncmp(line, "AUTH", 4) == 0)
        return "REJECTED EXTERNAL\r\n";
    if (std::strcmp(line, "NEGOTIATE_UNIX_FD") == 0)
        return "AGREE_UNIX_FD\r\n";
    if (std::strcmp(line, "BEGIN") == 0)
        return nullptr;
    return "ERROR\r\n";
}

// A child process that completes every client's authentication as a bus
// would, then reads its messages and never replies. Only system calls in
// the child: the test process may have threads.
class AuthenticatesThenSilent
{
public:
    explicit AuthenticatesThenSilent(const std::string& path) : m_socket(path)
    {
        if (m_socket.Address().empty())
            return;
        m_pid = fork();
        if (m_pid == 0)
            Serve(m_socket.Fd());
    }
    ~AuthenticatesThenSilent() { Kill(m_pid); }
    AuthenticatesThenSilent(const AuthenticatesThenSilent&) = delete;
    AuthenticatesThenSilent& operator=(const AuthenticatesThenSilent&) = delete;

    std::string Address() const { return m_pid > 0 ? m_socket.Address() : std::string(); }

private:
    struct Client
    {
        int fd;
        bool begun;
        char line[512];
        size_t length;
    };

    [[noreturn]] static void Serve(int listener)
    {
        Client clients[8] = {};
        size_t count = 0;
        for (;;)
        {
            // A negative descriptor is one poll() skips: a full table stops
            // accepting, a client gone stays in its slot.
            pollfd fds[9];
            fds[0] = {count < 8 ? listener : -1, POLLIN, 0};
            for (size_t i = 0; i < count; ++i)
                fds[i + 1] = {clients[i].fd, POLLIN, 0};
            if (poll(fds, count + 1, -1) <= 0)
                continue;
            if ((fds[0].revents & POLLIN) != 0)
            {
                const int fd = accept(listener, nullptr, nullptr);
                if (fd >= 0)
                    clients[count++] = Client{fd, false, {}, 0};
            }
            for (size_t i = 0; i < count; ++i)
            {
                if (fds[i + 1].revents == 0)
                    continue;
                char buffer[512];
                const ssize_t n = read(clients[i].fd, buffer, sizeof buffer);
                if (n <= 0)
                {
                    close(clients[i].fd);
                    clients[i].fd = -1;
                }
                for (ssize_t k = 0; k < n && !clients[i].begun; ++k)
                    Take(clients[i], buffer[k]);
            }
        }
    }

    static void Take(Client& client, char c)
    {
        if (c == '\0' && client.length == 0)
            return; // the credentials byte before the first line
        if (c != '\n')
        {
            if (client.length + 1 < sizeof client.line)
                client.line[client.length++] = c;
            return;
        }
        if (client.length > 0 && client.line[client.length - 1] == '\r')
            --client.length;
        client.line[client.length] = '\0';
        client.length = 0;
        const char* answer = AuthenticationAnswer(client.line);
        if (answer == nullptr)
            client.begun = true;
        else if (write(client.fd, answer, std::strlen(answer)) < 0)
            client.begun = true; // nothing more to say to a client gone
    }

    SilentSocket m_socket;
    pid_t m_pid = -1;
};

// The accessibility bus launcher on a live session bus, stopped with the
// accessibility bus it started, as a frozen desktop session leaves them.
// It runs without DISPLAY, so it announces nothing on the shared X server,
// and keeps its bus's socket in the test's folder.
class StoppedLauncher
{
public:
    StoppedLauncher(const SessionBus& session, const Folder& folder) : m_session(session.Address())
    {
        m_launcher = Spawn({"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"},
                           {{"DBUS_SESSION_BUS_ADDRESS", m_session}, {"XDG_RUNTIME_DIR", folder.Path()}},
                           {"DISPLAY", "WAYLAND_DISPLAY"});
        const auto start = Clock::now();
        while (!Launched() && MsSince(start) < 10000)
            std::this_thread::sleep_for(std::chrono::milliseconds(20)); // polls the session bus
        if (!Launched())
            return;
        std::ifstream children("/proc/" + std::to_string(m_launcher) + "/task/" + std::to_string(m_launcher) +
                               "/children");
        for (pid_t child; children >> child;)
            m_children.push_back(child);
        kill(m_launcher, SIGSTOP);
        for (const pid_t child : m_children)
            kill(child, SIGSTOP);
        m_stopped = true;
    }
    ~StoppedLauncher()
    {
        for (const pid_t child : m_children)
            kill(child, SIGKILL);
        Kill(m_launcher);
    }
    StoppedLauncher(const StoppedLauncher&) = delete;
    StoppedLauncher& operator=(const StoppedLauncher&) = delete;

    bool Stopped() const { return m_stopped && !m_children.empty(); }

private:
    // Whether the launcher gives the accessibility bus's address.
    bool Launched() const
    {
        const std::string command = "DBUS_SESSION_BUS_ADDRESS='" + m_session +
                                    "' /usr/bin/dbus-send --session --print-reply --reply-timeout=2000 "
                                    "--dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1";
        return std::system(command.c_str()) == 0;
    }

    std::string m_session;
    pid_t m_launcher = -1;
    std::vector<pid_t> m_children;
    bool m_stopped = false;
};

enum class Bus
{
    None,
    StoppedSessionDaemon,
    StoppedSessionDaemonInRuntimeDir, // found as the user's bus socket
    SilentAccessibilitySocket,
    AccessibilityBusAuthenticatesThenSilent,
    StoppedLauncherAndAccessibilityBus,
};

struct Surroundings
{
    const char* name;
    Bus bus;
    std::vector<int> ignored; // by the parent, through exec
    std::vector<int> blocked;
    const char* notice; // the bus the one line on stderr names; null: no line
};

void PrintTo(const Surroundings& s, std::ostream* os)
{
    *os << s.name;
}

// Builds the row's bus and the agent's options that point at it; owns what
// it started.
class Buses
{
public:
    Buses(Bus bus, AgentOptions& options)
    {
        options.unsetEnv = {"NO_AT_BRIDGE", "AT_SPI_BUS_ADDRESS", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"};
        switch (bus)
        {
        case Bus::None:
            m_ready = true;
            break;
        case Bus::StoppedSessionDaemon:
            m_session = std::make_unique<SessionBus>(m_folder, "session");
            m_ready = !m_session->Address().empty() && kill(m_session->Pid(), SIGSTOP) == 0;
            options.env.emplace_back("DBUS_SESSION_BUS_ADDRESS", m_session->Address());
            break;
        case Bus::StoppedSessionDaemonInRuntimeDir:
            m_session = std::make_unique<SessionBus>(m_folder, "bus");
            m_ready = !m_session->Address().empty() && kill(m_session->Pid(), SIGSTOP) == 0;
            options.env.emplace_back("XDG_RUNTIME_DIR", m_folder.Path());
            break;
        case Bus::SilentAccessibilitySocket:
            m_silent = std::make_unique<SilentSocket>(m_folder.Path() + "/silent");
            m_ready = !m_silent->Address().empty();
            options.env.emplace_back("AT_SPI_BUS_ADDRESS", m_silent->Address());
            break;
        case Bus::AccessibilityBusAuthenticatesThenSilent:
            m_mute = std::make_unique<AuthenticatesThenSilent>(m_folder.Path() + "/mute");
            m_ready = !m_mute->Address().empty();
            options.env.emplace_back("AT_SPI_BUS_ADDRESS", m_mute->Address());
            break;
        case Bus::StoppedLauncherAndAccessibilityBus:
            m_session = std::make_unique<SessionBus>(m_folder, "session");
            if (m_session->Address().empty())
                break;
            m_launcher = std::make_unique<StoppedLauncher>(*m_session, m_folder);
            m_ready = m_launcher->Stopped();
            options.env.emplace_back("DBUS_SESSION_BUS_ADDRESS", m_session->Address());
            break;
        }
    }

    bool Ready() const { return m_ready; }

private:
    Folder m_folder;
    std::unique_ptr<SessionBus> m_session;
    std::unique_ptr<SilentSocket> m_silent;
    std::unique_ptr<AuthenticatesThenSilent> m_mute;
    std::unique_ptr<StoppedLauncher> m_launcher;
    bool m_ready = false;
};

const std::string kTitle = "Please enter your User PIN";
const char kNoticeEnd[] = " does not answer; the dialog is shown without screen reader support\n";

// The user types a PIN into the dialog and confirms it: the reply carries
// exactly that PIN and the agent ends as always.
void ConfirmPin(Agent& agent, XSession& x, XSession::WindowId dialog)
{
    x.Focus(dialog);
    x.Type(dialog, "1234");
    x.Key(dialog, "Return");
    EXPECT_EQ(agent.ReadToEnd(5000), "O MTIzNA==\n");
    EXPECT_EQ(agent.Wait(5000), 255);
}

class StartedIn : public testing::TestWithParam<Surroundings>
{
protected:
    void SetUp() override
    {
        m_options.ignoredSignals = GetParam().ignored;
        m_options.blockedSignals = GetParam().blocked;
        m_buses = std::make_unique<Buses>(GetParam().bus, m_options);
        ASSERT_TRUE(m_buses->Ready()) << "the row's bus could not be set up";
    }

    // Starts the agent and asks for a PIN: handshake within 5 s, dialog
    // within 5 s of the request. The start-up's bus check gives up after
    // 1 s, where the toolkit alone waits forever; the rest of the 5 s is
    // for a sanitized agent on a loaded machine. The times measured are
    // kept as the test's properties (--gtest_output=xml).
    XSession::WindowId StartAndRequest(Agent& agent, XSession& x)
    {
        const auto start = Clock::now();
        const std::string handshake = agent.ReadLine(5000);
        RecordProperty("handshake_ms", static_cast<int>(MsSince(start)));
        EXPECT_EQ(handshake, kHandshake) << agent.Stderr();
        EXPECT_LT(MsSince(start), 5000);
        const auto request = Clock::now();
        agent.Write(Request("GETPINVALUE", {LabelArgument("User PIN")}));
        const auto dialog = x.WaitForWindow(kTitle, agent.Pid(), 5000);
        RecordProperty("dialog_ms", static_cast<int>(MsSince(request)));
        EXPECT_NE(dialog, 0u) << agent.Stderr();
        return dialog;
    }

    AgentOptions m_options;
    std::unique_ptr<Buses> m_buses;
};

TEST_P(StartedIn, ServesTheRequestAndSaysSoOnceWhenABusIsSilent)
{
    Agent agent(m_options);
    XSession x;
    const auto dialog = StartAndRequest(agent, x);
    ASSERT_NE(dialog, 0u);
    ConfirmPin(agent, x, dialog);

    const std::string& err = agent.Stderr();
    const size_t at = err.find(kNoticeEnd);
    if (GetParam().notice == nullptr)
    {
        EXPECT_EQ(at, std::string::npos) << err;
        return;
    }
    const std::string line = std::string("quelsorpkcs11gui: ") + GetParam().notice + kNoticeEnd;
    ASSERT_NE(err.find(line), std::string::npos) << err;
    EXPECT_EQ(err.find(kNoticeEnd, at + 1), std::string::npos) << "said more than once: " << err;
}

TEST_P(StartedIn, SigtermEndsTheAgentWithItsDialogUp)
{
    Agent agent(m_options);
    XSession x;
    ASSERT_NE(StartAndRequest(agent, x), 0u);
    const auto start = Clock::now();
    agent.Signal(SIGTERM);
    EXPECT_EQ(agent.Wait(2000), 128 + SIGTERM) << agent.Stderr();
    RecordProperty("sigterm_ms", static_cast<int>(MsSince(start)));
}

// Descriptor 2 closed by the parent: the next descriptor opened, the
// display's socket, would take its number and receive whatever the toolkit
// writes to stderr, in the middle of the X protocol.
TEST(StartedWithStderrClosed, KeepsNumberTwoOffTheDisplaySocket)
{
    AgentOptions options;
    options.closeStderr = true;
    Agent agent(options);
    XSession x;
    ASSERT_EQ(agent.ReadLine(5000), kHandshake);
    char target[256] = {};
    const std::string fd2 = "/proc/" + std::to_string(agent.Pid()) + "/fd/2";
    ASSERT_GT(readlink(fd2.c_str(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "/dev/null");

    agent.Write(Request("GETPINVALUE", {LabelArgument("User PIN")}));
    const auto dialog = x.WaitForWindow(kTitle, agent.Pid(), 5000);
    ASSERT_NE(dialog, 0u);
    ConfirmPin(agent, x, dialog);
}

// A host that runs with the toolkit's debug messages on passes that on to
// the agent: none of them may reach the reply channel.
TEST(StartedWithToolkitDebugMessagesOn, WritesTheHandshakeAndTheReplyAlone)
{
    AgentOptions options;
    options.env = {{"G_MESSAGES_DEBUG", "all"}};
    Agent agent(options);
    XSession x;
    ASSERT_EQ(agent.ReadLine(5000), kHandshake);
    agent.Write(Request("GETPINVALUE", {LabelArgument("User PIN")}));
    const auto dialog = x.WaitForWindow(kTitle, agent.Pid(), 5000);
    ASSERT_NE(dialog, 0u);
    ConfirmPin(agent, x, dialog);
    EXPECT_NE(agent.Stderr().find("-DEBUG"), std::string::npos) << "no debug message was written at all";
}

INSTANTIATE_TEST_SUITE_P(
    Surroundings, StartedIn,
    testing::Values(Surroundings{"StoppedSessionDaemon", Bus::StoppedSessionDaemon, {}, {}, "the session bus"},
                    Surroundings{"StoppedSessionDaemonInRuntimeDir", Bus::StoppedSessionDaemonInRuntimeDir, {}, {},
                                 "the session bus"},
                    Surroundings{"AccessibilitySocketNeverAnswers", Bus::SilentAccessibilitySocket, {}, {},
                                 "the accessibility bus"},
                    Surroundings{"AccessibilityBusAuthenticatesThenNeverReplies",
                                 Bus::AccessibilityBusAuthenticatesThenSilent, {}, {}, "the accessibility bus"},
                    Surroundings{"LauncherStoppedWithItsBus", Bus::StoppedLauncherAndAccessibilityBus, {}, {},
                                 "the accessibility bus"},
                    Surroundings{"ParentIgnoresSigterm", Bus::None, {SIGTERM}, {}, nullptr},
                    Surroundings{"ParentBlocksSigtermSigintSighup", Bus::None, {}, {SIGTERM, SIGINT, SIGHUP},
                                 nullptr}),
    [](const testing::TestParamInfo<Surroundings>& info) { return std::string(info.param.name); });
} // namespace
