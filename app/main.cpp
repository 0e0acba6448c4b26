// SPDX-License-Identifier: Apache-2.0
#include "app/busprobe.h"
#include "app/inherited.h"
#include "app/myapp.h"

#include <csignal>
#include <sys/prctl.h>
#include <sys/resource.h>

#include <wx/debug.h>
#include <wx/log.h>

wxIMPLEMENT_APP_NO_MAIN(MyApp);

namespace
{
// The process will hold a PIN: no crash may write it to a core file, and no
// other process of the same user may attach to it or read its memory
// through /proc. Both hold before the toolkit loads anything.
void KeepMemoryPrivate()
{
    const rlimit noCore{0, 0};
    static_cast<void>(setrlimit(RLIMIT_CORE, &noCore));
    static_cast<void>(prctl(PR_SET_DUMPABLE, 0, 0, 0, 0));
}
} // namespace

int main(int argc, char** argv)
{
    // What the parent left is undone first, before anything opens a descriptor.
    FillClosedStandardDescriptors();
    RestoreTerminationSignals();
    KeepToolkitMessagesOffStandardOutput();
    KeepMemoryPrivate();
    // A caller that has gone away must not kill the agent with a signal
    // halfway through: the reply's write fails and the agent ends as always.
    std::signal(SIGPIPE, SIG_IGN);

    // Debian's toolkit is built with live assertions whose default handler
    // opens a modal box; the agent must never block on one.
    wxTheAssertHandler = nullptr;
    wxLog::SetLogLevel(wxLOG_Info);
    // Decided before the toolkit starts, which is where the bridge loads.
    KeepAccessibilityBridgeOffSilentBuses();
    return wxEntry(argc, argv);
}
