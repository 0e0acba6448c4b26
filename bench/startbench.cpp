// SPDX-License-Identifier: Apache-2.0
// Start-up benchmark driver: starts one dialog program at a time on an X
// server, times it from process start to its first stdout line and to its
// top-level window being mapped, takes its peak RSS, and closes the window
// again. It also summarises a file of such runs.
//
//   startbench measure NAME STDIN_TEXT -- PROGRAM ARGS...   prints one TSV row
//   startbench idle SECONDS STDIN_TEXT -- PROGRAM ARGS...   CPU ticks in two windows
//   startbench summary FILE SUBJECT PEER...                   prints the table
//
// STDIN_TEXT is written to the program's standard input right after the
// start ("\n" escapes become newlines); an empty text leaves stdin empty.
// Programs are started and their windows found by _NET_WM_PID with the
// tests' own support (tests/support/agent.h, tests/support/xsession.h).

#include "tests/support/agent.h"
#include "tests/support/xsession.h"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <exception>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{

double NowMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

std::string Unescape(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n')
        {
            out += '\n';
            ++i;
        }
        else
            out += text[i];
    }
    return out;
}

// One program under measurement: a child on pipes, as the tests run the
// agent, with its stdin and stdout; its stderr is kept, not shown, unless
// STARTBENCH_STDERR is set.
struct Run
{
    std::unique_ptr<Agent> child;
    XSession::WindowId window = 0;
    double mappedMs = -1;
    double firstLineMs = -1;
    long maxRssKb = -1;
    int status = -1;
};

AgentOptions ProgramOptions(char** argv)
{
    AgentOptions options;
    options.program = argv[0];
    for (char** arg = argv + 1; *arg != nullptr; ++arg)
        options.args.emplace_back(*arg);
    return options;
}

// Starts the program and waits for its first line, when it writes one, and
// then for its window to be mapped, or until it ends or timeoutMs runs out.
// The line comes first in every program measured here (the agent's handshake
// precedes its dialog, pinentry greets before GETPIN, the floors have no
// window), so the two waits need not overlap.
void StartAndWait(XSession& x, const std::string& input, char** argv, Run& run, bool wantLine, int timeoutMs)
{
    const double startMs = NowMs();
    run.child = std::make_unique<Agent>(ProgramOptions(argv));
    if (!input.empty())
        run.child->Write(input);
    const double deadline = startMs + timeoutMs;

    if (wantLine)
    {
        const std::string line = run.child->ReadLine(timeoutMs);
        if (!line.empty() && line.back() == '\n')
            run.firstLineMs = NowMs() - startMs;
    }
    // In slices, so that a program that ends without a window ends the wait.
    while (run.window == 0 && NowMs() < deadline)
    {
        run.window = x.WaitForAnyWindow(run.child->Pid(), 20);
        if (run.window != 0)
            run.mappedMs = NowMs() - startMs;
        else if (!run.child->Running())
            break;
    }
}

// Ends the program: its window asked to close (or, without one, SIGTERM),
// its input closed, then SIGKILL after timeoutMs. Takes the exit status and
// the peak RSS.
void Finish(XSession& x, Run& run, int timeoutMs)
{
    if (run.window != 0)
        x.Close(run.window);
    else
        run.child->Signal(SIGTERM);
    // A program that waits for more commands after the dialog (pinentry)
    // ends when its input ends.
    run.child->CloseInput();
    run.status = run.child->Wait(timeoutMs);
    if (run.status < 0)
    {
        run.child->Signal(SIGKILL);
        run.status = run.child->Wait(timeoutMs);
    }
    run.maxRssKb = run.child->PeakRssKb();
    if (getenv("STARTBENCH_STDERR") != nullptr)
        std::fputs(run.child->Stderr().c_str(), stderr);
}

int Measure(int argc, char** argv)
{
    // NAME STDIN_TEXT -- PROGRAM...
    if (argc < 4 || std::strcmp(argv[2], "--") != 0)
        return 2;
    const std::string name = argv[0];
    const std::string input = Unescape(argv[1]);
    const bool wantLine = getenv("STARTBENCH_NO_LINE") == nullptr;

    XSession x;
    Run run;
    StartAndWait(x, input, argv + 3, run, wantLine, 20000);
    Finish(x, run, 5000);

    std::printf("%s\t%.2f\t%.2f\t%ld\t%d\n", name.c_str(), run.mappedMs, run.firstLineMs, run.maxRssKb,
                run.status);
    return run.window != 0 ? 0 : 1;
}

