// SPDX-License-Identifier: Apache-2.0
#ifndef QUELSOR_TESTS_SUPPORT_LANGUAGE_H
#define QUELSOR_TESTS_SUPPORT_LANGUAGE_H

#include <optional>
#include <string>

// The language of the in-process tests' one process: LANG, LC_ALL and
// LANGUAGE, the C library's locale, the toolkit's locale object and the
// catalog it loaded. A scope puts the process into the language lang names,
// as the agent sets itself up at start-up, and at its end puts the variables
// back and sets the agent up again under them, so that no test sees texts
// another one loaded. Every test that changes the language holds one.
class LanguageScope
{
public:
    // Now: the agent's set-up runs at once. ByTheAgent: only the variables
    // are set, for a test that runs the agent's start-up itself.
    enum class SetUp
    {
        Now,
        ByTheAgent,
    };
    explicit LanguageScope(const char* lang, SetUp setUp = SetUp::Now);
    ~LanguageScope();
    LanguageScope(const LanguageScope&) = delete;
    LanguageScope& operator=(const LanguageScope&) = delete;

    // Switches to another language within the same scope.
    void Use(const char* lang);
    // The language the agent's set-up chose for the last lang.
    int Language() const { return m_language; }

private:
    std::optional<std::string> m_lang;
    std::optional<std::string> m_lcAll;
    std::optional<std::string> m_languageList;
    int m_language = 0;
};

// Puts the process into the state every in-process test starts from: the
// agent set up under LANG=C.UTF-8 with no other locale variable, that is in
// English with its catalog path registered. Called once, before the tests.
void StartInBaseLanguage();

#endif
