// SPDX-License-Identifier: Apache-2.0
// The tokeniser and the dispatch decision on a request line as it stands in
// the line buffer, compared with a plain model: tokens are the runs of
// non-blank bytes, the first selects the command by exact match.
#include "wire/channel.h"
#include "wire/tokens.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

std::vector<std::string> Tokens(const std::string& text)
{
    std::vector<std::string> tokens;
    size_t at = text.find_first_not_of(' ');
    while (at != std::string::npos)
    {
        const size_t end = text.find(' ', at);
        tokens.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? end : text.find_first_not_of(' ', end);
    }
    return tokens;
}

CommandWord WordOf(const std::vector<std::string>& tokens)
{
    if (tokens.empty())
        return CommandWord::None;
    const std::string& w = tokens[0];
    if (w == "GETPINVALUE")
        return CommandWord::GetPinValue;
    if (w == "GETPINROLE")
        return CommandWord::GetPinRole;
    if (w == "DISPLAYPINERROR")
        return CommandWord::DisplayPinError;
    if (w == "DISPLAYPINPAD")
        return CommandWord::DisplayPinPad;
    return CommandWord::Unknown;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The line buffer as the reader leaves it: at most 1023 bytes and a zero.
    char line[kLineBufferSize];
    const size_t length = size < sizeof line - 1 ? size : sizeof line - 1;
    std::memcpy(line, data, length);
    line[length] = '\0';
    const std::string text(line);

    const std::vector<std::string> expected = Tokens(text);
    Check(TakeCommandWord(line) == WordOf(expected));
    if (expected.empty())
        return 0;
    std::vector<std::string> arguments;
    for (const char* token = NextToken(); token != nullptr; token = NextToken())
    {
        // Every token lies inside the line buffer.
        Check(token >= line && token < line + sizeof line);
        arguments.emplace_back(token);
    }
    Check(arguments == std::vector<std::string>(expected.begin() + 1, expected.end()));
    return 0;
}
