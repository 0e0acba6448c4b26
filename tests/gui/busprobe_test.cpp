// SPDX-License-Identifier: Apache-2.0
// The start-up's check of the accessibility bus, in process: its verdict
// comes within its time limit, and a check leaves no connection, descriptor
// or thread of its own behind in the process it runs in.
#include "app/busprobe.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <thread>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using Clock = std::chrono::steady_clock;

int Entries(const char* directory)
{
    int count = 0;
    if (DIR* dir = opendir(directory))
    {
        while (readdir(dir) != nullptr)
            ++count;
        closedir(dir);
    }
    return count;
}

// Whether the entries of a directory under /proc come down to at most
// limit within a few seconds. GIO's worker thread drops its references to a
// finished call's cancellable and main contexts (an eventfd each) a moment
// after the call returned, and nothing tells when: the count is read again
// until it holds. A descriptor or thread that leaked never comes back.
bool ComesBackTo(const char* directory, int limit)
{
    const auto end = Clock::now() + std::chrono::seconds(5);
    while (Entries(directory) > limit)
    {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// AT_SPI_BUS_ADDRESS for the length of one test, as it was afterwards.
class AddressScope
{
public:
    explicit AddressScope(const std::string& address)
    {
        if (const char* old = std::getenv("AT_SPI_BUS_ADDRESS"))
            m_old = old, m_had = true;
        setenv("AT_SPI_BUS_ADDRESS", address.c_str(), 1);
    }
    ~AddressScope()
    {
        if (m_had)
            setenv("AT_SPI_BUS_ADDRESS", m_old.c_str(), 1);
        else
            unsetenv("AT_SPI_BUS_ADDRESS");
    }
    AddressScope(const AddressScope&) = delete;
    AddressScope& operator=(const AddressScope&) = delete;

private:
    std::string m_old;
    bool m_had = false;
};

// What the check is pointed at.
enum class Peer
{
    LiveDaemon,    // a real bus daemon
    SilentSocket,  // listens, never accepts
    NothingThere,  // no socket at the path
};

struct Case
{
    const char* name;
    Peer peer;
    const char* silent; // the check's verdict
    long minMs, maxMs;  // how long it may take (beyond the 1 s limit: a loaded machine)
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class BusCheck : public testing::TestWithParam<Case>
{
protected:
    void SetUp() override
    {
        char dir[] = "/tmp/quelsor-check-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        m_dir = dir;
        const std::string path = m_dir + "/bus";
        m_address = "unix:path=" + path;
        if (GetParam().peer == Peer::LiveDaemon)
            StartDaemon(path);
        else if (GetParam().peer == Peer::SilentSocket)
        {
            m_listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
            ASSERT_EQ(bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
            ASSERT_EQ(listen(m_listener, 8), 0);
        }
    }

    void TearDown() override
    {
        if (m_daemon > 0)
        {
            kill(m_daemon, SIGKILL);
            waitpid(m_daemon, nullptr, 0);
        }
        if (m_listener >= 0)
            close(m_listener);
        unlink((m_dir + "/bus").c_str());
        rmdir(m_dir.c_str());
    }

    void StartDaemon(const std::string& path)
    {
        int out[2];
        ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
        m_daemon = fork();
        if (m_daemon == 0)
        {
            dup2(out[1], 1);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);
            execl("/usr/bin/dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address=1",
                  ("--address=unix:path=" + path).c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        // The daemon prints its address once it listens.
        pollfd p{out[0], POLLIN, 0};
        char byte = 0;
        const bool listening = poll(&p, 1, 10000) == 1 && read(out[0], &byte, 1) == 1;
        close(out[0]);
        ASSERT_TRUE(listening) << "no bus daemon";
    }

    std::string m_dir, m_address;
    pid_t m_daemon = -1;
    int m_listener = -1;
};

TEST_P(BusCheck, GivesItsVerdictInTimeAndLeavesNothingBehind)
{
    const AddressScope scope(m_address);
    // GIO starts one worker thread for the whole process the first time a
    // connection is made; that one stays, by GIO's design.
    static_cast<void>(SilentAccessibilityBus(std::chrono::milliseconds(1000)));
    const int descriptors = Entries("/proc/self/fd");
    const int threads = Entries("/proc/self/task");

    const auto start = Clock::now();
    const std::string silent = SilentAccessibilityBus(std::chrono::milliseconds(1000));
    const long took = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());

    EXPECT_EQ(silent, GetParam().silent);
    EXPECT_GE(took, GetParam().minMs);
    EXPECT_LE(took, GetParam().maxMs);
    EXPECT_TRUE(ComesBackTo("/proc/self/fd", descriptors))
        << Entries("/proc/self/fd") << " descriptors, were " << descriptors;
    EXPECT_TRUE(ComesBackTo("/proc/self/task", threads)) << Entries("/proc/self/task") << " threads, were " << threads;
}

INSTANTIATE_TEST_SUITE_P(Peers, BusCheck,
                         testing::Values(Case{"LiveDaemon", Peer::LiveDaemon, "", 0, 500},
                                         Case{"SilentSocket", Peer::SilentSocket, "the accessibility bus", 950, 2500},
                                         Case{"NothingThere", Peer::NothingThere, "", 0, 500}),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });
} // namespace
