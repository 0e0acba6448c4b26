// SPDX-License-Identifier: Apache-2.0
#include "wire/channel.h"

#include "tests/support/protocol.h"
#include "tests/support/read_all.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace
{
// The bytes the calling module writes, and what must come out of them.
struct LineCase
{
    const char* name;
    std::string input;
    std::string line;     // what the buffer holds afterwards
    std::string leftOver; // what must still be unread
};

// Reads one line from a pipe and from a regular file holding the same bytes.
class ReadLineCases : public testing::TestWithParam<LineCase>
{
protected:
    // The whole input is written and the write end closed before reading, so ReadLineFrom meets
    // end of input after it instead of blocking; every case is about a kilobyte, so the write
    // completes with no reader yet.
    std::string ReadFromPipe(std::string& leftOver)
    {
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        const std::string& input = GetParam().input;
        EXPECT_EQ(write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
        close(fds[1]);
        const std::string line = ReadOne(fds[0]);
        leftOver = ReadAll(fds[0]);
        close(fds[0]);
        return line;
    }

    // The fflush moves the stdio-buffered bytes into the file, and the lseek rewinds the offset
    // the descriptor shares, so reading starts at the first byte; leftOver then shows how far
    // ReadLineFrom moved that offset.
    std::string ReadFromFile(std::string& leftOver)
    {
        FILE* file = std::tmpfile();
        const std::string& input = GetParam().input;
        std::fwrite(input.data(), 1, input.size(), file);
        std::fflush(file);
        const int fd = fileno(file);
        lseek(fd, 0, SEEK_SET);
        const std::string line = ReadOne(fd);
        leftOver = ReadAll(fd);
        std::fclose(file);
        return line;
    }

private:
    // The buffer is filled with 'x' first, so any zero byte found afterwards can only have been
    // written by ReadLineFrom.
    static std::string ReadOne(int fd)
    {
        char buffer[kLineBufferSize];
        std::memset(buffer, 'x', sizeof buffer);
        ReadLineFrom(fd, buffer, kLineBufferSize);
        const void* end = std::memchr(buffer, '\0', sizeof buffer);
        EXPECT_NE(end, nullptr) << "the line buffer is not terminated";
        return std::string(buffer);
    }

};

TEST_P(ReadLineCases, FromPipe)
{
    std::string leftOver;
    EXPECT_EQ(ReadFromPipe(leftOver), GetParam().line);
    EXPECT_EQ(leftOver, GetParam().leftOver);
}

TEST_P(ReadLineCases, FromFile)
{
    std::string leftOver;
    EXPECT_EQ(ReadFromFile(leftOver), GetParam().line);
    EXPECT_EQ(leftOver, GetParam().leftOver);
}

// The cases fix a capacity of 1023 characters plus a terminator. In Byte1024IsDropped the 1023
// 'a's fill the buffer, 'b' is consumed and dropped, and reading stops before the newline, leaving
// "\nrest". In ZeroByteEndsText the text stops at the zero byte, yet "CD\n" is still consumed,
// leaving "E".
INSTANTIATE_TEST_SUITE_P(
    Lines, ReadLineCases,
    testing::Values(
        LineCase{"EndOfInputBeforeAnyByte", "", "", ""},
        LineCase{"EmptyLine", "\n", "", ""},
        LineCase{"Plain", "GETPINVALUE UzpVc2VyIFBJTg==\n", "GETPINVALUE UzpVc2VyIFBJTg==", ""},
        LineCase{"NoNewlineAtEnd", "GETPINVALUE", "GETPINVALUE", ""},
        LineCase{"BytesAfterNewlineStayUnread", "A\nB C\n", "A", "B C\n"},
        LineCase{"CarriageReturnKept", "A\r\n", "A\r", ""},
        LineCase{"ZeroByteEndsText", std::string("AB\0CD\nE", 7), "AB", "E"},
        LineCase{"Line1023Fits", std::string(1023, 'a') + "\nrest", std::string(1023, 'a'), "rest"},
        LineCase{"Byte1024IsDropped", std::string(1023, 'a') + "b\nrest", std::string(1023, 'a'), "\nrest"},
        LineCase{"Line1024NewlineIsByte1024", std::string(1023, 'a') + "\n", std::string(1023, 'a'), ""},
        LineCase{"Line1025LeavesTheRest", std::string(1023, 'a') + "bc\n", std::string(1023, 'a'), "c\n"}),
    [](const testing::TestParamInfo<LineCase>& info) { return info.param.name; });

// Descriptor -1 makes the read fail at once; the buffer must still come back as an empty string
// rather than keep its 'x' filling.
TEST(ReadLineFrom, ReadErrorEndsTheLine)
{
    char buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    ReadLineFrom(-1, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "");
}

TEST(WriteLineTo, OneWriteWithoutTerminator)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Comparing the pipe's bytes with kHandshake shows that the write carries no zero terminator
    // from the C string.
    WriteLineTo(fds[1], kHandshakeLine);
    close(fds[1]);
    // One write: the whole line is there at the first read.
    char buffer[64] = {};
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    close(fds[0]);
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(n > 0 ? n : 0)), kHandshake);
}

// Standard output redirected to a pipe for the replies written there, as
// the agent's own line writer does.
void WriteToStdout(const char* text)
{
    WriteLineTo(STDOUT_FILENO, text);
}

class StdoutCapture : public testing::Test
{
protected:
    // Standard output is flushed before the swap so that earlier stdio output reaches the real
    // stream, and the pipe's own write end is closed, which leaves descriptor 1 as its only
    // writer.
    void SetUp() override
    {
        ASSERT_EQ(pipe(m_pipe), 0);
        std::fflush(stdout);
        m_saved = dup(STDOUT_FILENO);
        dup2(m_pipe[1], STDOUT_FILENO);
        close(m_pipe[1]);
    }
    void TearDown() override
    {
        dup2(m_saved, STDOUT_FILENO);
        close(m_saved);
        close(m_pipe[0]);
    }
    // Restoring descriptor 1 drops the last write end, so ReadAll sees end of input instead of
    // blocking; the second dup2 in TearDown then changes nothing.
    std::string Captured()
    {
        dup2(m_saved, STDOUT_FILENO);
        return ReadAll(m_pipe[0]);
    }

private:
    int m_pipe[2] = {-1, -1};
    int m_saved = -1;
};

TEST_F(StdoutCapture, ValueReplyFormatsIntoLineBuffer)
{
    char line[kLineBufferSize];
    WriteValueReply(WriteToStdout, line, sizeof line, "MTIzNA==");
    EXPECT_STREQ(line, "O MTIzNA==\n");
    EXPECT_EQ(Captured(), "O MTIzNA==\n");
}

TEST_F(StdoutCapture, EmptyValueIsAcknowledgement)
{
    char line[kLineBufferSize];
    WriteValueReply(WriteToStdout, line, sizeof line, "");
    EXPECT_EQ(Captured(), "O \n");
}

// A null value gives the refusal "E 1", which is kept apart from an empty value and its reply "O
// \n".
TEST_F(StdoutCapture, MissingValueRefusesInsteadOfClaimingEmpty)
{
    char line[kLineBufferSize];
    WriteValueReply(WriteToStdout, line, sizeof line, nullptr);
    EXPECT_EQ(Captured(), "E 1\n");
}
} // namespace
