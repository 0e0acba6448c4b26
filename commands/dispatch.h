// SPDX-License-Identifier: Apache-2.0
#ifndef QUELSOR_COMMANDS_DISPATCH_H
#define QUELSOR_COMMANDS_DISPATCH_H

#include "wire/channel.h"

// Serves the one request of this process over channel: handshake, request
// line, dispatch to the command it names. line is the line buffer of size
// bytes; commands format their value replies into it.
void ServeRequest(const LineChannel& channel, char* line, int size);

#endif
