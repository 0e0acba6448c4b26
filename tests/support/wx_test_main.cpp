// SPDX-License-Identifier: Apache-2.0
// Entry of the in-process tests: the toolkit is started once, without its
// event loop, around the whole run, with the agent's own application object
// so that its methods can be called as the agent calls them. All tests run
// in this one process, in any order: each starts in the base language and
// leaves it so (tests/support/language.h).
#include "app/myapp.h"

#include "tests/support/language.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <wx/init.h>

namespace
{
// A toolkit assertion is a test failure, never a modal box.
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg)
{
    ADD_FAILURE_AT(file.utf8_str().data(), line)
        << "toolkit assertion in " << func.utf8_str().data() << ": " << cond.utf8_str().data() << " "
        << msg.utf8_str().data();
}
} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();

    wxSetAssertHandler(FailOnAssert);
    wxApp::SetInstance(new MyApp);
    int wxArgc = 1;
    char* wxArgv[] = {argv[0], nullptr};
    if (!wxEntryStart(wxArgc, wxArgv))
    {
        std::fprintf(stderr, "the toolkit could not start (no display?)\n");
        return 1;
    }
    StartInBaseLanguage();
    const int result = RUN_ALL_TESTS();
    wxEntryCleanup();
    return result;
}
