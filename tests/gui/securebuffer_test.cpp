// SPDX-License-Identifier: Apache-2.0
#include "toolkit/securebuffer.h"

#include "dialogs/pindialog.h"
#include "tests/support/mappings.h"
#include "wire/lockedmemory.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "wire/heapsanitized.h"
#ifdef QUELSOR_HEAP_IS_SANITIZED
#include <sanitizer/asan_interface.h>
#endif

namespace
{
// What GTK told the entry about each change, as "+position:count" and
// "-position:count".
struct Notifications
{
    std::vector<std::string> seen;

    static void Inserted(GtkEntryBuffer*, guint position, gchar*, guint count, gpointer self)
    {
        static_cast<Notifications*>(self)->seen.push_back("+" + std::to_string(position) + ":" + std::to_string(count));
    }
    static void Deleted(GtkEntryBuffer*, guint position, guint count, gpointer self)
    {
        static_cast<Notifications*>(self)->seen.push_back("-" + std::to_string(position) + ":" + std::to_string(count));
    }
};

// One edit as GTK's entry makes it on the buffer.
struct Edit
{
    enum Kind
    {
        Insert,
        Delete
    } kind;
    guint position;
    std::string text; // Insert: UTF-8 characters
    guint count;      // Delete: characters
};

struct BufferCase
{
    const char* name;
    unsigned maxChars;
    std::vector<Edit> edits;
    std::string text;
    std::vector<std::string> notifications;
};

void PrintTo(const BufferCase& c, std::ostream* os)
{
    *os << c.name;
}

// The buffer's text as the entry reads it: bytes, characters, terminator.
void ExpectText(GtkEntryBuffer* buffer, const std::string& text)
{
    gsize bytes = 0;
    const gchar* held = GTK_ENTRY_BUFFER_GET_CLASS(buffer)->get_text(buffer, &bytes);
    EXPECT_EQ(std::string(held, bytes), text);
    EXPECT_EQ(held[bytes], '\0');
    EXPECT_EQ(gtk_entry_buffer_get_length(buffer), static_cast<guint>(g_utf8_strlen(text.c_str(), -1)));
    EXPECT_EQ(gtk_entry_buffer_get_bytes(buffer), text.size());
}

class LockedBufferEdits : public testing::TestWithParam<BufferCase>
{
};

TEST_P(LockedBufferEdits, HoldTheTextAndTellTheEntry)
{
    GtkEntryBuffer* buffer = NewLockedEntryBuffer(GetParam().maxChars);
    Notifications notifications;
    g_signal_connect(buffer, "inserted-text", G_CALLBACK(Notifications::Inserted), &notifications);
    g_signal_connect(buffer, "deleted-text", G_CALLBACK(Notifications::Deleted), &notifications);
    for (const Edit& edit : GetParam().edits)
    {
        if (edit.kind == Edit::Insert)
            gtk_entry_buffer_insert_text(buffer, edit.position, edit.text.c_str(), -1);
        else
            gtk_entry_buffer_delete_text(buffer, edit.position, static_cast<gint>(edit.count));
    }
    ExpectText(buffer, GetParam().text);
    EXPECT_EQ(notifications.seen, GetParam().notifications);
    g_object_unref(buffer);
}

const std::string kClef = "\xF0\x9D\x84\x9E"; // four bytes
const std::string kEuro = "\xE2\x82\xAC";     // three bytes

INSTANTIATE_TEST_SUITE_P(
    Edits, LockedBufferEdits,
    testing::Values(
        BufferCase{"TypedAtTheEnd", 128, {{Edit::Insert, 0, "1", 0}, {Edit::Insert, 1, "2", 0}, {Edit::Insert, 2, "3", 0}},
                   "123", {"+0:1", "+1:1", "+2:1"}},
        BufferCase{"InsertedInTheMiddle", 128, {{Edit::Insert, 0, "1256", 0}, {Edit::Insert, 2, "34", 0}}, "123456",
                   {"+0:4", "+2:2"}},
        BufferCase{"DeletedInTheMiddle", 128, {{Edit::Insert, 0, "123456", 0}, {Edit::Delete, 2, "", 2}}, "1256",
                   {"+0:6", "-2:2"}},
        BufferCase{"PastTheEndIsCut", 128, {{Edit::Insert, 0, "1234", 0}, {Edit::Delete, 3, "", 9}}, "123",
                   {"+0:4", "-3:1"}},
        BufferCase{"NothingToDelete", 128, {{Edit::Delete, 0, "", 3}}, "", {}},
        // Positions and counts are characters, never bytes.
        BufferCase{"MultibyteInsertedBetween", 128,
                   {{Edit::Insert, 0, "\xC3\xA9" + kClef, 0}, {Edit::Insert, 1, kEuro, 0}},
                   "\xC3\xA9" + kEuro + kClef, {"+0:2", "+1:1"}},
        BufferCase{"MultibyteDeleted", 128,
                   {{Edit::Insert, 0, "a" + kEuro + kClef + "b", 0}, {Edit::Delete, 1, "", 2}}, "ab",
                   {"+0:4", "-1:2"}},
        // The buffer's own limit holds even where no entry sets one.
        BufferCase{"LimitCutsAPaste", 4, {{Edit::Insert, 0, "123456", 0}}, "1234", {"+0:4"}},
        BufferCase{"LimitRefusesWhenFull", 4, {{Edit::Insert, 0, "1234", 0}, {Edit::Insert, 2, "x", 0}}, "1234",
                   {"+0:4"}},
        BufferCase{"LimitInCharactersOfFourBytes", 3, {{Edit::Insert, 0, kClef + kClef + kClef + kClef, 0}},
                   kClef + kClef + kClef, {"+0:3"}}),
    [](const testing::TestParamInfo<BufferCase>& info) { return info.param.name; });

// The bytes after the text's terminator, up to end bytes of the text: the
// sanitizer build holds them out of bounds, so they are let in to be read.
std::string BytesAfterText(const gchar* text, gsize bytes, gsize end)
{
#ifdef QUELSOR_HEAP_IS_SANITIZED
    ASAN_UNPOISON_MEMORY_REGION(const_cast<gchar*>(text), end + 1);
#endif
    return std::string(text + bytes + 1, end - bytes);
}

TEST(LockedBuffer, DeletedCharactersAreWipedAtOnce)
{
    GtkEntryBuffer* buffer = NewLockedEntryBuffer(128);
    const std::string pin = "Secret-" + kEuro + "-PIN-1234";
    gtk_entry_buffer_insert_text(buffer, 0, pin.c_str(), -1);
    const gchar* text = gtk_entry_buffer_get_text(buffer);
    // Out of the middle, then everything: no byte that was there is left past
    // the terminator.
    gtk_entry_buffer_delete_text(buffer, 3, 9);
    const gsize kept = gtk_entry_buffer_get_bytes(buffer);
    EXPECT_EQ(BytesAfterText(text, kept, pin.size()), std::string(pin.size() - kept, '\0'));
    gtk_entry_buffer_delete_text(buffer, 0, -1);
    EXPECT_EQ(BytesAfterText(text, 0, pin.size()), std::string(pin.size(), '\0'));
    EXPECT_EQ(text[0], '\0');
    g_object_unref(buffer);
}

// Whether the page at address is mapped at all (msync fails with ENOMEM on
// an unmapped range).
bool Mapped(const void* address)
{
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    void* start = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(address) & ~(page - 1));
    return msync(start, page, MS_ASYNC) == 0 || errno != ENOMEM;
}

