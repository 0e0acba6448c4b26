// SPDX-License-Identifier: Apache-2.0
#ifndef QUELSOR_WIRE_TOKENS_H
#define QUELSOR_WIRE_TOKENS_H

// What the first token of a request line asks for.
enum class CommandWord
{
    None,    // the line holds no token at all
    Unknown, // a token that names no command
    GetPinValue,
    GetPinRole,
    DisplayPinError,
    DisplayPinPad,
};

// Splits the first token off the line in place (blanks, and only blanks,
// separate tokens) and names the command it selects. The command's arguments
// follow with NextToken.
CommandWord TakeCommandWord(char* line);

// The next token of the line that TakeCommandWord started on, or null.
char* NextToken();


#endif
