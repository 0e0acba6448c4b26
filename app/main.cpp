#include "app/myapp.h"

#include <wx/debug.h>
#include <wx/log.h>

wxIMPLEMENT_APP_NO_MAIN(MyApp);

int main(int argc, char** argv)
{
    // Debian's toolkit is built with live assertions whose default handler
    // opens a modal box; the agent must never block on one.
    wxTheAssertHandler = nullptr;
    wxLog::SetLogLevel(wxLOG_Info);
    return wxEntry(argc, argv);
}
