// SPDX-License-Identifier: Apache-2.0
// The agent in the user's language from an installed tree, and in English
// when the user's locale is not generated on the machine. (French from the
// build tree is one of the PIN entry's own cases.)
#include "tests/support/agent.h"
#include "tests/support/locales.h"
#include "tests/support/protocol.h"
#include "tests/support/xsession.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{

// An installed copy of the agent: `cmake --install` of this build tree into a
// scratch prefix, shared by the tests of this file, removed at the end.
class InstalledTree
{
public:
    static const std::string& Agent()
    {
        static InstalledTree tree;
        return tree.m_agent;
    }

private:
    InstalledTree()
    {
        char pattern[] = "/tmp/quelsor-install-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            return;
        m_prefix = pattern;
        const std::string command = std::string("'") + QUELSOR_CMAKE_COMMAND + "' --install '" +
                                    QUELSOR_BINARY_DIR + "' --prefix '" + m_prefix + "' >/dev/null";
        if (std::system(command.c_str()) == 0)
            m_agent = m_prefix + "/libexec/quelsorpkcs11gui/quelsorpkcs11gui";
    }
    ~InstalledTree()
    {
        std::error_code ignored;
        if (!m_prefix.empty())
            std::filesystem::remove_all(m_prefix, ignored);
    }

    std::string m_prefix;
    std::string m_agent;
};

struct LanguageCase
{
    const char* name;
    bool installed;           // run the installed copy instead of the built one
    const char* lang;         // LANG for the agent
    const char* expectedTitle;
};

class AgentLanguage : public testing::TestWithParam<LanguageCase>
{
};

TEST_P(AgentLanguage, TitleInTheLanguageReplyAsInEnglish)
{
    const LanguageCase& row = GetParam();
    // A catalog ships for German: only a locale the machine never generated
    // shows the fallback to English.
    if (std::string(row.lang).rfind("de_DE", 0) == 0 && LocaleGenerated(row.lang))
        GTEST_SKIP() << row.lang << " is generated on this machine; the fallback needs a locale that is not";
    AgentOptions options;
    options.env = {{"LANG", row.lang}};
    options.unsetEnv = {"LC_ALL", "LANGUAGE"};
    if (row.installed)
    {
        options.program = InstalledTree::Agent();
        ASSERT_FALSE(options.program.empty()) << "cmake --install into a scratch prefix failed";
        ASSERT_TRUE(std::filesystem::exists(options.program));
    }

    Agent agent(options);
    ASSERT_EQ(agent.ReadLine(), kHandshake) << agent.Stderr();
    XSession x;
    agent.Write(Request("GETPINVALUE", {LabelArgument("User PIN")}));
    const auto dialog = x.WaitForWindow(row.expectedTitle, agent.Pid());
    ASSERT_NE(dialog, 0u) << "shown instead: " << testing::PrintToString(x.Titles(agent.Pid())) << "\n"
                          << agent.Stderr();
    x.Focus(dialog);
    x.Type(dialog, "1234");
    x.Key(dialog, "Return");
    EXPECT_EQ(agent.ReadToEnd(), "O MTIzNA==\n");
    EXPECT_EQ(agent.Wait(), 255);
}

INSTANTIATE_TEST_SUITE_P(
    Trees, AgentLanguage,
    testing::Values(
        LanguageCase{"FrenchFromTheInstalledTree", true, "fr_FR.UTF-8", "Veuillez saisir votre User PIN"},
        LanguageCase{"UngeneratedGermanFromTheBuildTree", false, "de_DE.UTF-8", "Please enter your User PIN"},
        LanguageCase{"UngeneratedGermanFromTheInstalledTree", true, "de_DE.UTF-8", "Please enter your User PIN"}),
    [](const testing::TestParamInfo<LanguageCase>& info) { return info.param.name; });
} // namespace
