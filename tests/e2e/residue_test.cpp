// SPDX-License-Identifier: Apache-2.0
// What is left of a PIN in the agent's memory when it ends. The real agent
// runs under gdb, which stops it at its exit_group system call (every
// destructor has run, nothing is released any more) and writes a core file
// of all its memory with gcore. The core must not hold the PIN in any
// encoding the agent or the toolkit keeps it in.
//
// gdb starts the agent itself, as root: a process that is not dumpable
// cannot be attached to by an ordinary user, and that is intended.
#include "tests/support/agent.h"
#include "tests/support/encodings.h"
#include "tests/support/read_all.h"
#include "tests/support/protocol.h"
#include "tests/support/xsession.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
const std::string kTitle = "Please enter your User PIN";

// Long and unlike anything else in memory. glibc overwrites the first 16
// bytes of a small freed block with its own pointers, so the search looks
// at characters 16 to 26, where a non-ASCII pair makes every encoding
// different.
const std::u32string kPin = U"Qz7-residue-PIN-\u00e9\u20ac4f9a2c1e8b7d6053-tail-XyZ";
constexpr size_t kFrom = 16, kCount = 11;

struct Needle
{
    const char* encoding;
    std::string bytes;
};

std::vector<Needle> Needles()
{
    const std::u32string part = kPin.substr(kFrom, kCount);
    // The Base64 text of the UTF-8 bytes; each group of 4 characters stands
    // for 3 bytes from the start, so characters 20 to 40 stand for bytes 15 to
    // 30, which every copy of a Base64 text of the PIN holds.
    const std::string base64 = EncodeBase64(Utf8(kPin));
    return {{"UTF-8", Utf8(part)},
            {"UTF-32 (wchar_t)", Utf32(part)},
            {"UTF-16", Utf16(part)},
            {"Base64", base64.substr(20, 20)}};
}

size_t Count(const char* data, size_t size, const std::string& needle)
{
    size_t count = 0;
    const char* at = data;
    const char* end = data + size;
    while (at < end)
    {
        const void* found = memmem(at, static_cast<size_t>(end - at), needle.data(), needle.size());
        if (found == nullptr)
            break;
        ++count;
        at = static_cast<const char*>(found) + 1;
    }
    return count;
}

struct Ending
{
    const char* name;
    const char* key;
    bool confirmed;
};

class MemoryResidue : public testing::TestWithParam<Ending>
{
};

TEST_P(MemoryResidue, NoCopyOfThePinInAnyEncodingAtExit)
{
#ifdef QUELSOR_SANITIZED
    GTEST_SKIP() << "AddressSanitizer keeps freed blocks for itself; its core would be terabytes of shadow";
#endif
    ASSERT_EQ(access("/usr/bin/gdb", X_OK), 0) << "gdb is not installed (scripts/setup.sh installs it)";
    char directory[] = "/tmp/quelsor-residue-XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    const std::string dir = directory;
    const std::string core = dir + "/core";

    // gdb keeps its own output to a log; the agent gets the pipes through
    // descriptors 3 and 4. Every mapping is dumped, even those that the
    // kernel's coredump filter or MADV_DONTDUMP would leave out.
    AgentOptions options;
    options.program = "/bin/sh";
    options.args = {"-c",
                    "exec 3>&1 4<&0; exec gdb -q -batch -nx -ex 'set pagination off' "
                    "-ex 'set use-coredump-filter off' -ex 'set dump-excluded-mappings on' "
                    "-ex 'catch syscall exit_group' -ex 'run <&4 >&3' -ex 'gcore " +
                        core + "' -ex 'kill' --args \"$0\" </dev/null >" + dir + "/gdb.log 2>&1",
                    AgentPath()};
    Agent agent(options);
    XSession x;
    ASSERT_EQ(agent.ReadLine(60000), kHandshake) << ReadFile(dir + "/gdb.log");
    agent.Write(Request("GETPINVALUE", {LabelArgument("User PIN")}));
    // The window's process is gdb's child, so it is found by its title.
    const auto dialog = x.WaitForWindow(kTitle, 0, 60000);
    ASSERT_NE(dialog, 0u) << ReadFile(dir + "/gdb.log");
    x.Focus(dialog);
    x.Type(dialog, Utf8(kPin));
    x.Key(dialog, GetParam().key);

    const std::string reply = GetParam().confirmed ? "O " + EncodeBase64(Utf8(kPin)) + "\n" : "E 1\n";
    EXPECT_EQ(agent.ReadToEnd(60000), reply);
    EXPECT_EQ(agent.Wait(60000), 0) << "gdb did not finish";
    const std::string log = ReadFile(dir + "/gdb.log");
    ASSERT_NE(log.find("Catchpoint 1 (call to syscall exit_group)"), std::string::npos) << log;
    ASSERT_NE(log.find("Saved corefile"), std::string::npos) << log;

    const int fd = open(core.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    struct stat info{};
    ASSERT_EQ(fstat(fd, &info), 0);
    const size_t size = static_cast<size_t>(info.st_size);
    void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    ASSERT_NE(mapped, MAP_FAILED);
    // A core this small cannot hold the process's heap: the search would
    // prove nothing.
    EXPECT_GT(size, 16u << 20);
    for (const Needle& needle : Needles())
        EXPECT_EQ(Count(static_cast<const char*>(mapped), size, needle.bytes), 0u)
            << "copies of the PIN as " << needle.encoding;
    munmap(mapped, size);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

INSTANTIATE_TEST_SUITE_P(Endings, MemoryResidue,
                         testing::Values(Ending{"Confirmed", "Return", true}, Ending{"Cancelled", "Escape", false}),
                         [](const testing::TestParamInfo<Ending>& info) { return info.param.name; });
} // namespace
