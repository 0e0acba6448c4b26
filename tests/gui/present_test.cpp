// SPDX-License-Identifier: Apache-2.0
#include "dialogs/present.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <vector>

namespace
{
// The environment a host program may hand down, and what GTK must find in
// DESKTOP_STARTUP_ID when it starts (nullptr: nothing).
struct StartupCase
{
    // Used both as the parameter's name and, through the lambda at the end of the instantiation,
    // as the printed test name, so it must be a valid identifier and unique among the cases.
    const char* name;
    const char* waylandDisplay;
    const char* gdkBackend;
    const char* startupId;
    const char* activationToken;
    const char* expectedStartupId;
};

// These are the variables the cases touch; SetUp saves exactly these and TearDown restores them,
// so no case leaks its environment into the next.
const char* const kVariables[] = {"WAYLAND_DISPLAY", "GDK_BACKEND", "DESKTOP_STARTUP_ID", "XDG_ACTIVATION_TOKEN"};

// nullptr removes the variable, while an empty string sets it to empty, which the
// WaylandEmptyTokenIgnored case relies on.
void SetOrUnset(const char* name, const char* value)
{
    if (value != nullptr)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

class StartupNotification : public testing::TestWithParam<StartupCase>
{
protected:
    void SetUp() override
    {
        for (const char* name : kVariables)
        {
            const char* value = std::getenv(name);
            // Presence is kept apart from the value because an unset variable and one set to ""
            // must be restored differently.
            m_saved.emplace_back(name, value != nullptr, value != nullptr ? value : "");
        }
    }
    void TearDown() override
    {
        for (const auto& [name, had, value] : m_saved)
            SetOrUnset(name, had ? value.c_str() : nullptr);
    }

private:
    std::vector<std::tuple<const char*, bool, std::string>> m_saved;
};

TEST_P(StartupNotification, GtkFindsOnlyThisLaunchsId)
{
    const StartupCase& c = GetParam();
    SetOrUnset("WAYLAND_DISPLAY", c.waylandDisplay);
    SetOrUnset("GDK_BACKEND", c.gdkBackend);
    SetOrUnset("DESKTOP_STARTUP_ID", c.startupId);
    SetOrUnset("XDG_ACTIVATION_TOKEN", c.activationToken);

    PrepareStartupNotification();

    // Read back after the call, since the function under test reports its result only through the
    // process environment.
    const char* id = std::getenv("DESKTOP_STARTUP_ID");
    // Where nothing is expected, streaming id prints any stray value the variable still holds.
    if (c.expectedStartupId == nullptr)
        EXPECT_EQ(id, nullptr) << id;
    else
        EXPECT_STREQ(id, c.expectedStartupId);
    // The token is spent: nothing started later may use it again.
    EXPECT_EQ(std::getenv("XDG_ACTIVATION_TOKEN"), nullptr);
}

// Across these cases the token becomes DESKTOP_STARTUP_ID only when WAYLAND_DISPLAY is set,
// GDK_BACKEND is not x11 and the token is non-empty; an inherited DESKTOP_STARTUP_ID never
// survives.
INSTANTIATE_TEST_SUITE_P(
    Environments, StartupNotification,
    testing::Values(
        // The host's own launch: its old time would keep the window unfocused.
        StartupCase{"X11InheritedIdDropped", nullptr, nullptr, "host-4242_TIME1000", nullptr, nullptr},
        StartupCase{"X11TokenIgnored", nullptr, nullptr, nullptr, "token-1", nullptr},
        StartupCase{"X11BackendForcedUnderWayland", "wayland-0", "x11", "host_TIME5", "token-1", nullptr},
        StartupCase{"WaylandTokenHandedOn", "wayland-0", nullptr, nullptr, "token-1", "token-1"},
        StartupCase{"WaylandTokenReplacesInheritedId", "wayland-0", "wayland", "host_TIME5", "token-1", "token-1"},
        StartupCase{"WaylandInheritedIdWithoutTokenDropped", "wayland-0", nullptr, "host_TIME5", nullptr, nullptr},
        StartupCase{"WaylandEmptyTokenIgnored", "wayland-0", nullptr, nullptr, "", nullptr},
        StartupCase{"NothingInherited", nullptr, nullptr, nullptr, nullptr, nullptr}),
    [](const testing::TestParamInfo<StartupCase>& info) { return std::string(info.param.name); });
} // namespace
