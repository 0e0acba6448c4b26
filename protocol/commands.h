// SPDX-License-Identifier: Apache-2.0
#ifndef QUELSOR_PROTOCOL_COMMANDS_H
#define QUELSOR_PROTOCOL_COMMANDS_H

// The commands. Each takes its arguments with NextToken from the request
// line that the dispatch has started on, shows its window and writes its one
// reply line; those that answer with a value format it into the line buffer.

// Asks for a PIN; "O <base64 of its UTF-8>\n" or "E 1\n".
void GetPinValueCommand(char* line, int size);

// Lets the user pick one of the offered labels; "O <base64>\n" or "E 1\n".
void GetPinRoleCommand(char* line, int size);

// Tells the user the PIN was wrong; "O \n" once the box is closed.
void DisplayPinErrorCommand();

// Acknowledges with "O \n" at once, then prompts for the reader's keypad.
void DisplayPinPadCommand();

#endif
