// The agent in the user's language: from the build tree and from an installed
// tree, and in English when the user's locale is not generated on the machine.
#include "tests/support/agent.h"
#include "tests/support/xsession.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <locale.h>
#include <string>

namespace
{
const std::string kHandshake = "QUELSORPKCS11GUI OK\n";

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

bool LocaleGenerated(const char* name)
{
    locale_t locale = newlocale(LC_ALL_MASK, name, nullptr);
    if (locale == nullptr)
        return false;
    freelocale(locale);
    return true;
}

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

TEST_P(AgentLanguage, ShowsTheTitleOfTheLanguageAndRepliesAsInEnglish)
{
    const LanguageCase& row = GetParam();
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
    XSession x;
    agent.Write(Request("DISPLAYPINERROR", {LabelArgument("User PIN")}));
    const auto window = x.WaitForWindow(row.expectedTitle, agent.Pid());
    const auto titles = x.Titles(agent.Pid());
    ASSERT_NE(window, 0u) << "shown instead: " << (titles.empty() ? "nothing" : titles[0]) << "\n"
                          << agent.Stderr();
    x.Close(window);
    EXPECT_EQ(agent.ReadToEnd(), kHandshake + "O \n");
    EXPECT_EQ(agent.Wait(), 255);
}

INSTANTIATE_TEST_SUITE_P(
    Trees, AgentLanguage,
    testing::Values(LanguageCase{"FrenchFromTheBuildTree", false, "fr_FR.UTF-8", "Code PIN incorrect"},
                    LanguageCase{"FrenchFromTheInstalledTree", true, "fr_FR.UTF-8", "Code PIN incorrect"},
                    LanguageCase{"EnglishFromTheInstalledTree", true, "C.UTF-8", "PIN Incorrect"}),
    [](const testing::TestParamInfo<LanguageCase>& info) { return info.param.name; });

// A catalog ships for German, but a user whose German locale was never
// generated still gets the English texts and a working agent.
TEST(AgentLanguageFallback, UngeneratedLocaleServesInEnglish)
{
    ASSERT_FALSE(LocaleGenerated("de_DE.UTF-8"))
        << "de_DE.UTF-8 is generated on this machine; this test needs a locale that is not";
    AgentOptions options;
    options.env = {{"LANG", "de_DE.UTF-8"}};
    options.unsetEnv = {"LC_ALL", "LANGUAGE"};
    Agent agent(options);
    ASSERT_EQ(agent.ReadLine(), kHandshake) << agent.Stderr();
    XSession x;
    agent.Write(Request("DISPLAYPINERROR", {LabelArgument("User PIN")}));
    const auto window = x.WaitForWindow("PIN Incorrect", agent.Pid());
    const auto titles = x.Titles(agent.Pid());
    ASSERT_NE(window, 0u) << "shown instead: " << (titles.empty() ? "nothing" : titles[0]);
    x.Close(window);
    EXPECT_EQ(agent.ReadToEnd(), "O \n");
    EXPECT_EQ(agent.Wait(), 255);
}
} // namespace
