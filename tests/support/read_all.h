// SPDX-License-Identifier: Apache-2.0
#ifndef QUELSOR_TESTS_SUPPORT_READ_ALL_H
#define QUELSOR_TESTS_SUPPORT_READ_ALL_H

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

// Everything fd yields up to its end (or a read error), in order. For pipes
// whose writer has closed its end, or is about to.
inline std::string ReadAll(int fd)
{
    std::string all;
    char chunk[4096];
    for (;;)
    {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n > 0)
            all.append(chunk, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            return all;
    }
}

// The whole content of a file; empty when it cannot be read.
inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

#endif