// The PIN dialog's field keeps what is typed in memory of its own, locked
// where the process may lock, and GTK's limit of 128 characters holds on it.
TEST(LockedBuffer, PinFieldTextLivesInItAndGoesWithTheDialog)
{
    const void* held = nullptr;
    {
        P11PinDialog dialog("User PIN");
        dialog.m_pinText->WriteText(wxString::FromUTF8(("12" + kEuro + "4").c_str()));
        std::size_t bytes = 0;
        held = FieldTextInPlace(dialog.m_pinText, bytes);
        EXPECT_EQ(std::string(static_cast<const char*>(held), bytes), "12" + kEuro + "4");
        EXPECT_EQ(dialog.m_pinText->GetLastPosition(), 4);

        const Mapping mapping = MappingAt(ReadMappings(), reinterpret_cast<std::uintptr_t>(held));
        EXPECT_EQ(mapping.name, "") << "the field's text is not in memory of its own";
        EXPECT_TRUE(mapping.Has("dd"));
        LockedRegion probe(1);
        EXPECT_EQ(mapping.Has("lo"), probe.Locked());

        dialog.m_pinText->SetValue(wxString('7', 128));
        dialog.m_pinText->AppendText("8");
        EXPECT_EQ(dialog.m_pinText->GetLastPosition(), 128);
        EXPECT_EQ(gtk_entry_get_max_length(GTK_ENTRY(dialog.m_pinText->GetHandle())), 128);
    }
    // Destroying the dialog released the buffer: its memory is gone.
    EXPECT_FALSE(Mapped(held));
}
} // namespace
