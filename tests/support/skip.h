// SPDX-License-Identifier: Apache-2.0
#ifndef QUELSOR_TESTS_SKIP_H
#define QUELSOR_TESTS_SKIP_H

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

// Whether this run was promised every tool scripts/setup.sh installs:
// scripts/test.sh sets QUELSOR_CI=1 once the set-up has run. Without it (a
// developer's partial machine, a package build elsewhere) a missing tool is
// only a reason to skip.
inline bool ToolsArePromised()
{
    const char* value = std::getenv("QUELSOR_CI");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

// Skips a test that needs a tool this machine lacks, printing why; in a run
// that was promised the tools the test fails instead, since a skipped test
// there hides a broken set-up or a tool that changed under us. Skips the
// build or the machine's configuration decide (a sanitizer build, a locale
// that happens to be generated) use GTEST_SKIP directly.
#define SKIP_WITHOUT_TOOL(message)                                                                                     \
    do                                                                                                                 \
    {                                                                                                                  \
        if (ToolsArePromised())                                                                                        \
            GTEST_FAIL() << message << " (QUELSOR_CI=1: the set-up installs what this test needs)";                    \
        else                                                                                                           \
            GTEST_SKIP() << message;                                                                                   \
    } while (false)

#endif
