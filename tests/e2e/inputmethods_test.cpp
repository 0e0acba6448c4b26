// SPDX-License-Identifier: Apache-2.0
// The PIN field under real input method frameworks (ibus, fcitx5) with real
// engines (Hangul, Pinyin) in their composing mode: keys pressed by keycode
// reach the PIN as the plain layout types them, and nothing but masks is
// drawn while they are typed. Each row first shows, in an ordinary GTK text
// field under the same framework, that the same keys do compose there.
//
// Everything a row uses is its own: an X server, a session bus, the input
// method daemon, a home directory for their settings. It takes nothing from
// the test X server and needs no lock.
#include "tests/support/accessibility.h"
#include "tests/support/agent.h"
#include "tests/support/ask.h"
#include "tests/support/reference_base64.h"
#include "tests/support/skip.h"
#include "tests/support/xserver.h"
#include "tests/support/xsession.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <gtest/gtest.h>
#include <ostream>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace
{
const std::string kPinTitle = "Please enter your User PIN";
const std::string kPlainTitle = "Plain entry";
const std::string kPlainEntry = QUELSOR_SOURCE_DIR "/tests/support/plain_entry.py";

// Keycodes of a pc105 keyboard under XKB's evdev rules.
constexpr unsigned kKeyR = 27, kKeyK = 45, kKeyS = 39, kKeyN = 57, kKeyI = 31, kKeyH = 43, kKeyA = 38, kKeyO = 32;
constexpr unsigned kSpace = 65;
constexpr unsigned kReturn = 36, kBackSpace = 22;
// The number row's 1..9: keys every engine here passes through unchanged
// when nothing is pending, hence the reference for "masks only".
constexpr unsigned kRow1 = 10;

using Environment = std::vector<std::pair<std::string, std::string>>;
using Clock = std::chrono::steady_clock;

enum class Framework
{
    IBus,
    Fcitx5
};

struct Composing
{
    const char* name;
    Framework framework;
    std::string engine;         // ibus engine, or fcitx5 input method
    std::vector<unsigned> keys; // pressed before Return
    std::string composed;       // what the keys give in an ordinary field
    std::string typed;          // what they give in the PIN field
};

void PrintTo(const Composing& c, std::ostream* os)
{
    *os << c.name;
}

// A daemon in a process group of its own, so that what it starts in turn
// (engines, a config service, services the bus activates) ends with it.
class Service
{
public:
    Service(const std::vector<std::string>& args, const Environment& env, bool readFirstLine = false)
    {
        int out[2] = {-1, -1};
        if (readFirstLine && pipe2(out, O_CLOEXEC) != 0)
            return;
        std::vector<std::string> envStrings = Merged(env);
        std::vector<char*> argv, envp;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (auto& e : envStrings)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        m_pid = fork();
        if (m_pid == 0)
        {
            setpgid(0, 0);
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(readFirstLine ? out[1] : null, 1);
            dup2(null, 2);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        if (!readFirstLine)
            return;
        close(out[1]);
        pollfd p{out[0], POLLIN, 0};
        char c;
        while (m_pid > 0 && poll(&p, 1, 10000) > 0 && read(out[0], &c, 1) == 1 && c != '\n')
            m_firstLine.push_back(c);
        close(out[0]);
    }
    ~Service()
    {
        if (m_pid <= 0)
            return;
        kill(-m_pid, SIGTERM);
        // A daemon that ignores SIGTERM for a second is killed outright.
        for (int i = 0; i < 100 && waitpid(m_pid, nullptr, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        kill(-m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    const std::string& FirstLine() const { return m_firstLine; }

    // This process's environment with env set over it.
    static std::vector<std::string> Merged(const Environment& env)
    {
        std::vector<std::string> merged;
        for (char** e = environ; *e != nullptr; ++e)
        {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('='));
            bool replaced = false;
            for (const auto& [key, value] : env)
                replaced = replaced || key == name;
            if (!replaced)
                merged.push_back(entry);
        }
        for (const auto& [key, value] : env)
            merged.push_back(key + "=" + value);
        return merged;
    }

private:
    pid_t m_pid = -1;
    std::string m_firstLine;
};

// What a command prints on stdout, and whether it exited with 0.
std::pair<std::string, bool> RunCommand(const std::string& program, const std::vector<std::string>& args,
                                 const Environment& env)
{
    AgentOptions options;
    options.program = program;
    options.args = args;
    options.env = env;
    Agent command(options);
    std::string out = command.ReadToEnd();
    return {out, command.Wait() == 0};
}

// Calls test until it holds or timeoutMs have passed. Neither daemon
// announces to outsiders when it is ready or has set up a client's context,
// and GTK does not say when it has drawn: asking again is the only way to
// learn it, and the pause between two questions keeps the asking from
// loading the machine.
template <typename Test>
bool Eventually(Test test, int timeoutMs = 20000)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!test())
    {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path) << text;
}

// A scratch home with the settings of every row: GTK's caret does not blink
// (two pictures of the field compare equal), the Hangul engines start in
// Hangul mode, and fcitx5's only input method is the row's.
class ScratchHome
{
public:
    explicit ScratchHome(const std::string& fcitxInputMethod)
    {
        char pattern[] = "/tmp/quelsor-im-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            return;
        m_dir = pattern;
        for (const char* sub : {"/.config", "/.config/gtk-3.0", "/.config/glib-2.0", "/.config/glib-2.0/settings",
                                "/.config/fcitx5", "/.cache", "/.local", "/run"})
            mkdir((m_dir + sub).c_str(), 0700);
        WriteFile(m_dir + "/.config/gtk-3.0/settings.ini", "[Settings]\ngtk-cursor-blink=false\n");
        WriteFile(m_dir + "/.config/glib-2.0/settings/keyfile",
                  "[org/freedesktop/ibus/engine/hangul]\ninitial-input-mode='hangul'\n");
        WriteFile(m_dir + "/.config/fcitx5/profile", "[Groups/0]\nName=Default\nDefault Layout=us\nDefaultIM=" +
                                                         fcitxInputMethod + "\n\n[Groups/0/Items/0]\nName=" +
                                                         fcitxInputMethod + "\nLayout=\n\n[GroupOrder]\n0=Default\n");
    }
    ~ScratchHome()
    {
        if (!m_dir.empty())
            RunCommand("/bin/rm", {"-rf", m_dir}, {});
    }
    ScratchHome(const ScratchHome&) = delete;
    ScratchHome& operator=(const ScratchHome&) = delete;

    const std::string& Dir() const { return m_dir; }
    Environment Variables() const
    {
        return {{"HOME", m_dir},
                {"XDG_CONFIG_HOME", m_dir + "/.config"},
                {"XDG_CACHE_HOME", m_dir + "/.cache"},
                {"XDG_DATA_HOME", m_dir + "/.local"},
                {"XDG_RUNTIME_DIR", m_dir + "/run"},
                // GSettings from the file above, not from a dconf service.
                {"GSETTINGS_BACKEND", "keyfile"}};
    }

private:
    std::string m_dir;
};

// Whether a D-Bus name has an owner on the bus that busOption names.
bool HasOwner(const std::vector<std::string>& busOption, const std::string& name, const Environment& env)
{
    std::vector<std::string> args{"call"};
    args.insert(args.end(), busOption.begin(), busOption.end());
    args.insert(args.end(), {"--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus", "--method",
                             "org.freedesktop.DBus.NameHasOwner", name});
    return RunCommand("/usr/bin/gdbus", args, env).first == "(true,)\n";
}

// The numbers of the input contexts ibus holds, from its object tree.
std::vector<int> IBusContexts(const std::string& address, const Environment& env)
{
    const std::string xml = RunCommand("/usr/bin/gdbus",
                               {"call", "--address", address, "--dest", "org.freedesktop.IBus", "--object-path",
                                "/org/freedesktop/IBus", "--method", "org.freedesktop.DBus.Introspectable.Introspect"},
                               env)
                                  .first;
    std::vector<int> numbers;
    const std::string node = "InputContext_";
    for (size_t at = xml.find(node); at != std::string::npos; at = xml.find(node, at + 1))
        numbers.push_back(std::atoi(xml.c_str() + at + node.size()));
    return numbers;
}

// The input context ibus sends keys to: its own when no client's has the
// focus.
std::string IBusFocusedContext(const std::string& address, const Environment& env)
{
    return RunCommand("/usr/bin/gdbus",
               {"call", "--address", address, "--dest", "org.freedesktop.IBus", "--object-path",
                "/org/freedesktop/IBus", "--method", "org.freedesktop.DBus.Properties.Get", "org.freedesktop.IBus",
                "CurrentInputContext"},
               env)
        .first;
}

// The input method fcitx5 gives the focused window; empty with none.
std::string FcitxCurrentInputMethod(const Environment& env)
{
    std::string name = RunCommand("/usr/bin/fcitx5-remote", {"-n"}, env).first;
    while (!name.empty() && name.back() == '\n')
        name.pop_back();
    return name;
}

// The programs and data a row needs, as scripts/setup.sh installs them.
std::vector<std::string> Needed(const Composing& c)
{
    std::vector<std::string> paths{"/usr/bin/dbus-daemon", "/usr/bin/gdbus", "/usr/bin/python3"};
    if (c.framework == Framework::IBus)
        paths.insert(paths.end(), {"/usr/bin/ibus-daemon", "/usr/bin/ibus", "/usr/libexec/ibus-memconf",
                                   "/usr/libexec/ibus-engine-" + c.engine});
    else
        paths.insert(paths.end(), {"/usr/bin/fcitx5", "/usr/bin/fcitx5-remote",
                                   "/usr/share/fcitx5/inputmethod/" + c.engine + ".conf"});
    return paths;
}

bool MapsLibrary(pid_t pid, const std::string& name)
{
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find(name) != std::string::npos)
            return true;
    return false;
}

class InputMethods : public testing::TestWithParam<Composing>
{
};

TEST_P(InputMethods, ComposeInAPlainFieldButNotInThePinField)
{
    const Composing& c = GetParam();
    const bool ibus = c.framework == Framework::IBus;
    for (const std::string& path : Needed(c))
        if (access(path.c_str(), F_OK) != 0)
            SKIP_WITHOUT_TOOL(path << " is not installed (scripts/setup.sh installs it)");
    XServer server;
    ASSERT_FALSE(server.Name().empty()) << "no private X server";
    ScratchHome home(c.engine);
    ASSERT_FALSE(home.Dir().empty());
    Environment env = home.Variables();
    env.emplace_back("DISPLAY", server.Name());
    Service sessionBus({"/usr/bin/dbus-daemon", "--session", "--nofork", "--print-address=1"}, env, true);
    ASSERT_FALSE(sessionBus.FirstLine().empty()) << "no session bus";
    env.emplace_back("DBUS_SESSION_BUS_ADDRESS", sessionBus.FirstLine());

    // The daemon, with the row's engine in its composing mode. ibus's GTK
    // module talks to it directly (no XIM: the agent is a GTK program);
    // memconf stands in for the dconf service a desktop runs.
    std::string ibusAddress;
    std::unique_ptr<Service> daemon;
    if (ibus)
    {
        daemon = std::make_unique<Service>(std::vector<std::string>{"/usr/bin/ibus-daemon", "--panel=disable",
                                                                    "--emoji-extension=disable",
                                                                    "--config=/usr/libexec/ibus-memconf"},
                                           env);
        // An engine started before the config service is on ibus's bus
        // never registers, and ibus answers the request for it only after
        // its 15 s timeout: the engine is asked for once that service is up.
        ASSERT_TRUE(Eventually([&] {
            ibusAddress = RunCommand("/usr/bin/ibus", {"address"}, env).first;
            ibusAddress.erase(ibusAddress.find_last_not_of('\n') + 1);
            return ibusAddress.find('=') != std::string::npos &&
                   HasOwner({"--address", ibusAddress}, "org.freedesktop.IBus.Config", env);
        })) << "ibus did not come up";
        ASSERT_TRUE(Eventually([&] {
            RunCommand("/usr/bin/ibus", {"engine", c.engine}, env);
            return RunCommand("/usr/bin/ibus", {"engine"}, env).first == c.engine + "\n";
        })) << "ibus did not take the engine " << c.engine;
        env.emplace_back("GTK_IM_MODULE", "ibus");
    }
    else
    {
        daemon = std::make_unique<Service>(std::vector<std::string>{"/usr/bin/fcitx5"}, env);
        ASSERT_TRUE(Eventually([&] { return HasOwner({"--session"}, "org.fcitx.Fcitx5", env); }))
            << "fcitx5 did not come up";
        env.emplace_back("GTK_IM_MODULE", "fcitx");
    }
    XSession x(server.Name().c_str());

    // The control: an ordinary field composes the keys.
    {
        AgentOptions options;
        options.program = "/usr/bin/python3";
        options.args = {kPlainEntry, kPlainTitle};
        options.env = env;
        options.env.emplace_back("NO_AT_BRIDGE", "1");
        const std::string daemonsOwn = ibus ? IBusFocusedContext(ibusAddress, env) : "";
        Agent plain(options);
        const auto window = x.WaitForWindow(kPlainTitle, plain.Pid());
        ASSERT_NE(window, 0u) << plain.Stderr();
        x.Focus(window);
        ASSERT_TRUE(Eventually([&] {
            return ibus ? IBusFocusedContext(ibusAddress, env) != daemonsOwn
                        : FcitxCurrentInputMethod(env) == c.engine;
        })) << "the input method never took the plain field";
        x.Keycodes(c.keys);
        x.Keycodes({kReturn});
        EXPECT_EQ(plain.ReadToEnd(), c.composed + "\n") << "the engine does not compose: the row proves nothing";
        EXPECT_EQ(plain.Wait(), 0);
    }

    // The agent, with its module connected and its field's context set up
    // before the first key.
    AccessibilityBus bus;
    ASSERT_FALSE(bus.Address().empty()) << "no accessibility bus";
    const std::vector<int> before = ibus ? IBusContexts(ibusAddress, env) : std::vector<int>{};
    if (!ibus)
    {
        ASSERT_TRUE(Eventually([&] { return FcitxCurrentInputMethod(env).empty(); }))
            << "fcitx5 kept the closed control's context";
    }
    AgentOptions options;
    options.env = env;
    for (const auto& variable : bus.Environment())
        options.env.push_back(variable);
    options.unsetEnv = bus.UnsetEnvironment();
    Agent agent(options);
    const auto dialog = AskForUserPin(agent, x);
    ASSERT_NE(dialog, 0u) << agent.Stderr();
    EXPECT_TRUE(MapsLibrary(agent.Pid(), ibus ? "im-ibus.so" : "im-fcitx5.so")) << "the agent runs without the module";
    x.Focus(dialog);
    if (ibus)
    {
        // The highest number so far is the control's context, gone now.
        int highest = 0;
        for (const int n : before)
            highest = std::max(highest, n);
        ASSERT_TRUE(Eventually([&] {
            for (const int n : IBusContexts(ibusAddress, env))
                if (n > highest)
                    return true;
            return false;
        })) << "ibus never made a context for the agent";
    }
    else
    {
        // (fcitx5 names its plain keyboard here: it leaves password fields
        // alone.)
        ASSERT_TRUE(Eventually([&] { return !FcitxCurrentInputMethod(env).empty(); }))
            << "fcitx5 never took the agent's field";
    }

    const size_t count = c.keys.size();
    const auto holds = [&](size_t characters) {
        return Eventually([&] {
            return bus.EditPasswordField(agent.Pid(), kPinTitle, "copy") == static_cast<int>(characters);
        });
    };
    // What the window shows with as many plain digits in the field.
    std::vector<unsigned> digits;
    for (size_t i = 0; i < count; ++i)
        digits.push_back(kRow1 + static_cast<unsigned>(i));
    x.Keycodes(digits);
    ASSERT_TRUE(holds(count));
    // The entry redraws on its next frame after the change: the picture is
    // taken once two in a row, some three frames apart, agree.
    std::string masks = x.Pixels(dialog), previous;
    for (int tries = 0; tries < 100 && masks != previous; ++tries)
    {
        previous = masks;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        masks = x.Pixels(dialog);
    }
    for (size_t i = 0; i < count; ++i)
        x.Keycodes({kBackSpace});
    ASSERT_TRUE(holds(0));

    // The engine's keys: in the field at once, one mask each, nothing
    // pending drawn in clear.
    x.Keycodes(c.keys);
    EXPECT_TRUE(holds(c.typed.size())) << "the field does not hold one character per key";
    EXPECT_TRUE(Eventually([&] { return x.Pixels(dialog) == masks; }, 5000))
        << "the field shows something other than " << count << " masks";

    x.Keycodes({kReturn});
    EXPECT_EQ(agent.ReadToEnd(), "O " + EncodeBase64(c.typed) + "\n");
    EXPECT_EQ(agent.Wait(), 255);
}

INSTANTIATE_TEST_SUITE_P(
    Engines, InputMethods,
    testing::Values(Composing{"IBusHangul", Framework::IBus, "hangul", {kKeyR, kKeyK, kKeyS, kKeyK},
                              "\xEA\xB0\x80\xEB\x82\x98", "rksk"},
                    Composing{"IBusPinyin", Framework::IBus, "libpinyin", {kKeyN, kKeyI, kKeyH, kKeyA, kKeyO, kSpace},
                              "\xE4\xBD\xA0\xE5\xA5\xBD", "nihao "},
                    Composing{"Fcitx5Hangul", Framework::Fcitx5, "hangul", {kKeyR, kKeyK, kKeyS, kKeyK},
                              "\xEA\xB0\x80\xEB\x82\x98", "rksk"}),
    [](const testing::TestParamInfo<Composing>& info) { return std::string(info.param.name); });
} // namespace
