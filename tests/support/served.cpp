// SPDX-License-Identifier: Apache-2.0
#include "tests/support/served.h"

#include "commands/dispatch.h"
#include "wire/channel.h"

#include <unistd.h>

#include <gtest/gtest.h>

namespace
{
// The channel's ends are plain functions: the request pipe and the lines
// written live here for the length of one ServeInProcess.
int g_requestFd = -1;
std::string g_written;

void ReadRequest(char* buffer, int size)
{
    ReadLineFrom(g_requestFd, buffer, size);
}

void CollectLine(const char* text)
{
    g_written += text;
}
} // namespace

std::string ServeInProcess(const std::string& request)
{
    int fds[2];
    if (pipe(fds) != 0)
    {
        ADD_FAILURE() << "no pipe for the request";
        return {};
    }
    const std::string line = request + "\n";
    EXPECT_EQ(write(fds[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
    close(fds[1]);

    g_requestFd = fds[0];
    g_written.clear();
    char buffer[kLineBufferSize];
    ServeRequest(LineChannel{&ReadRequest, &CollectLine}, buffer, sizeof buffer);
    close(fds[0]);
    g_requestFd = -1;
    return g_written;
}

const std::string& WrittenSoFar()
{
    return g_written;
}
