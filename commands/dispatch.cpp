// SPDX-License-Identifier: Apache-2.0
#include "commands/dispatch.h"

#include "commands/commands.h"
#include "wire/tokens.h"

void ServeRequest(const LineChannel& channel, char* line, int size)
{
    channel.writeLine(kHandshakeLine);
    channel.readLine(line, size);

    // TakeCommandWord starts the tokeniser on line; commands then take their arguments with
    // NextToken as pointers into this same buffer, so nothing may overwrite line before a command
    // has taken them.
    switch (TakeCommandWord(line))
    {
    // The line holds no token at all, e.g. empty or only blanks.
    case CommandWord::None:
        channel.writeLine(kNoCommandLine);
        break;
    case CommandWord::GetPinValue:
        GetPinValueCommand(channel, line, size);
        break;
    case CommandWord::GetPinRole:
        GetPinRoleCommand(channel, line, size);
        break;
    case CommandWord::DisplayPinError:
        DisplayPinErrorCommand(channel);
        break;
    case CommandWord::DisplayPinPad:
        DisplayPinPadCommand(channel);
        break;
    case CommandWord::Unknown:
        // The caller sees only the end of the output.
        break;
    }
}
