// SPDX-License-Identifier: Apache-2.0
#ifndef QUELSOR_APP_MYAPP_H
#define QUELSOR_APP_MYAPP_H

#include <wx/app.h>

class wxLocale;

// The agent's application object. It never runs the toolkit's event loop:
// OnInit serves one request and returns false, so the process ends with
// status 255 whatever the outcome.
class MyApp : public wxApp
{
public:
    ~MyApp() override;
    bool OnInit() override;

    // Puts the process into the user's language and registers the agent's
    // catalog beside the executable; returns the language that was set.
    int SetupLocale();

    // The command channel on standard input and output.
    static void WriteLine(const char* text);
    static void ReadLine(char* buffer, int size);

private:
    // Created by SetupLocale and kept until the process ends: the labels'
    // multibyte conversion and the catalog lookups depend on it.
    wxLocale* m_locale = nullptr;
};

wxDECLARE_APP(MyApp);

#endif
