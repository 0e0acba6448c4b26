// SPDX-License-Identifier: Apache-2.0
#ifndef QUELSOR_WIRE_PINREPLY_H
#define QUELSOR_WIRE_PINREPLY_H

#include <cstddef>

#include "wire/channel.h"

// Answers a confirmed PIN, given as its length UTF-8 bytes, with writeLine:
// "O <Base64 of the bytes>\n". The Base64 text is made straight into the
// reply line, and the line into a LockedRegion of its own: no byte of the
// PIN or of its Base64 text touches the heap or the line buffer. writeLine
// gets the line in that region; when it returns, the region is wiped and
// unmapped. Where no region can be mapped, the reply is "E 1\n", never a
// value the user did not type.
void WritePinReply(LineWriter writeLine, const char* utf8, std::size_t length);

#endif
