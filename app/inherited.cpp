// SPDX-License-Identifier: Apache-2.0
#include "app/inherited.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <glib.h>
#include <initializer_list>
#include <unistd.h>

// A closed standard descriptor is taken by the next one the process opens:
// the display's or a bus's socket as number 2 would receive everything the
// toolkit writes to stderr, as number 1 the handshake and the reply, and as
// number 0 it would be read as the request. /dev/null holds the number
// instead. Filled lowest first, so open() hands out the very number.
void FillClosedStandardDescriptors()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
    {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        const int null = open("/dev/null", (fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) | O_NOCTTY);
        if (null >= 0 && null != fd)
        {
            dup2(null, fd);
            close(null);
        }
    }
}

// The calling module ends an agent it no longer waits for with SIGTERM, and
// a user at a terminal with SIGINT or SIGHUP. A parent that ignored or
// blocked them would pass that on through exec, and the dialog would stay
// up for good. SIGPIPE and the rest keep what main and the parent set.
void RestoreTerminationSignals()
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
    {
        struct sigaction action = {};
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

void KeepToolkitMessagesOffStandardOutput()
{
    g_log_writer_default_set_use_stderr(TRUE);
}
