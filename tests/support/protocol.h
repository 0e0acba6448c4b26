// SPDX-License-Identifier: Apache-2.0
#ifndef QUELSOR_TESTS_SUPPORT_PROTOCOL_H
#define QUELSOR_TESTS_SUPPORT_PROTOCOL_H

#include <string>

// The fixed lines of the agent's protocol as the calling module expects them,
// written out here rather than taken from the agent's own constants, so that
// a changed constant fails the tests instead of moving them along.
const std::string kHandshake = "QUELSORPKCS11GUI OK\n";
const std::string kRefused = "E 1\n";
const std::string kAcknowledged = "O \n";
const std::string kNoCommand = "ERROR : No command found\n";

#endif
