// SPDX-License-Identifier: Apache-2.0
// The agent in the user's language, from the build tree and from an installed
// tree, and in English when the user's locale is not generated on the
// machine. (French labels in the PIN entry are among its own cases.)
#include "tests/support/agent.h"
#include "tests/support/locales.h"
#include "tests/support/protocol.h"
#include "tests/support/xsession.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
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

// A window of the agent in the language LANG names, and the reply as in
// English: the PIN typed (then Return) or, without one, the window closed by
// the window system.
struct LanguageCase
{
    const char* name;
    bool installed;    // run the installed copy instead of the built one
    const char* lang;  // LANG for the agent
    std::string request;
    const char* title;
    const char* typed; // nullptr: closed by the window system
    std::string reply; // after the handshake
};

void PrintTo(const LanguageCase& row, std::ostream* out)
{
    *out << row.name;
}

class AgentLanguage : public testing::TestWithParam<LanguageCase>
{
};

TEST_P(AgentLanguage, WindowInTheLanguageReplyAsInEnglish)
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
    XSession x;
    agent.Write(row.request);
    const auto window = x.WaitForWindow(row.title, agent.Pid());
    ASSERT_NE(window, 0u) << "shown instead: " << testing::PrintToString(x.Titles(agent.Pid())) << "\n"
                          << agent.Stderr();
    if (row.typed == nullptr)
    {
        x.Close(window);
    }
    else
    {
        x.Focus(window);
        x.Type(window, row.typed);
        x.Key(window, "Return");
    }
    EXPECT_EQ(agent.ReadToEnd(), kHandshake + row.reply);
    EXPECT_EQ(agent.Wait(), 255);
}

const std::string kPinRequest = Request("GETPINVALUE", {LabelArgument("User PIN")});

INSTANTIATE_TEST_SUITE_P(
    Trees, AgentLanguage,
    testing::Values(
        LanguageCase{"FrenchFromTheInstalledTree", true, "fr_FR.UTF-8", kPinRequest, "Veuillez saisir votre User PIN",
                     "1234", "O MTIzNA==\n"},
        LanguageCase{"UngeneratedGermanFromTheBuildTree", false, "de_DE.UTF-8", kPinRequest,
                     "Please enter your User PIN", "1234", "O MTIzNA==\n"},
        LanguageCase{"UngeneratedGermanFromTheInstalledTree", true, "de_DE.UTF-8", kPinRequest,
                     "Please enter your User PIN", "1234", "O MTIzNA==\n"},
        LanguageCase{"FrenchPinErrorCaption", false, "fr_FR.UTF-8",
                     Request("DISPLAYPINERROR", {LabelArgument("User PIN")}), "Code PIN incorrect", nullptr, kAcknowledged},
        LanguageCase{"FrenchPinPadTitle", false, "fr_FR.UTF-8", Request("DISPLAYPINPAD", {LabelArgument("User PIN")}),
                     "Authentification sur le clavier du lecteur", nullptr, kAcknowledged}),
    [](const testing::TestParamInfo<LanguageCase>& info) { return info.param.name; });
} // namespace
