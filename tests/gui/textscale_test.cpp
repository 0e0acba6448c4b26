// SPDX-License-Identifier: Apache-2.0
// Large text: the controls a user types into or presses are never lower
// than GTK asks for them, whatever the text scale; the dialog grows instead.
#include "dialogs/pindialog.h"
#include "dialogs/roledialog.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <vector>
#include <wx/arrstr.h>
#include <wx/combobox.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace
{
struct Scale
{
    const char* name;
    double text;     // as GDK_DPI_SCALE sets it
    int window;      // as GDK_SCALE sets it
};

void PrintTo(const Scale& s, std::ostream* os)
{
    *os << s.name;
}

int ToolkitMinimumHeight(wxWindow* control)
{
    gint minimum = 0;
    gtk_widget_get_preferred_height(static_cast<GtkWidget*>(control->GetHandle()), &minimum, nullptr);
    return minimum;
}

// The font resolution and window scale of the whole toolkit, set for one
// test and put back after it.
class TextScale : public testing::TestWithParam<Scale>
{
protected:
    void SetUp() override
    {
        GtkSettings* settings = gtk_settings_get_default();
        g_object_get(settings, "gtk-xft-dpi", &m_dpi, nullptr);
        // 96 dpi in GTK's 1/1024 units is what GDK_DPI_SCALE multiplies.
        g_object_set(settings, "gtk-xft-dpi", static_cast<gint>(96 * 1024 * GetParam().text), nullptr);
#ifdef GDK_WINDOWING_X11
        if (GDK_IS_X11_DISPLAY(gdk_display_get_default()))
            gdk_x11_display_set_window_scale(gdk_display_get_default(), GetParam().window);
        else if (GetParam().window != 1)
            GTEST_SKIP() << "the window scale is set here through X11 only";
#endif
    }
    void TearDown() override
    {
        g_object_set(gtk_settings_get_default(), "gtk-xft-dpi", m_dpi, nullptr);
#ifdef GDK_WINDOWING_X11
        if (GDK_IS_X11_DISPLAY(gdk_display_get_default()))
            gdk_x11_display_set_window_scale(gdk_display_get_default(), 1);
#endif
    }

    // Each control is laid out at least as high as GTK asks for it, and
    // inside the dialog's client area.
    void ExpectToolkitHeights(wxDialog& dialog, const std::vector<wxWindow*>& controls)
    {
        for (wxWindow* control : controls)
        {
            EXPECT_GE(control->GetSize().y, ToolkitMinimumHeight(control)) << control->GetClassInfo()->GetClassName();
            EXPECT_LE(control->GetRect().GetBottom(), dialog.GetClientSize().y) << "clipped";
        }
    }

private:
    gint m_dpi = -1;
};

TEST_P(TextScale, PinDialogControlsKeepTheirHeight)
{
    P11PinDialog dialog("User PIN");
    ExpectToolkitHeights(dialog, {dialog.m_pinText, dialog.m_okButton, dialog.m_cancelButton});
}

TEST_P(TextScale, RoleDialogControlsKeepTheirHeight)
{
    wxArrayString labels;
    labels.Add("User PIN");
    labels.Add("Admin PIN");
    P11RoleDialog dialog(labels);
    ExpectToolkitHeights(dialog, {dialog.m_pinTypeCombo, dialog.m_okButton, dialog.m_cancelButton});
}

INSTANTIATE_TEST_SUITE_P(Scales, TextScale,
                         testing::Values(Scale{"Normal", 1.0, 1}, Scale{"Text125", 1.25, 1},
                                         Scale{"Text175", 1.75, 1}, Scale{"Window2", 1.0, 2}),
                         [](const testing::TestParamInfo<Scale>& info) { return std::string(info.param.name); });
} // namespace
