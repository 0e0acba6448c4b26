// SPDX-License-Identifier: Apache-2.0
#include "toolkit/securebuffer.h"

#include "wire/lockedmemory.h"

#include <wx/textctrl.h>

#include <cstring>
#include <gtk/gtk.h>
#include <openssl/crypto.h>

namespace
{
// At most four bytes of UTF-8 per character.
constexpr std::size_t kMaxCharBytes = 4;

// The instance: GTK's buffer followed by our own book-keeping. The text is
// zero-terminated at bytes; every byte after it in the region is zero.
struct LockedEntryBuffer
{
    // GTK's own instance comes first, so a pointer to the whole struct also serves as a
    // GtkEntryBuffer pointer; NewLockedEntryBuffer returns &parent on that basis.
    GtkEntryBuffer parent;
    // Owned by the buffer: made in NewLockedEntryBuffer, deleted in Finalize. Its size is maxChars
    // * 4 + 1 bytes, the +1 for the terminator.
    LockedRegion* region;
    guint maxChars;
    // The text's length in characters, kept apart from bytes: with "a€" chars is 2 and bytes is 4.
    guint chars;
    gsize bytes;
};

struct LockedEntryBufferClass
{
    GtkEntryBufferClass parentClass;
};

GType LockedEntryBufferType();

LockedEntryBuffer* AsLocked(GtkEntryBuffer* buffer)
{
    return G_TYPE_CHECK_INSTANCE_CAST(buffer, LockedEntryBufferType(), LockedEntryBuffer);
}

char* TextOf(LockedEntryBuffer* self)
{
    return reinterpret_cast<char*>(self->region->Data());
}

// When the region has no memory, the buffer reads as empty text, and InsertText takes nothing
// either.
const gchar* GetText(GtkEntryBuffer* buffer, gsize* bytes)
{
    LockedEntryBuffer* self = AsLocked(buffer);
    if (bytes != nullptr)
        *bytes = self->bytes;
    return self->region->Data() != nullptr ? TextOf(self) : "";
}

guint GetLength(GtkEntryBuffer* buffer)
{
    return AsLocked(buffer)->chars;
}

// Returns how many characters it took, which may be fewer than count. GTK's signals hear of only
// those.
guint InsertText(GtkEntryBuffer* buffer, guint position, const gchar* chars, guint count)
{
    LockedEntryBuffer* self = AsLocked(buffer);
    if (self->region->Data() == nullptr)
        return 0;
    // GTK has already cut count to the entry's own limit; ours is the
    // region's, in characters and in bytes, whichever comes first.
    const std::size_t capacity = static_cast<std::size_t>(self->maxChars) * kMaxCharBytes;
    guint taken = 0;
    gsize takenBytes = 0;
    // Stops at the character limit or the byte capacity. With maxChars 4, capacity 16, and "é1"
    // into an empty buffer: size is 2, then 3, so taken is 2 and takenBytes is 3.
    for (const gchar* at = chars; taken < count && self->chars + taken < self->maxChars; ++taken)
    {
        const gchar* next = g_utf8_next_char(at);
        // The size is counted from the start of chars, so it grows with each character taken
        // rather than being the size of one character.
        const gsize size = static_cast<gsize>(next - chars);
        if (self->bytes + size > capacity)
            break;
        takenBytes = size;
        at = next;
    }
    if (taken == 0)
        return 0;

    position = MIN(position, self->chars);
    char* text = TextOf(self);
    const gsize at = static_cast<gsize>(g_utf8_offset_to_pointer(text, position) - text);
    // Use is always given the text's bytes plus its terminator, here the length after the insert.
    self->region->Use(self->bytes + takenBytes + 1);
    // Moves the tail, from the insert point to the old end, up to make room; the terminator is
    // written afresh below.
    std::memmove(text + at + takenBytes, text + at, self->bytes - at);
    std::memcpy(text + at, chars, takenBytes);
    self->bytes += takenBytes;
    self->chars += taken;
    text[self->bytes] = '\0';
    gtk_entry_buffer_emit_inserted_text(buffer, position, chars, taken);
    return taken;
}

guint DeleteText(GtkEntryBuffer* buffer, guint position, guint count)
{
    LockedEntryBuffer* self = AsLocked(buffer);
    position = MIN(position, self->chars);
    // A count past the end is cut to what is there, so an oversized delete clears the tail.
    count = MIN(count, self->chars - position);
    if (count == 0)
        return 0;
    char* text = TextOf(self);
    const gsize start = static_cast<gsize>(g_utf8_offset_to_pointer(text, position) - text);
    const gsize end = static_cast<gsize>(g_utf8_offset_to_pointer(text, position + count) - text);
    // With "a€b", deleting position 1, count 1: start 1, end 4, and "b" with its terminator moves
    // to byte 1.
    std::memmove(text + start, text + end, self->bytes + 1 - end);
    // The tail the text moved away from still holds characters of the PIN.
    const gsize removed = end - start;
    // Wipes from just past the new terminator through the old one. In the example that is bytes 3
    // to 5, which keeps every byte after the text zero.
    OPENSSL_cleanse(text + self->bytes + 1 - removed, removed);
    self->bytes -= removed;
    self->chars -= count;
    self->region->Use(self->bytes + 1);
    gtk_entry_buffer_emit_deleted_text(buffer, position, count);
    return count;
}

void Finalize(GObject* object);

void ClassInit(gpointer klass, gpointer)
{
    GtkEntryBufferClass* bufferClass = GTK_ENTRY_BUFFER_CLASS(klass);
    bufferClass->get_text = GetText;
    bufferClass->get_length = GetLength;
    bufferClass->insert_text = InsertText;
    bufferClass->delete_text = DeleteText;
    G_OBJECT_CLASS(klass)->finalize = Finalize;
}

gpointer g_parentClass = nullptr;

void Finalize(GObject* object)
{
    LockedEntryBuffer* self = AsLocked(GTK_ENTRY_BUFFER(object));
    delete self->region; // wipes and unmaps
    self->region = nullptr;
    // Runs GTK's own finalize after the region is gone. g_parentClass is set in class_init before
    // ClassInit runs.
    G_OBJECT_CLASS(g_parentClass)->finalize(object);
}

GType LockedEntryBufferType()
{
    // The type is registered on first call only; later calls return the same GType.
    static GType type = 0;
    if (type == 0)
    {
        GTypeInfo info{};
        info.class_size = sizeof(LockedEntryBufferClass);
        info.class_init = [](gpointer klass, gpointer data) {
            g_parentClass = g_type_class_peek_parent(klass);
            ClassInit(klass, data);
        };
        info.instance_size = sizeof(LockedEntryBuffer);
        type = g_type_register_static(GTK_TYPE_ENTRY_BUFFER, "QuelsorLockedEntryBuffer", &info, GTypeFlags(0));
    }
    return type;
}
} // namespace

GtkEntryBuffer* NewLockedEntryBuffer(unsigned maxChars)
{
    auto* self = static_cast<LockedEntryBuffer*>(g_object_new(LockedEntryBufferType(), nullptr));
    self->maxChars = maxChars;
    self->region = new LockedRegion(static_cast<std::size_t>(maxChars) * kMaxCharBytes + 1);
    // An empty text still uses one byte, its terminator.
    self->region->Use(1);
    return &self->parent;
}

void KeepTextInLockedMemory(wxTextCtrl* field, unsigned maxChars)
{
    GtkEntryBuffer* buffer = NewLockedEntryBuffer(maxChars);
    // The entry takes its own reference; ours goes with this call.
    gtk_entry_set_buffer(GTK_ENTRY(field->GetHandle()), buffer);
    // From here the entry's reference alone keeps the buffer, and the region, alive.
    g_object_unref(buffer);
}

const char* FieldTextInPlace(wxTextCtrl* field, std::size_t& bytes)
{
    GtkEntryBuffer* buffer = gtk_entry_get_buffer(GTK_ENTRY(field->GetHandle()));
    bytes = gtk_entry_buffer_get_bytes(buffer);
    return gtk_entry_buffer_get_text(buffer);
}