long CpuTicks(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Fields after the command name (which may hold blanks) start after ')'.
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i)
    {
        if (i == 14)
            utime = std::stol(field);
        if (i == 15)
        {
            stime = std::stol(field);
            break;
        }
    }
    return utime + stime;
}

int Idle(int argc, char** argv)
{
    // SECONDS STDIN_TEXT -- PROGRAM...
    if (argc < 4 || std::strcmp(argv[2], "--") != 0)
        return 2;
    const int seconds = std::atoi(argv[0]);
    const std::string input = Unescape(argv[1]);
    XSession x;
    Run run;
    StartAndWait(x, input, argv + 3, run, false, 20000);
    if (run.window == 0)
    {
        Finish(x, run, 1000);
        return 1;
    }
    // Two windows of SECONDS each: the first starts half a second after the
    // map (first paint done); GTK blinks a text caret for its
    // gtk-cursor-blink-timeout (10 s) after the last input, the second
    // window shows the wait once that has ended.
    usleep(500 * 1000);
    const long start = CpuTicks(run.child->Pid());
    sleep(seconds);
    const long middle = CpuTicks(run.child->Pid());
    sleep(seconds);
    const long end = CpuTicks(run.child->Pid());
    Finish(x, run, 5000);
    const long hz = sysconf(_SC_CLK_TCK);
    std::printf("%ld\t%ld\t%ld\t%d\n", middle - start, end - middle, hz, seconds);
    return 0;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    if (n == 0)
        return -1;
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Series
{
    std::vector<double> mapped, line, rss;
};

std::string Cell(const std::vector<double>& values, int decimals)
{
    if (values.empty())
        return "-";
    char text[96];
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    std::snprintf(text, sizeof text, "%.*f (%.*f-%.*f)", decimals, Median(values), decimals, *lo,
                  decimals, *hi);
    return text;
}

std::string Ratio(const std::vector<double>& ours, const std::vector<double>& theirs)
{
    if (ours.empty() || theirs.empty())
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.2fx", Median(ours) / Median(theirs));
    return text;
}

int Summary(int argc, char** argv)
{
    // FILE SUBJECT REFERENCE...: the first name is the one compared.
    if (argc < 2)
        return 2;
    std::ifstream file(argv[0]);
    std::map<std::string, Series> series;
    std::vector<std::string> order;
    std::string line;
    int failed = 0;
    while (std::getline(file, line))
    {
        std::istringstream fields(line);
        std::string name;
        double mapped, first, rss;
        int status;
        if (!(fields >> name >> mapped >> first >> rss >> status))
            continue;
        if (!series.count(name))
            order.push_back(name);
        Series& s = series[name];
        if (mapped < 0 && first < 0)
        {
            ++failed;
            continue;
        }
        if (mapped >= 0)
            s.mapped.push_back(mapped);
        if (first >= 0)
            s.line.push_back(first);
        s.rss.push_back(rss / 1024.0);
    }
    std::printf("| program | runs | window mapped, ms | first stdout line, ms | peak RSS, MiB |\n");
    std::printf("|---|---|---|---|---|\n");
    for (const std::string& name : order)
    {
        const Series& s = series[name];
        std::printf("| %s | %zu | %s | %s | %s |\n", name.c_str(), s.rss.size(),
                    Cell(s.mapped, 1).c_str(), Cell(s.line, 1).c_str(), Cell(s.rss, 1).c_str());
    }
    std::printf("\nMedian (min-max). Ratios of %s's medians:\n\n", argv[1]);
    std::printf("| against | window mapped | peak RSS |\n|---|---|---|\n");
    const Series& ours = series[argv[1]];
    for (int i = 2; i < argc; ++i)
    {
        const Series& theirs = series[argv[i]];
        std::printf("| %s | %s | %s |\n", argv[i], Ratio(ours.mapped, theirs.mapped).c_str(),
                    Ratio(ours.rss, theirs.rss).c_str());
    }
    if (failed)
        std::printf("\n%d runs showed neither a window nor a line and were left out.\n", failed);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    signal(SIGPIPE, SIG_IGN);
    try
    {
        if (argc >= 2 && std::strcmp(argv[1], "measure") == 0)
            return Measure(argc - 2, argv + 2);
        if (argc >= 2 && std::strcmp(argv[1], "idle") == 0)
            return Idle(argc - 2, argv + 2);
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "startbench: %s\n", error.what());
        return 2;
    }
    if (argc >= 2 && std::strcmp(argv[1], "summary") == 0)
        return Summary(argc - 2, argv + 2);
    std::fprintf(stderr, "usage: startbench measure|idle|summary ...\n");
    return 2;
}
