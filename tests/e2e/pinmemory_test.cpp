// SPDX-License-Identifier: Apache-2.0
// Where the PIN is in the agent's memory while the user types it, when the
// reply is written and afterwards, read from outside the process as root
// would. gdb attaches once the dialog is up and stops the agent at every
// free and realloc to look at the block being released, at the reply's write
// and where the command returns; at those two stops, and while the dialog is
// open, this test reads /proc/PID/mem with each mapping's VmFlags from
// /proc/PID/smaps.
//
// The test runs as root: the agent is not dumpable, so only a tracer with
// the right to trace any process may attach to it or read its memory.
#include "tests/support/agent.h"
#include "tests/support/ask.h"
#include "tests/support/encodings.h"
#include "tests/support/mappings.h"
#include "tests/support/read_all.h"
#include "tests/support/xserver.h"
#include "tests/support/xsession.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// Ten characters unlike anything else in memory, two of them outside ASCII
// so that every encoding differs from every other.
const std::u32string kPin = U"Qz7\u00e9\u20ac4f9Xk";
constexpr size_t kWindow = 5; // a copy is any 5 characters of the PIN

struct Needle
{
    std::string encoding;
    std::string bytes;
};

// Every 5 characters of the PIN in UTF-8, UTF-16 and UTF-32, and every 8
// characters (6 bytes' worth) of its Base64 text.
std::vector<Needle> Needles()
{
    std::vector<Needle> needles;
    for (size_t from = 0; from + kWindow <= kPin.size(); ++from)
    {
        const std::u32string part = kPin.substr(from, kWindow);
        needles.push_back({"UTF-8", Utf8(part)});
        needles.push_back({"UTF-16", Utf16(part)});
        needles.push_back({"UTF-32", Utf32(part)});
    }
    const std::string base64 = EncodeBase64(Utf8(kPin));
    for (size_t from = 0; from + 8 <= base64.size(); ++from)
        needles.push_back({"Base64", base64.substr(from, 8)});
    return needles;
}

struct Copy
{
    std::uintptr_t address;
    std::string encoding;
    Mapping mapping;
};

std::string Describe(const std::vector<Copy>& copies)
{
    std::string text;
    for (const Copy& copy : copies)
    {
        char line[160];
        std::snprintf(line, sizeof line, "  %s at %#lx in %s %s [", copy.encoding.c_str(),
                      static_cast<unsigned long>(copy.address), copy.mapping.perms.c_str(), copy.mapping.name.c_str());
        text += line;
        for (const std::string& flag : copy.mapping.flags)
            text += " " + flag;
        text += " ]\n";
    }
    return text;
}

// Every place in the process's writable memory that holds part of the PIN:
// a copy made while the agent runs is never in read-only memory.
std::vector<Copy> FindCopies(pid_t pid)
{
    const std::vector<Needle> needles = Needles();
    size_t longest = 0;
    std::vector<bool> firstPairs(1 << 16);
    for (const Needle& needle : needles)
    {
        longest = std::max(longest, needle.bytes.size());
        firstPairs[static_cast<unsigned char>(needle.bytes[0]) << 8 | static_cast<unsigned char>(needle.bytes[1])] = true;
    }
    std::vector<Copy> copies;
    const int fd = open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY);
    if (fd < 0)
        return copies;
    std::set<std::pair<std::uintptr_t, std::string>> seen;
    std::vector<char> chunk(1 << 20);
    for (const Mapping& mapping : ReadMappings(pid))
    {
        if (mapping.perms.size() < 2 || mapping.perms[0] != 'r' || mapping.perms[1] != 'w')
            continue;
        for (std::uintptr_t at = mapping.start; at < mapping.end; at += chunk.size() - longest)
        {
            const size_t want = std::min<std::uintptr_t>(chunk.size(), mapping.end - at);
            const ssize_t got = pread(fd, chunk.data(), want, static_cast<off_t>(at));
            if (got <= 0)
                break;
            // One pass over the chunk: a needle is compared only where its
            // first two bytes are.
            const auto* bytes = reinterpret_cast<const unsigned char*>(chunk.data());
            for (ssize_t i = 0; i + 1 < got; ++i)
            {
                if (!firstPairs[static_cast<size_t>(bytes[i] << 8 | bytes[i + 1])])
                    continue;
                for (const Needle& needle : needles)
                {
                    if (static_cast<size_t>(got - i) < needle.bytes.size() ||
                        std::memcmp(chunk.data() + i, needle.bytes.data(), needle.bytes.size()) != 0)
                        continue;
                    const auto address = at + static_cast<std::uintptr_t>(i);
                    if (seen.insert({address, needle.encoding}).second)
                        copies.push_back({address, needle.encoding, mapping});
                }
            }
            if (static_cast<size_t>(got) < want || mapping.end - at <= chunk.size())
                break;
        }
    }
    close(fd);
    return copies;
}

