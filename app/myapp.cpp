// SPDX-License-Identifier: Apache-2.0
#include "app/myapp.h"

#include "commands/dispatch.h"
#include "toolkit/present.h"
#include "dialogs/translate.h"
#include "wire/channel.h"

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/stdpaths.h>

#include <unistd.h>

namespace
{
const char kCatalogDomain[] = "quelsorpkcs11gui";
}

MyApp::~MyApp() = default;

bool MyApp::OnInit()
{
    // The toolkit's command-line handling runs for its own sake; the agent
    // has no options and serves the request whatever it made of argv.
    static_cast<void>(wxApp::OnInit());

    // Looked up before any catalog is registered, so it stays untranslated.
    SetAppName(Translate("QuelsorPKCS11GUI"));

    // The agent writes no log: a queued warning would otherwise be shown as
    // a modal box at exit and keep the process alive after its reply.
    wxLog::EnableLogging(false);

    m_locale = nullptr;
    SetupLocale();

    wxInitAllImageHandlers();
    PresentWindowsWhenShown();

    char line[kLineBufferSize];
    const LineChannel channel{&MyApp::ReadLine, &MyApp::WriteLine};
    ServeRequest(channel, line, sizeof line);
    return false;
}

int MyApp::SetupLocale()
{
    delete m_locale;
    m_locale = new wxLocale;

    int language = wxLocale::GetSystemLanguage();
    // A locale named by LANG but not generated on the machine comes back as
    // unknown; initialising with it can only fail, so go straight to the
    // fallback then.
    if (language == wxLANGUAGE_UNKNOWN || !m_locale->Init(language, 0))
    {
        if (m_locale->Init(wxLANGUAGE_ENGLISH_US, 0))
            language = wxLANGUAGE_ENGLISH_US;
    }

    const wxString executableDir = wxPathOnly(wxStandardPaths::Get().GetExecutablePath());
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(
        executableDir + wxFileName::GetPathSeparators()[0] + "Languages");

    // A missing catalog is not an error: the texts stay in English.
    m_locale->AddCatalog(kCatalogDomain);
    return language;
}

void MyApp::WriteLine(const char* text)
{
    WriteLineTo(STDOUT_FILENO, text);
}

void MyApp::ReadLine(char* buffer, int size)
{
    ReadLineFrom(STDIN_FILENO, buffer, size);
}
