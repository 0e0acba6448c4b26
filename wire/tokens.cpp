// SPDX-License-Identifier: Apache-2.0
#include "wire/tokens.h"

#include <cstring>

namespace
{
const char kDelimiters[] = " ";
}

CommandWord TakeCommandWord(char* line)
{
    // strtok skips leading blanks, takes runs of blanks as one separator, and keeps its place in
    // process-wide state that NextToken continues.
    const char* word = std::strtok(line, kDelimiters);
    if (word == nullptr)
        return CommandWord::None;
    if (std::strcmp(word, "GETPINVALUE") == 0)
        return CommandWord::GetPinValue;
    if (std::strcmp(word, "GETPINROLE") == 0)
        return CommandWord::GetPinRole;
    if (std::strcmp(word, "DISPLAYPINERROR") == 0)
        return CommandWord::DisplayPinError;
    if (std::strcmp(word, "DISPLAYPINPAD") == 0)
        return CommandWord::DisplayPinPad;
    // Matching is exact and case-sensitive, so "getpinvalue" gives Unknown.
    return CommandWord::Unknown;
}

char* NextToken()
{
    return std::strtok(nullptr, kDelimiters);
}
