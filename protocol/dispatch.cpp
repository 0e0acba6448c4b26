// SPDX-License-Identifier: Apache-2.0
#include "protocol/dispatch.h"

#include "app/myapp.h"
#include "protocol/channel.h"
#include "protocol/commands.h"

#include <cstring>

namespace
{
// Only a space separates tokens, so a tab or a carriage return stays inside the word it follows:
// "DISPLAYPINERROR\tX" is one word and matches nothing.
const char kDelimiters[] = " ";
}

CommandWord TakeCommandWord(char* line)
{
    // strtok cuts the line in place and keeps the rest for later calls, so this must run first and
    // NextToken continues on the same line; an empty or all-space line gives nullptr.
    const char* word = std::strtok(line, kDelimiters);
    if (word == nullptr)
        return CommandWord::None;
    // The comparisons are exact and case-sensitive: "getpinvalue" and "GETPINVALUEX" both end as
    // Unknown.
    if (std::strcmp(word, "GETPINVALUE") == 0)
        return CommandWord::GetPinValue;
    if (std::strcmp(word, "GETPINROLE") == 0)
        return CommandWord::GetPinRole;
    if (std::strcmp(word, "DISPLAYPINERROR") == 0)
        return CommandWord::DisplayPinError;
    if (std::strcmp(word, "DISPLAYPINPAD") == 0)
        return CommandWord::DisplayPinPad;
    return CommandWord::Unknown;
}

char* NextToken()
{
    return std::strtok(nullptr, kDelimiters);
}

void ServeRequest(char* line, int size)
{
    // The handshake goes out before anything is read, so the caller gets it even when no request
    // follows.
    MyApp::WriteLine(kHandshakeLine);
    MyApp::ReadLine(line, size);

    switch (TakeCommandWord(line))
    {
    case CommandWord::None:
        MyApp::WriteLine(kNoCommandLine);
        break;
    case CommandWord::GetPinValue:
        GetPinValueCommand(line, size);
        break;
    case CommandWord::GetPinRole:
        GetPinRoleCommand(line, size);
        break;
    case CommandWord::DisplayPinError:
        DisplayPinErrorCommand();
        break;
    case CommandWord::DisplayPinPad:
        DisplayPinPadCommand();
        break;
    case CommandWord::Unknown:
        // The caller sees only the end of the output.
        break;
    }
}
