#ifndef QUELSOR_PROTOCOL_COMMANDS_H
#define QUELSOR_PROTOCOL_COMMANDS_H

// The commands. Each takes its arguments with NextToken from the request
// line that the dispatch has started on, shows its window and writes its one
// reply line; those that answer with a value format it into the line buffer.

// Tells the user the PIN was wrong; "O \n" once the box is closed.
void DisplayPinErrorCommand();

#endif
