// SPDX-License-Identifier: Apache-2.0
#ifndef QUELSOR_COMMANDS_COMMANDS_H
#define QUELSOR_COMMANDS_COMMANDS_H

#include "wire/channel.h"

// The commands. Each takes its arguments with NextToken from the request
// line that the dispatch has started on, shows its window and writes its one
// reply line on channel; those that answer with a value format it into the
// line buffer.

// Asks for a PIN; "O <base64 of its UTF-8>\n" or "E 1\n".
void GetPinValueCommand(const LineChannel& channel, char* line, int size);

// Lets the user pick one of the offered labels; "O <base64>\n" or "E 1\n".
void GetPinRoleCommand(const LineChannel& channel, char* line, int size);

// Tells the user the PIN was wrong; "O \n" once the box is closed.
void DisplayPinErrorCommand(const LineChannel& channel);

// Acknowledges with "O \n" at once, then prompts for the reader's keypad.
void DisplayPinPadCommand(const LineChannel& channel);

#endif
