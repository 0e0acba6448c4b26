// SPDX-License-Identifier: Apache-2.0
// Checks every compiled catalog that ships beside the agent, read through the
// toolkit's own catalog loader exactly as the agent reads it.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>
#include <wx/filefn.h>
#include <wx/init.h>
#include <wx/translation.h>

namespace
{
// Every text the agent passes through its translation lookup.
const char* const kMessageIds[] = {
    "QuelsorPKCS11GUI",
    "Please enter your %s",
    "%s :",
    "OK",
    "Cancel",
    "Select PIN",
    "Pin Type : ",
    "The %s value is incorrect",
    "PIN Incorrect",
    "PIN Pad Authentication",
    "Enter the %s on the PIN Pad reader.",
    "The PIN needs at least 4 characters.",
};

// The languages the project has promised; a lost po file must not go unseen.
const char* const kRequiredLanguages[] = {
    "ar", "bg", "ca", "cs", "da", "de", "el", "es", "fa", "fi", "fr", "he", "hr", "hu", "it",
    "ja", "ko", "nb", "nl", "pl", "pt", "pt_BR", "ro", "ru", "sk", "sv", "tr", "uk", "zh_CN", "zh_TW",
};

std::vector<std::string> ShippedLanguages()
{
    std::vector<std::string> languages;
    std::istringstream list(QUELSOR_SHIPPED_LANGUAGES);
    for (std::string language; std::getline(list, language, ',');)
        languages.push_back(language);
    return languages;
}

size_t Count(const wxString& text, const wxString& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != wxString::npos; at = text.find(part, at + part.length()))
        ++count;
    return count;
}

class ShippedCatalog : public testing::TestWithParam<std::string>
{
protected:
    static void SetUpTestSuite()
    {
        s_initializer = new wxInitializer;
        wxFileTranslationsLoader::AddCatalogLookupPathPrefix(QUELSOR_LANGUAGES_DIR);
    }
    static void TearDownTestSuite()
    {
        delete s_initializer;
        s_initializer = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(wxFileExists(wxString(QUELSOR_LANGUAGES_DIR "/") + GetParam() + "/quelsorpkcs11gui.mo"));
        m_translations.SetLanguage(GetParam());
        ASSERT_TRUE(m_translations.AddCatalog("quelsorpkcs11gui"));
    }

    const wxString* Lookup(const char* id) const { return m_translations.GetTranslatedString(id); }

    wxTranslations m_translations;
    static wxInitializer* s_initializer;
};
wxInitializer* ShippedCatalog::s_initializer = nullptr;

TEST_P(ShippedCatalog, TranslatesEveryTextAndKeepsItsPlaceholder)
{
    for (const char* id : kMessageIds)
    {
        SCOPED_TRACE(id);
        const wxString* translated = Lookup(id);
        EXPECT_NE(translated, nullptr) << "untranslated";
        if (translated == nullptr)
            continue;
        EXPECT_FALSE(translated->empty());
        // The label is the only argument of these formats: one "%s" where
        // the text has one, and no other directive a format could misread.
        EXPECT_EQ(Count(*translated, "%s"), Count(id, "%s")) << translated->utf8_string();
        EXPECT_EQ(Count(*translated, "%"), Count(id, "%")) << translated->utf8_string();
    }
}

TEST_P(ShippedCatalog, KeepsNameAndCaptionPunctuation)
{
    ASSERT_NE(Lookup("QuelsorPKCS11GUI"), nullptr);
    EXPECT_EQ(*Lookup("QuelsorPKCS11GUI"), "QuelsorPKCS11GUI");
    ASSERT_NE(Lookup("%s :"), nullptr);
    EXPECT_EQ(*Lookup("%s :"), "%s :");
    ASSERT_NE(Lookup("Pin Type : "), nullptr);
    EXPECT_TRUE(Lookup("Pin Type : ")->EndsWith(" : ")) << Lookup("Pin Type : ")->utf8_string();
}

INSTANTIATE_TEST_SUITE_P(Languages, ShippedCatalog, testing::ValuesIn(ShippedLanguages()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

TEST(ShippedLanguages, IncludeEveryPromisedLanguage)
{
    const std::vector<std::string> shipped = ShippedLanguages();
    for (const char* language : kRequiredLanguages)
        EXPECT_NE(std::find(shipped.begin(), shipped.end(), language), shipped.end()) << language;
}
} // namespace
