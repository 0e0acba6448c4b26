// SPDX-License-Identifier: Apache-2.0
#ifndef QUELSOR_WIRE_CHANNEL_H
#define QUELSOR_WIRE_CHANNEL_H

// The line channel to the calling module: one request line in on standard
// input, the handshake and at most one reply line out on standard output.

// The line buffer: a request of at most 1023 bytes and its terminator, later
// the formatted value reply.
constexpr int kLineBufferSize = 1024;

// Every fixed line the agent writes.
constexpr char kHandshakeLine[] = "QUELSORPKCS11GUI OK\n";
constexpr char kNoCommandLine[] = "ERROR : No command found\n";
constexpr char kAcknowledgeLine[] = "O \n";
constexpr char kRefusedLine[] = "E 1\n";

// Reads one line from fd into buffer, one byte per read so that nothing past
// the newline is taken from a pipe. The line ends at a newline (dropped), at
// end of input or on a read error, or with the size-th byte, which is
// consumed and dropped. The buffer is always zero-terminated.
void ReadLineFrom(int fd, char* buffer, int size);

// Writes a zero-terminated text to fd in one write call; errors are ignored.
void WriteLineTo(int fd, const char* text);

// Where one request comes from and its replies go: the application object
// owns the real pair (standard input and output); tests put their own in.
using LineReader = void (*)(char* buffer, int size);
using LineWriter = void (*)(const char* text);
struct LineChannel
{
    LineReader readLine;
    LineWriter writeLine;
};

// Formats "O <base64>\n" into the line buffer and writes it with
// writeLine. A null text (the encoder could not allocate) refuses with
// "E 1\n" rather than claim an empty value.
void WriteValueReply(LineWriter writeLine, char* line, int size, const char* base64);

#endif
