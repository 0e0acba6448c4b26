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

// Sends GLib's and GTK's own messages to stderr at every level. GLib's
// default writer puts debug and info messages on stdout, so a host that runs
// with G_MESSAGES_DEBUG set would see them in the reply channel, between the
// handshake and the reply.
void KeepToolkitMessagesOffStandardOutput();

#endif
