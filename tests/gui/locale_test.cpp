// SPDX-License-Identifier: Apache-2.0
#include "app/myapp.h"
#include "dialogs/translate.h"

#include "tests/support/language.h"
#include "tests/support/locales.h"
#include "tests/support/protocol.h"
#include "tests/support/read_all.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <wx/intl.h>

namespace
{
// Assumes the running wxApp is a MyApp; the cast is not checked.
MyApp& App()
{
    return *static_cast<MyApp*>(wxTheApp);
}

// The catalog is found beside the executable, not in the working
// directory: every test here runs from the root directory.
class LocaleFixture : public testing::Test
{
protected:
    // Moving to the root directory means a catalog found during the test cannot have come from the
    // working directory.
    void SetUp() override { std::filesystem::current_path("/"); }
    void TearDown() override { std::filesystem::current_path(m_oldCwd); }

private:
    // Captured at construction, before SetUp changes directory, so TearDown returns to where the
    // test started.
    const std::filesystem::path m_oldCwd = std::filesystem::current_path();
};

TEST_F(LocaleFixture, FrenchCatalogBesideExecutableFromAnyDirectory)
{
    LanguageScope language("fr_FR.UTF-8");
    EXPECT_EQ(wxLocale::GetLanguageCanonicalName(language.Language()), "fr_FR");
    EXPECT_EQ(Translate("Cancel"), "Annuler");
    EXPECT_EQ(wxString::Format(Translate("Please enter your %s"), "User PIN"), "Veuillez saisir votre User PIN");
    // Untranslated texts fall back to themselves.
    EXPECT_EQ(Translate("Select PIN"), "Select PIN");
}

TEST_F(LocaleFixture, UngeneratedLocaleFallsBackToEnglishAndStillServes)
{
    // The fallback can only be seen with a locale this machine lacks, so the test skips rather
    // than fails when it is present.
    if (LocaleGenerated("de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 is generated on this machine; the fallback needs a locale that is not";
    LanguageScope language("de_DE.UTF-8");
    EXPECT_EQ(language.Language(), wxLANGUAGE_ENGLISH_US);
    EXPECT_EQ(Translate("Cancel"), "Cancel");
}

TEST_F(LocaleFixture, CLocaleIsEnglish)
{
    LanguageScope language("C");
    EXPECT_EQ(language.Language(), wxLANGUAGE_ENGLISH_US);
    EXPECT_EQ(Translate("Please enter your %s"), "Please enter your %s");
}

// OnInit in full, its standard input and output on pipes, under a catalog
// that translates the application name.
class OnInitFixture : public LocaleFixture
{
protected:
    // Runs OnInit with the request as standard input and a pipe as standard output, then restores
    // both and returns everything OnInit wrote.
    std::string Serve(const std::string& request)
    {
        int in[2], out[2];
        EXPECT_EQ(pipe(in), 0);
        EXPECT_EQ(pipe(out), 0);
        EXPECT_EQ(write(in[1], request.data(), request.size()), static_cast<ssize_t>(request.size()));
        // Closing the write end now lets OnInit reach end of input after the request.
        close(in[1]);
        const int savedIn = dup(0), savedOut = dup(1);
        dup2(in[0], 0);
        dup2(out[1], 1);
        // Once fds 0 and 1 hold the pipe ends, the originals are closed; after the restore no
        // write end of out stays open, so ReadAll ends.
        close(in[0]);
        close(out[1]);
        m_result = App().OnInit();
        dup2(savedIn, 0);
        dup2(savedOut, 1);
        close(savedIn);
        close(savedOut);
        std::string written = ReadAll(out[0]);
        close(out[0]);
        return written;
    }
    // Holds OnInit's result; the true default means a false reading comes from OnInit.
    bool m_result = true;
};

TEST_F(OnInitFixture, ServesOneRequestReturnsFalseAndKeepsUntranslatedName)
{
    LanguageScope language("fr_FR.UTF-8", LanguageScope::SetUp::ByTheAgent);
    // A bare newline is an empty request line: the handshake, then the no-command reply.
    EXPECT_EQ(Serve("\n"), kHandshake + kNoCommand);
    EXPECT_FALSE(m_result);
    EXPECT_EQ(wxTheApp->GetAppName(), "QuelsorPKCS11GUI");
    // The catalog was loaded after the name was set.
    EXPECT_EQ(Translate("QuelsorPKCS11GUI"), "Quelsor traduit");
}
} // namespace
