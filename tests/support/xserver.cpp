// SPDX-License-Identifier: Apache-2.0
#include "tests/support/xserver.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

XServer::XServer()
{
    int ready[2];
    // If the pipe cannot be made, m_pid stays -1 and the name stays empty, so Name() reports no
    // server and Kill does nothing.
    if (pipe2(ready, O_CLOEXEC) != 0)
        return;
    m_pid = fork();
    if (m_pid == 0)
    {
        // -displayfd: the server chooses a free number and writes it on
        // descriptor 3 once it accepts connections.
        dup2(ready[1], 3);
        const int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, 0);
        dup2(devNull, 1);
        dup2(devNull, 2);
        execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "800x600x24", "-nolisten", "tcp", "-noreset",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    // Closing this copy lets a child that exits without writing, as when exec fails and _exit(127)
    // runs, end the wait at once with end of file.
    close(ready[1]);
    std::string number;
    pollfd fd{ready[0], POLLIN, 0};
    while (m_pid > 0 && poll(&fd, 1, 15000) > 0)
    {
        char c;
        if (read(ready[0], &c, 1) != 1 || c == '\n')
            break;
        number.push_back(c);
    }
    close(ready[0]);
    // Digits read up to the newline, such as "5", become ":5"; a timeout leaves the name empty.
    if (!number.empty())
        m_name = ":" + number;
}

XServer::~XServer()
{
    Kill();
}

void XServer::Kill()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}