size_t CountOf(const std::vector<Copy>& copies, const std::string& encoding)
{
    return static_cast<size_t>(
        std::count_if(copies.begin(), copies.end(), [&encoding](const Copy& c) { return c.encoding == encoding; }));
}

// gdb signals a stop by creating a file and waits for another before it lets
// the agent go on.
bool WaitForFile(const std::string& path, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!fs::exists(path))
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // A file has no event to wait for; 10 ms is short against gdb's pace.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void Touch(const std::string& path)
{
    std::ofstream(path).put('\n');
}

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes)
        hex += {digits[c >> 4], digits[c & 15]};
    return hex;
}

// gdb's Python, which looks at each block as it is released (free and
// realloc; glibc's chunk header before the block gives its size, and at most
// 64 KiB are read) and notes in released.txt every one that holds a needle.
// It holds the agent at the reply's write to standard output and where the
// command returns (its frame is found in the stack of the attached agent)
// until the test has looked; released blocks are not looked at after that,
// when only the toolkit's teardown is left. A breakpoint whose stop() answers False lets the
// agent run on at once, far faster than a command list.
std::string GdbScript(const std::string& dir)
{
    std::string needles;
    for (const Needle& needle : Needles())
        needles += "    (bytes.fromhex('" + Hex(needle.bytes) + "'), '" + needle.encoding + "'),\n";
    return "import gdb, os, time\n"
           "DIR = '" + dir + "'\n"
           "NEEDLES = [\n" + needles + "]\n"
           "seen = [0, 0]\n"
           "def rdi():\n"
           "    return int(gdb.parse_and_eval('$rdi')) & 0xffffffffffffffff\n"
           "class Released(gdb.Breakpoint):\n"
           "    def stop(self):\n"
           "        block = rdi()\n"
           "        if block == 0:\n"
           "            return False\n"
           "        memory = gdb.selected_inferior()\n"
           "        header = int.from_bytes(bytes(memory.read_memory(block - 8, 8)), 'little')\n"
           "        size = min((header & ~7) - 8, 65536)\n"
           "        if size <= 0:\n"
           "            return False\n"
           "        data = bytes(memory.read_memory(block, size))\n"
           "        seen[0] += 1\n"
           "        seen[1] += size\n"
           "        for needle, encoding in NEEDLES:\n"
           "            if needle in data:\n"
           "                with open(DIR + '/released.txt', 'a') as out:\n"
           "                    out.write('%s %s block of %d bytes\\n' % (self.location, encoding, size))\n"
           "        return False\n"
           "def hold(name):\n"
           "    with open(DIR + '/released-count', 'w') as out:\n"
           "        out.write('%d %d\\n' % (seen[0], seen[1]))\n"
           "    open(DIR + '/at-' + name, 'w').close()\n"
           "    while not os.path.exists(DIR + '/go-' + name):\n"
           "        time.sleep(0.01)\n"
           "class Hold(gdb.Breakpoint):\n"
           "    def stop(self):\n"
           "        if rdi() == 1:\n"
           "            hold('write')\n"
           "        return False\n"
           "class After(gdb.FinishBreakpoint):\n"
           "    def stop(self):\n"
           "        for watch in released:\n"
           "            watch.enabled = False\n"
           "        hold('after')\n"
           "        return False\n"
           "gdb.execute('set pagination off')\n"
           "released = [Released('free'), Released('realloc')]\n"
           "Hold('write')\n"
           "for thread in gdb.selected_inferior().threads():\n"
           "    thread.switch()\n"
           "    frame = gdb.newest_frame()\n"
           "    while frame is not None and (frame.name() or '').split('(')[0] not in ('GetPinValueCommand', 'ServeRequest'):\n"
           "        frame = frame.older()\n"
           "    if frame is not None:\n"
           "        After(frame, internal=True)\n"
           "open(DIR + '/ready', 'w').close()\n";
}

