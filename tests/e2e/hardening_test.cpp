// SPDX-License-Identifier: Apache-2.0
#include "tests/support/agent.h"
#include "tests/support/ask.h"
#include "tests/support/protocol.h"
#include "tests/support/xserver.h"
#include "tests/support/xsession.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// "soft hard" of the core file size limit of pid, from /proc/pid/limits.
std::string CoreLimit(pid_t pid)
{
    std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
    std::string line;
    while (std::getline(limits, line))
    {
        if (line.rfind("Max core file size", 0) != 0)
            continue;
        std::istringstream fields(line.substr(sizeof "Max core file size" - 1));
        std::string soft, hard;
        fields >> soft >> hard;
        return soft + " " + hard;
    }
    return "";
}

// The kernel hands the /proc files of a process that is not dumpable to
// root, whoever runs it; those of any other process belong to its user.
uid_t ProcOwner(pid_t pid)
{
    struct stat info{};
    if (stat(("/proc/" + std::to_string(pid) + "/status").c_str(), &info) != 0)
        return static_cast<uid_t>(-1);
    return info.st_uid;
}

constexpr int kNobody = 65534;

// Whether another user may run the built agent: the file executable by
// others and every folder above it searchable. A checkout under a private
// home folder (mode 700) is not, and the agent cannot start as nobody there.
bool OthersMayRun(const std::filesystem::path& program)
{
    namespace fs = std::filesystem;
    const auto searchable = [](const fs::path& path) {
        std::error_code error;
        return (fs::status(path, error).permissions() & fs::perms::others_exec) != fs::perms::none;
    };
    for (fs::path path = program;; path = path.parent_path())
    {
        if (!searchable(path))
            return false;
        if (path == path.root_path() || path.empty())
            return true;
    }
}

// The built agent where another user may run it: the build tree itself when
// its folders let others through, otherwise a copy of the agent and its
// Languages/ in a fresh folder under /tmp that others may enter and read but
// not change. The folder goes with the object.
class AgentForOthers
{
public:
    AgentForOthers()
    {
        namespace fs = std::filesystem;
        const fs::path built = AgentPath();
        if (OthersMayRun(built))
        {
            m_program = built;
            return;
        }
        char folder[] = "/tmp/quelsor-nobody-XXXXXX";
        if (mkdtemp(folder) == nullptr)
        {
            m_failure = "no folder under /tmp";
            return;
        }
        m_folder = folder;
        std::error_code error;
        fs::permissions(m_folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec, error);
        const fs::path copy = m_folder / built.filename();
        if (!error)
            fs::copy_file(built, copy, error);
        const fs::path languages = built.parent_path() / "Languages";
        if (!error && fs::exists(languages))
            fs::copy(languages, m_folder / "Languages", fs::copy_options::recursive, error);
        if (error)
        {
            m_failure = "cannot copy " + built.string() + " to " + m_folder.string() + ": " + error.message();
            return;
        }
        // copy_file keeps the built file's mode (0755 from the linker).
        m_program = copy;
        if (!OthersMayRun(m_program))
            m_failure = "other users cannot reach " + m_program.string();
    }
    ~AgentForOthers()
    {
        std::error_code ignored;
        if (!m_folder.empty())
            std::filesystem::remove_all(m_folder, ignored);
    }
    AgentForOthers(const AgentForOthers&) = delete;
    AgentForOthers& operator=(const AgentForOthers&) = delete;

    const std::string& Failure() const { return m_failure; }
    std::string Program() const { return m_program.string(); }

private:
    std::filesystem::path m_folder;
    std::filesystem::path m_program;
    std::string m_failure;
};

TEST(MemoryPrivacy, NoCoreFileAndNoSnoopingWhileAWindowIsUp)
{
    // The agent runs as an ordinary user on a private display that user may
    // reach (this server has no cookie), so the owner of its /proc files
    // tells whether it is dumpable.
    const AgentForOthers program;
    ASSERT_TRUE(program.Failure().empty()) << program.Failure();
    XServer server;
    ASSERT_FALSE(server.Name().empty()) << "no private Xvfb";
    AgentOptions asNobody;
    asNobody.program = program.Program();
    asNobody.uid = kNobody;
    asNobody.env = {{"DISPLAY", server.Name()}, {"HOME", "/nonexistent"}};
    asNobody.unsetEnv = {"XAUTHORITY"};

    // The same user's ordinary process, for comparison.
    AgentOptions sleeper = asNobody;
    sleeper.program = "/bin/sleep";
    sleeper.args = {"60"};
    Agent plain(sleeper);

    Agent agent(asNobody);
    XSession x(server.Name().c_str());
    const auto box = AskForUserPin(agent, x);
    ASSERT_NE(box, 0u) << agent.Stderr();

    EXPECT_EQ(CoreLimit(agent.Pid()), "0 0");
    EXPECT_EQ(ProcOwner(plain.Pid()), static_cast<uid_t>(kNobody));
    EXPECT_EQ(ProcOwner(agent.Pid()), 0u) << "the agent is dumpable";

    x.Close(box);
    EXPECT_EQ(agent.ReadToEnd(), "E 1\n");
    EXPECT_EQ(agent.Wait(), 255);
}

