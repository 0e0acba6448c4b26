// SPDX-License-Identifier: Apache-2.0
#ifndef QUELSOR_APP_INHERITED_H
#define QUELSOR_APP_INHERITED_H

// What the agent undoes of the state its parent left it, first thing in
// main: a calling module starts it from whatever process loaded it, and
// both a signal mask and ignored signals survive exec.

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed.
void FillClosedStandardDescriptors();

// Unblocks every signal and gives SIGTERM, SIGINT and SIGHUP their default
// action; every other disposition stays as inherited.
void RestoreTerminationSignals();

#endif
