// SPDX-License-Identifier: Apache-2.0
#ifndef QUELSOR_APP_BUSPROBE_H
#define QUELSOR_APP_BUSPROBE_H

#include <chrono>
#include <string>

// The toolkit's accessibility bridge joins its bus inside the toolkit's
// start-up with calls that wait as long as the bus does: a bus that accepts
// and then stays silent (a stopped daemon, a stopped launcher, a socket
// nobody serves) would keep the agent from ever writing its handshake,
// and the calling module's host program waits on that.

// Asks, within budget in all, each bus the bridge would use, found where
// the bridge would find it, for its first reply. Returns which bus stayed
// silent ("the session bus", "the accessibility bus"); empty when every
// one answered, refused at once, or there was nothing to ask.
std::string SilentAccessibilityBus(std::chrono::milliseconds budget);

// Before the toolkit starts: when a bus the bridge would join is silent,
// starts the toolkit without the bridge and says so in one line on stderr.
// A silent session bus is also taken away from the rest of the toolkit.
void KeepAccessibilityBridgeOffSilentBuses();

#endif
