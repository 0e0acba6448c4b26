// SPDX-License-Identifier: Apache-2.0
// The line reader over the two kinds of descriptor the agent may be given:
// a pipe (one byte per read, the rest must stay unread) and a memfd (a
// seekable file). The first two bytes choose the buffer size, the rest is
// what the caller writes.
#include "wire/channel.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

std::string Drain(int fd)
{
    std::string rest;
    char chunk[4096];
    ssize_t n;
    while ((n = read(fd, chunk, sizeof chunk)) > 0)
        rest.append(chunk, static_cast<size_t>(n));
    return rest;
}

// What the reader must make of input with a buffer of size bytes: the line,
// and how many bytes it consumes.
void Expected(const std::string& input, int size, std::string& line, size_t& consumed)
{
    const size_t limit = static_cast<size_t>(size);
    size_t i = 0;
    for (; i < input.size(); ++i)
    {
        if (input[i] == '\n' || i == limit - 1)
        {
            line = input.substr(0, i);
            consumed = i + 1;
            return;
        }
    }
    line = input;
    consumed = input.size();
}

// The line as a zero-terminated text: everything before its first zero byte.
std::string AsText(const std::string& line)
{
    return line.substr(0, line.find('\0'));
}

void ReadAndCheck(int fd, const std::string& input, int size, bool checkRest)
{
    std::vector<char> buffer(static_cast<size_t>(size) + 1, 'x');
    buffer[static_cast<size_t>(size)] = '#'; // a canary just past the end
    ReadLineFrom(fd, buffer.data(), size);
    Check(buffer[static_cast<size_t>(size)] == '#');
    const void* end = std::memchr(buffer.data(), '\0', static_cast<size_t>(size));
    Check(end != nullptr);

    std::string line;
    size_t consumed = 0;
    Expected(input, size, line, consumed);
    Check(std::string(buffer.data()) == AsText(line));
    if (checkRest)
        Check(Drain(fd) == input.substr(consumed));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int bufferSize = 1 + ((data[0] << 8 | data[1]) % kLineBufferSize);
    const std::string input(reinterpret_cast<const char*>(data + 2), size - 2);

    // A pipe holds 64 KiB without a reader; inputs are far smaller.
    int fds[2];
    if (input.size() <= 65536 && pipe(fds) == 0)
    {
        Check(write(fds[1], input.data(), input.size()) == static_cast<ssize_t>(input.size()));
        close(fds[1]);
        ReadAndCheck(fds[0], input, bufferSize, true);
        close(fds[0]);
    }

    const int file = memfd_create("request", 0);
    if (file >= 0)
    {
        Check(write(file, input.data(), input.size()) == static_cast<ssize_t>(input.size()));
        lseek(file, 0, SEEK_SET);
        ReadAndCheck(file, input, bufferSize, true);
        close(file);
    }
    return 0;
}
