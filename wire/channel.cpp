// SPDX-License-Identifier: Apache-2.0
#include "wire/channel.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

// With size 4 and the input "abcdef", the bytes a to d are read and d is overwritten by the
// terminator, leaving "abc"; "ef" stays unread in the pipe.
void ReadLineFrom(int fd, char* buffer, int size)
{
    if (size <= 0)
        return;
    buffer[0] = '\0';
    for (int count = 0; count < size; ++count)
    {
        // End of input (0) and any read error (-1), an interrupted read included, end the line
        // with the bytes read so far.
        if (read(fd, buffer + count, 1) <= 0)
        {
            buffer[count] = '\0';
            return;
        }
        if (buffer[count] == '\n' || count == size - 1)
        {
            buffer[count] = '\0';
            return;
        }
    }
}

void WriteLineTo(int fd, const char* text)
{
    const ssize_t written = write(fd, text, std::strlen(text));
    static_cast<void>(written);
}

void WriteValueReply(LineWriter writeLine, char* line, int size, const char* base64)
{
    if (base64 == nullptr)
    {
        writeLine(kRefusedLine);
        return;
    }
    // The line needs base64 length + 4 bytes; snprintf cuts a longer one, newline included.
    std::snprintf(line, static_cast<size_t>(size), "O %s\n", base64);
    writeLine(line);
}