TEST(PinMemory, OnlyInLockedMemoryFromFirstKeyToReplyAndNowhereAfter)
{
#ifdef QUELSOR_SANITIZED
    GTEST_SKIP() << "AddressSanitizer owns free and keeps released blocks; this build's memory says nothing of the agent's";
#endif
    ASSERT_EQ(access("/usr/bin/gdb", X_OK), 0) << "gdb is not installed (scripts/setup.sh installs it)";
    if (geteuid() != 0)
        GTEST_SKIP() << "only root may trace the agent, which is not dumpable; this test runs as uid " << geteuid();
    char directory[] = "/tmp/quelsor-pinmemory-XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    const std::string dir = directory;
    {
        std::ofstream(dir + "/script.py") << GdbScript(dir);
    }

    XServer server;
    ASSERT_FALSE(server.Name().empty()) << "no private Xvfb";
    AgentOptions options;
    options.env = {{"DISPLAY", server.Name()}};
    Agent agent(options);
    XSession x(server.Name().c_str());
    const auto dialog = AskForUserPin(agent, x);
    ASSERT_NE(dialog, 0u) << agent.Stderr();
    x.Focus(dialog);

    AgentOptions gdbOptions;
    gdbOptions.program = "/usr/bin/gdb";
    gdbOptions.args = {"-q", "-batch", "-nx", "-p", std::to_string(agent.Pid()), "-x", dir + "/script.py", "-ex", "continue"};
    Agent gdb(gdbOptions);
    ASSERT_TRUE(WaitForFile(dir + "/ready", 60000)) << gdb.Stderr() << gdb.ReadToEnd(100);

    // While the dialog is open: once the whole PIN has reached the field,
    // every copy of any part of it is in locked memory.
    x.Type(dialog, Utf8(kPin));
    const std::string whole = Utf8(kPin);
    std::vector<Copy> open;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;)
    {
        open = FindCopies(agent.Pid());
        // Every 5 characters of the whole PIN: it is all in the field.
        if (CountOf(open, "UTF-8") >= kPin.size() - kWindow + 1 || std::chrono::steady_clock::now() > deadline)
            break;
        // Keys reach the agent at gdb's pace; nothing tells when the last one is in.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_GE(CountOf(open, "UTF-8"), kPin.size() - kWindow + 1) << "the PIN never reached the field";
    for (const Copy& copy : open)
        EXPECT_TRUE(copy.mapping.Has("lo")) << "with the dialog open:\n" << Describe({copy});

    // At the reply's write: the field's text and the reply line, all locked.
    x.Key(dialog, "Return");
    ASSERT_TRUE(WaitForFile(dir + "/at-write", 60000)) << gdb.Stderr();
    const std::vector<Copy> atWrite = FindCopies(agent.Pid());
    EXPECT_GE(CountOf(atWrite, "Base64"), 1u) << "the reply line was not found";
    for (const Copy& copy : atWrite)
        EXPECT_TRUE(copy.mapping.Has("lo")) << "at the reply's write:\n" << Describe({copy});
    Touch(dir + "/go-write");
    EXPECT_EQ(agent.ReadLine(60000), "O " + EncodeBase64(whole) + "\n");

    // When the command has returned, the dialog and the reply's memory are
    // gone: nothing of the PIN anywhere.
    ASSERT_TRUE(WaitForFile(dir + "/at-after", 60000)) << "gdb found no command to wait for: " << gdb.Stderr();
    const std::vector<Copy> atExit = FindCopies(agent.Pid());
    EXPECT_TRUE(atExit.empty()) << "after the reply:\n" << Describe(atExit);
    Touch(dir + "/go-after");
    EXPECT_EQ(agent.Wait(60000), 255);
    gdb.Wait(60000);

    // No block released at any time held 5 characters of the PIN.
    unsigned long blocks = 0, bytes = 0;
    std::istringstream(ReadFile(dir + "/released-count")) >> blocks >> bytes;
    EXPECT_GT(blocks, 0u) << "gdb saw no block released: " << gdb.Stderr();
    EXPECT_EQ(ReadFile(dir + "/released.txt"), "") << "released heap blocks held the PIN";
    std::printf("copies with the dialog open %zu, at the reply %zu, after %zu; released blocks %lu (%lu bytes)\n",
                open.size(), atWrite.size(), atExit.size(), blocks, bytes);

    std::error_code ignored;
    fs::remove_all(dir, ignored);
}
} // namespace
