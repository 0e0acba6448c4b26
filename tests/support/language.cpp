// SPDX-License-Identifier: Apache-2.0
#include "tests/support/language.h"

#include "app/myapp.h"

#include <cstdlib>

namespace
{
std::optional<std::string> Variable(const char* name)
{
    const char* value = std::getenv(name);
    // Unset is kept apart from set-to-empty, so Restore can tell unsetenv from setenv.
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

void Restore(const char* name, const std::optional<std::string>& value)
{
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

void SetVariables(const char* lang)
{
    setenv("LANG", lang, 1);
    // LC_ALL and LANGUAGE are cleared because either would override LANG for the C library or for
    // catalog lookup.
    unsetenv("LC_ALL");
    unsetenv("LANGUAGE");
}

int SetUpAgentLanguage(const char* lang)
{
    SetVariables(lang);
    // The cast assumes the running wx application object is MyApp.
    return static_cast<MyApp*>(wxTheApp)->SetupLocale();
}
} // namespace

LanguageScope::LanguageScope(const char* lang, SetUp setUp)
    : m_lang(Variable("LANG")), m_lcAll(Variable("LC_ALL")), m_languageList(Variable("LANGUAGE"))
{
    if (setUp == SetUp::Now)
        Use(lang);
    else
        SetVariables(lang);
}

LanguageScope::~LanguageScope()
{
    Restore("LANG", m_lang);
    Restore("LC_ALL", m_lcAll);
    Restore("LANGUAGE", m_languageList);
    // Setting up again after restoring reloads the locale and catalog that match the restored
    // variables.
    static_cast<MyApp*>(wxTheApp)->SetupLocale();
}

void LanguageScope::Use(const char* lang)
{
    m_language = SetUpAgentLanguage(lang);
}

void StartInBaseLanguage()
{
    SetUpAgentLanguage("C.UTF-8");
}
