// SPDX-License-Identifier: Apache-2.0
// The real agent under valgrind's memcheck for one whole request answered
// with X input: no invalid access, no use of uninitialised memory anywhere,
// and no lost block allocated through the agent's own code. The toolkit's
// own start-up leaks are listed in tests/valgrind/toolkit.supp.
#include "tests/support/agent.h"
#include "tests/support/read_all.h"
#include "tests/support/protocol.h"
#include "tests/support/xsession.h"

#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

std::string Between(const std::string& text, const std::string& open, const std::string& close, size_t from = 0)
{
    const size_t start = text.find(open, from);
    if (start == std::string::npos)
        return "";
    const size_t end = text.find(close, start + open.size());
    return end == std::string::npos ? "" : text.substr(start + open.size(), end - start - open.size());
}

// One <error> of valgrind's XML report.
struct Report
{
    std::string kind;
    std::string what;
    std::vector<std::string> frames; // "function (object)"
    bool throughAgent = false;       // a frame lies in the agent's executable
};

std::vector<Report> Reports(const std::string& xml, const std::string& agentPath)
{
    std::vector<Report> reports;
    size_t at = 0;
    while ((at = xml.find("<error>", at)) != std::string::npos)
    {
        const size_t end = xml.find("</error>", at);
        const std::string block = xml.substr(at, end - at);
        at = end;
        Report report;
        report.kind = Between(block, "<kind>", "</kind>");
        report.what = Between(block, "<what>", "</what>");
        if (report.what.empty())
            report.what = Between(block, "<text>", "</text>");
        size_t frame = 0;
        while ((frame = block.find("<frame>", frame)) != std::string::npos)
        {
            const std::string f = Between(block, "<frame>", "</frame>", frame);
            const std::string object = Between(f, "<obj>", "</obj>");
            report.frames.push_back(Between(f, "<fn>", "</fn>") + " (" + object + ")");
            report.throughAgent = report.throughAgent || object == agentPath;
            frame += 7;
        }
        reports.push_back(report);
    }
    return reports;
}

// How long each step of the agent may take under valgrind, which runs it
// tens of times slower, and slower still on a busy machine: a loaded
// two-core machine needed more than 60 s for one step. Only a failing run
// waits this long; ctest's limit for these tests is set to match
// (tests/CMakeLists.txt).
constexpr int kStepMs = 180000;

// A request, and what the user does with the window that it brings up.
struct Run
{
    const char* name;
    std::string request;
    const char* title;
    std::string typed; // UTF-8 typed into the window before the key
    const char* key;
    std::string reply;
};

class Memcheck : public testing::TestWithParam<Run>
{
};

TEST_P(Memcheck, NoInvalidAccessAndNoLeakOfOurs)
{
#ifdef QUELSOR_SANITIZED
    GTEST_SKIP() << "valgrind cannot run an AddressSanitizer build";
#endif
    char directory[] = "/tmp/quelsor-memcheck-XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    char agentPath[4096];
    ASSERT_NE(realpath(AgentPath().c_str(), agentPath), nullptr);

    AgentOptions options;
    options.program = "/usr/bin/valgrind";
    // A child forked to run another program (GLib's dbus-launch for the
    // accessibility bridge, the first time on a display) writes no report:
    // its half-written one would end where the other program starts.
    options.args = {"--tool=memcheck", "--leak-check=full", "--show-leak-kinds=definite",
                    "--errors-for-leak-kinds=definite", "--num-callers=40", "--child-silent-after-fork=yes",
                    "--suppressions=" QUELSOR_SOURCE_DIR "/tests/valgrind/toolkit.supp", "--xml=yes",
                    std::string("--xml-file=") + directory + "/memcheck.%p.xml", agentPath};
    // glibc's AVX2 string functions read whole vectors past short strings,
    // which valgrind reports although no byte outside is used; the plain
    // variants keep the report about real accesses.
    options.env = {{"GLIBC_TUNABLES", "glibc.cpu.hwcaps=-AVX2"}};
    Agent agent(options);
    XSession x;
    ASSERT_EQ(agent.ReadLine(kStepMs), kHandshake) << agent.Stderr();
    agent.Write(GetParam().request);
    const auto window = x.WaitForWindow(GetParam().title, agent.Pid(), kStepMs);
    ASSERT_NE(window, 0u) << agent.Stderr();
    x.Focus(window);
    if (!GetParam().typed.empty())
        x.Type(window, GetParam().typed);
    x.Key(window, GetParam().key);
    EXPECT_EQ(agent.ReadToEnd(kStepMs), GetParam().reply);
    EXPECT_EQ(agent.Wait(kStepMs), 255) << agent.Stderr();

    // The agent writes a report (its forked children stay silent, see above).
    int files = 0;
    DIR* dir = opendir(directory);
    ASSERT_NE(dir, nullptr);
    while (const dirent* entry = readdir(dir))
    {
        const std::string name = entry->d_name;
        if (name.rfind("memcheck.", 0) != 0)
            continue;
        ++files;
        const std::string xml = ReadFile(std::string(directory) + "/" + name);
        EXPECT_NE(xml.find("</valgrindoutput>"), std::string::npos) << name << " is incomplete";
        for (const Report& report : Reports(xml, agentPath))
        {
            const bool leak = report.kind.rfind("Leak_", 0) == 0;
            if (leak && !report.throughAgent)
                continue;
            std::string stack;
            for (const auto& frame : report.frames)
                stack += "\n    " + frame;
            ADD_FAILURE() << report.kind << ": " << report.what << stack;
        }
    }
    closedir(dir);
    EXPECT_GE(files, 1) << agent.Stderr();
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, Memcheck,
    testing::Values(Run{"PinEntryConfirmed", Request("GETPINVALUE", {LabelArgument("User PIN")}),
                        "Please enter your User PIN", "84736251", "Return", "O " + EncodeBase64("84736251") + "\n"},
                    Run{"PinEntryCancelled", Request("GETPINVALUE", {LabelArgument("User PIN")}),
                        "Please enter your User PIN", "84736251", "Escape", "E 1\n"},
                    Run{"PinErrorBox", Request("DISPLAYPINERROR", {LabelArgument("User PIN")}), "PIN Incorrect", "",
                        "Return", "O \n"}),
    [](const testing::TestParamInfo<Run>& info) { return info.param.name; });
} // namespace
