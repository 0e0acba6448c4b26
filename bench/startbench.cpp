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
// The window is found by its _NET_WM_PID: the driver listens to MapNotify on
// the root window and, as a fallback, scans the root's children.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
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

// The child process with its stdin and stdout pipes.
struct Child
{
    pid_t pid = -1;
    int in = -1;  // our end of its stdin
    int out = -1; // our end of its stdout
    double startMs = 0;
};

Child Spawn(char** argv)
{
    int toChild[2], fromChild[2];
    if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0)
    {
        perror("pipe");
        std::exit(2);
    }
    Child child;
    child.startMs = NowMs();
    child.pid = fork();
    if (child.pid == 0)
    {
        dup2(toChild[0], 0);
        dup2(fromChild[1], 1);
        int devnull = open("/dev/null", O_WRONLY);
        if (!getenv("STARTBENCH_STDERR"))
            dup2(devnull, 2);
        execvp(argv[0], argv);
        _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    child.in = toChild[1];
    child.out = fromChild[0];
    fcntl(child.out, F_SETFL, O_NONBLOCK);
    return child;
}

long WindowPid(Display* display, Window window)
{
    static Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success && data != nullptr)
    {
        if (count == 1 && format == 32)
            pid = *reinterpret_cast<long*>(data);
        XFree(data);
    }
    return pid;
}

int IgnoreXErrors(Display*, XErrorEvent*)
{
    return 0; // windows come and go while we look at them
}

// A viewable, managed top-level window of pid, or 0.
Window ScanForWindow(Display* display, pid_t pid)
{
    Window root = DefaultRootWindow(display), parent, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count))
        return 0;
    for (unsigned int i = 0; i < count && found == 0; ++i)
    {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) &&
            attributes.map_state == IsViewable && !attributes.override_redirect &&
            WindowPid(display, children[i]) == pid)
            found = children[i];
    }
    if (children)
        XFree(children);
    return found;
}

struct Measurement
{
    double mappedMs = -1;
    double firstLineMs = -1;
    long maxRssKb = -1;
    int status = -1;
    std::string output;
};

// Reads what the child wrote; notes the time of the first complete line.
void Drain(Child& child, Measurement& m)
{
    char buffer[4096];
    for (;;)
    {
        ssize_t n = read(child.out, buffer, sizeof buffer);
        if (n <= 0)
            return;
        m.output.append(buffer, n);
        if (m.firstLineMs < 0 && m.output.find('\n') != std::string::npos)
            m.firstLineMs = NowMs() - child.startMs;
    }
}

void SendDelete(Display* display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = XInternAtom(display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

// Waits for the child to end (killing it after timeoutMs) and takes its
// resource usage.
void Reap(Child& child, Measurement& m, int timeoutMs)
{
    const double deadline = NowMs() + timeoutMs;
    rusage usage{};
    int status = 0;
    for (;;)
    {
        Drain(child, m);
        pid_t done = wait4(child.pid, &status, WNOHANG, &usage);
        if (done == child.pid)
            break;
        if (NowMs() > deadline)
        {
            kill(child.pid, SIGKILL);
            wait4(child.pid, &status, 0, &usage);
            break;
        }
        usleep(2000);
    }
    m.maxRssKb = usage.ru_maxrss;
    m.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    close(child.out);
    if (child.in >= 0)
        close(child.in);
}

// Starts the program and waits until its window is mapped (and, when it
// writes one, its first line has come). Returns the mapped window or 0.
Window StartAndWait(Display* display, const std::string& input, char** argv, Child& child,
                    Measurement& m, bool wantLine, int timeoutMs)
{
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, True); // drop events of earlier runs

    child = Spawn(argv);
    if (!input.empty())
    {
        if (write(child.in, input.data(), input.size()) != static_cast<ssize_t>(input.size()))
            perror("write");
    }

    Window window = 0;
    const double deadline = child.startMs + timeoutMs;
    double nextScan = child.startMs + 50;
    while (NowMs() < deadline && (window == 0 || (wantLine && m.firstLineMs < 0)))
    {
        pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {child.out, POLLIN, 0}};
        poll(fds, 2, 5);
        if (fds[1].revents)
            Drain(child, m);
        while (window == 0 && XPending(display))
        {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && !event.xmap.override_redirect &&
                event.xmap.event == DefaultRootWindow(display))
            {
                const double at = NowMs() - child.startMs;
                if (WindowPid(display, event.xmap.window) == child.pid)
                {
                    window = event.xmap.window;
                    m.mappedMs = at;
                }
            }
        }
        if (window == 0 && NowMs() >= nextScan)
        {
            // A window whose pid property came after its map.
            window = ScanForWindow(display, child.pid);
            if (window != 0)
                m.mappedMs = NowMs() - child.startMs;
            nextScan = NowMs() + 50;
        }
        siginfo_t info{};
        if (waitid(P_PID, child.pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == child.pid)
        {
            Drain(child, m);
            break; // ended without (or right after) showing anything
        }
    }
    XSelectInput(display, DefaultRootWindow(display), NoEventMask);
    return window;
}

int Measure(int argc, char** argv)
{
    // NAME STDIN_TEXT -- PROGRAM...
    if (argc < 4 || std::strcmp(argv[2], "--") != 0)
        return 2;
    const std::string name = argv[0];
    const std::string input = Unescape(argv[1]);
    const bool wantLine = getenv("STARTBENCH_NO_LINE") == nullptr;

    Display* display = XOpenDisplay(nullptr);
    if (!display)
    {
        std::fprintf(stderr, "startbench: cannot open display\n");
        return 2;
    }
    XSetErrorHandler(IgnoreXErrors);

    Child child;
    Measurement m;
    Window window = StartAndWait(display, input, argv + 3, child, m, wantLine, 20000);
    if (window != 0)
        SendDelete(display, window);
    else
        kill(child.pid, SIGTERM);
    // A program that waits for more commands after the dialog (pinentry)
    // ends when its input ends.
    close(child.in);
    child.in = -1;
    Reap(child, m, 5000);
    XCloseDisplay(display);

    std::printf("%s\t%.2f\t%.2f\t%ld\t%d\n", name.c_str(), m.mappedMs, m.firstLineMs, m.maxRssKb,
                m.status);
    return window != 0 ? 0 : 1;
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
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 2;
    XSetErrorHandler(IgnoreXErrors);
    Child child;
    Measurement m;
    Window window = StartAndWait(display, input, argv + 3, child, m, false, 20000);
    if (window == 0)
    {
        kill(child.pid, SIGKILL);
        Reap(child, m, 1000);
        return 1;
    }
    // Two windows of SECONDS each: the first starts half a second after the
    // map (first paint done); GTK blinks a text caret for its
    // gtk-cursor-blink-timeout (10 s) after the last input, the second
    // window shows the wait once that has ended.
    usleep(500 * 1000);
    const long start = CpuTicks(child.pid);
    sleep(seconds);
    const long middle = CpuTicks(child.pid);
    sleep(seconds);
    const long end = CpuTicks(child.pid);
    SendDelete(display, window);
    close(child.in);
    child.in = -1;
    Reap(child, m, 5000);
    XCloseDisplay(display);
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
    if (argc >= 2 && std::strcmp(argv[1], "measure") == 0)
        return Measure(argc - 2, argv + 2);
    if (argc >= 2 && std::strcmp(argv[1], "idle") == 0)
        return Idle(argc - 2, argv + 2);
    if (argc >= 2 && std::strcmp(argv[1], "summary") == 0)
        return Summary(argc - 2, argv + 2);
    std::fprintf(stderr, "usage: startbench measure|idle|summary ...\n");
    return 2;
}
