// SPDX-License-Identifier: Apache-2.0
#ifndef QUELSOR_DIALOGS_TRANSLATE_H
#define QUELSOR_DIALOGS_TRANSLATE_H

#include <wx/string.h>
#include <wx/translation.h>

// The one lookup every fixed text of the agent goes through when it is used:
// the catalog of the default domain when there is one, else the text itself.
// Labels that arrive in requests and the default labels never pass here.
inline wxString Translate(const wxString& text)
{
    if (const wxTranslations* translations = wxTranslations::Get())
    {
        if (const wxString* translated = translations->GetTranslatedString(text))
            return *translated;
    }
    return text;
}

#endif
