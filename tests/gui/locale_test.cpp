// SPDX-License-Identifier: Apache-2.0
#include "app/myapp.h"
#include "dialogs/translate.h"

#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <wx/intl.h>

namespace
{
MyApp& App()
{
    return *static_cast<MyApp*>(wxTheApp);
}

// Runs with LANG set to one value from another working directory, and puts
// both back afterwards.
class LocaleFixture : public testing::Test
{
protected:
    void Use(const char* lang)
    {
        const char* old = std::getenv("LANG");
        m_hadLang = old != nullptr;
        m_oldLang = old ? old : "";
        setenv("LANG", lang, 1);
        unsetenv("LC_ALL");
        char cwd[4096];
        m_oldCwd = getcwd(cwd, sizeof cwd) ? cwd : ".";
        ASSERT_EQ(chdir("/"), 0);
    }
    void TearDown() override
    {
        if (m_hadLang)
            setenv("LANG", m_oldLang.c_str(), 1);
        else
            unsetenv("LANG");
        if (!m_oldCwd.empty())
        {
            EXPECT_EQ(chdir(m_oldCwd.c_str()), 0);
        }
    }

private:
    bool m_hadLang = false;
    std::string m_oldLang;
    std::string m_oldCwd;
};

TEST_F(LocaleFixture, FrenchCatalogBesideExecutableFromAnyDirectory)
{
    Use("fr_FR.UTF-8");
    EXPECT_EQ(wxLocale::GetLanguageCanonicalName(App().SetupLocale()), "fr_FR");
    EXPECT_EQ(Translate("Cancel"), "Annuler");
    EXPECT_EQ(wxString::Format(Translate("Please enter your %s"), "User PIN"), "Veuillez saisir votre User PIN");
    // Untranslated texts fall back to themselves.
    EXPECT_EQ(Translate("Select PIN"), "Select PIN");
}

TEST_F(LocaleFixture, UngeneratedLocaleFallsBackToEnglishAndStillServes)
{
    Use("de_DE.UTF-8");
    EXPECT_EQ(App().SetupLocale(), wxLANGUAGE_ENGLISH_US);
    EXPECT_EQ(Translate("Cancel"), "Cancel");
}

TEST_F(LocaleFixture, CLocaleIsEnglish)
{
    Use("C");
    EXPECT_EQ(App().SetupLocale(), wxLANGUAGE_ENGLISH_US);
    EXPECT_EQ(Translate("Please enter your %s"), "Please enter your %s");
}

// OnInit in full, its standard input and output on pipes, under a catalog
// that translates the application name.
class OnInitFixture : public LocaleFixture
{
protected:
    std::string Serve(const std::string& request)
    {
        int in[2], out[2];
        EXPECT_EQ(pipe(in), 0);
        EXPECT_EQ(pipe(out), 0);
        EXPECT_EQ(write(in[1], request.data(), request.size()), static_cast<ssize_t>(request.size()));
        close(in[1]);
        const int savedIn = dup(0), savedOut = dup(1);
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[0]);
        close(out[1]);
        m_result = App().OnInit();
        dup2(savedIn, 0);
        dup2(savedOut, 1);
        close(savedIn);
        close(savedOut);
        std::string written;
        char chunk[256];
        ssize_t n;
        while ((n = read(out[0], chunk, sizeof chunk)) > 0)
            written.append(chunk, static_cast<size_t>(n));
        close(out[0]);
        return written;
    }
    bool m_result = true;
};

TEST_F(OnInitFixture, ServesOneRequestReturnsFalseAndKeepsUntranslatedName)
{
    Use("fr_FR.UTF-8");
    EXPECT_EQ(Serve("\n"), "QUELSORPKCS11GUI OK\nERROR : No command found\n");
    EXPECT_FALSE(m_result);
    EXPECT_EQ(wxTheApp->GetAppName(), "QuelsorPKCS11GUI");
    // The catalog was loaded after the name was set.
    EXPECT_EQ(Translate("QuelsorPKCS11GUI"), "Quelsor traduit");
}
} // namespace