// An ordinary user with no lockable memory (RLIMIT_MEMLOCK 0) still types
// a PIN and gets it back: the agent says once that the PIN's memory is not
// locked, and nothing of the PIN reaches standard error.
TEST(MemoryPrivacy, WithoutLockableMemoryThePinStillGoesThrough)
{
    if (!OthersMayRun(AgentPath()))
        GTEST_SKIP() << "other users cannot reach " << AgentPath() << ", so the agent cannot run as nobody here";
    ASSERT_EQ(access("/usr/bin/prlimit", X_OK), 0) << "prlimit is not installed (util-linux)";
    XServer server;
    ASSERT_FALSE(server.Name().empty()) << "no private Xvfb";
    AgentOptions options;
    options.uid = kNobody;
    options.program = "/usr/bin/prlimit";
    options.args = {"--memlock=0:0", AgentPath()};
    options.env = {{"DISPLAY", server.Name()}, {"HOME", "/nonexistent"}};
    options.unsetEnv = {"XAUTHORITY"};
    Agent agent(options);
    XSession x(server.Name().c_str());
    const auto dialog = AskForUserPin(agent, x);
    ASSERT_NE(dialog, 0u) << agent.Stderr();
    x.Focus(dialog);
    const std::string pin = "Unlocked-\xC3\xA9\xE2\x82\xAC-7314";
    x.Type(dialog, pin);
    x.Key(dialog, "Return");

    EXPECT_EQ(agent.ReadToEnd(30000), "O " + EncodeBase64(pin) + "\n");
    EXPECT_EQ(agent.Wait(), 255);
    const std::string said = agent.Stderr();
    const std::string line = "quelsorpkcs11gui: the memory that holds the PIN could not be locked; "
                             "it may be written to swap\n";
    const size_t first = said.find(line);
    EXPECT_NE(first, std::string::npos) << said;
    EXPECT_EQ(said.find(line, first + 1), std::string::npos) << "said more than once:\n" << said;
    EXPECT_EQ(said.find("7314"), std::string::npos) << said;
    EXPECT_EQ(said.find(EncodeBase64(pin).substr(0, 8)), std::string::npos) << said;
}

// Runs a child in a scratch directory with core files allowed by the
// inherited limit, kills it with SIGSEGV and tells whether the kernel dumped.
bool DumpsCoreOnSegv(const AgentOptions& options, const std::string& windowTitle)
{
    char directory[] = "/tmp/quelsor-core-XXXXXX";
    EXPECT_NE(mkdtemp(directory), nullptr);
    char previous[4096];
    EXPECT_NE(getcwd(previous, sizeof previous), nullptr);
    EXPECT_EQ(chdir(directory), 0);
    Agent agent(options);
    EXPECT_EQ(chdir(previous), 0);

    if (windowTitle.empty())
    {
        // Signalled only once it runs the program, not the test's own copy
        // between fork and exec.
        EXPECT_EQ(agent.ReadLine(), "ready\n");
    }
    else
    {
        XSession x;
        EXPECT_EQ(agent.ReadLine(), kHandshake);
        agent.Write(Request("DISPLAYPINERROR", {LabelArgument("User PIN")}));
        EXPECT_NE(x.WaitForWindow(windowTitle, agent.Pid()), 0u);
    }
    agent.Signal(SIGSEGV);
    // Killed by it, or by the abort of a sanitizer that caught it first.
    EXPECT_GE(agent.Wait(30000), 128);
    const bool dumped = agent.CoreDumped();
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
    return dumped;
}

TEST(MemoryPrivacy, ACrashWritesNoCoreFile)
{
    rlimit core{};
    ASSERT_EQ(getrlimit(RLIMIT_CORE, &core), 0);
    if (core.rlim_max == 0)
        GTEST_SKIP() << "core files are forbidden here already";
    const rlimit saved = core;
    core.rlim_cur = core.rlim_max;
    ASSERT_EQ(setrlimit(RLIMIT_CORE, &core), 0);

    // An ordinary process under the same limit does dump, so the machine
    // would write one for the agent too if the agent allowed it.
    AgentOptions plain;
    plain.program = "/bin/sh";
    plain.args = {"-c", "echo ready; exec sleep 60"};
    const bool plainDumps = DumpsCoreOnSegv(plain, "");
    const bool agentDumps = DumpsCoreOnSegv(AgentOptions{}, "PIN Incorrect");
    setrlimit(RLIMIT_CORE, &saved);

    if (!plainDumps)
        GTEST_SKIP() << "this machine writes no core files at all (core_pattern)";
    EXPECT_FALSE(agentDumps);
}
} // namespace
