// SPDX-License-Identifier: Apache-2.0
#ifndef QUELSOR_TOOLKIT_SECUREBUFFER_H
#define QUELSOR_TOOLKIT_SECUREBUFFER_H

#include <cstddef>

class wxTextCtrl;
typedef struct _GtkEntryBuffer GtkEntryBuffer;

// GTK keeps an entry's text in a GtkEntryBuffer, by default in ordinary heap
// memory that the kernel may write to swap. wx has no API for the buffer, so
// the field gets ours through its GtkEntry: the text of at most maxChars
// characters in a LockedRegion of its own (locked, out of core dumps), the
// bytes of deleted characters wiped at once, the whole region wiped and
// unmapped when GTK releases the buffer with the field.
//
// Called before the field's length limit is set: wx sets the limit on the
// buffer the entry has at that moment.
void KeepTextInLockedMemory(wxTextCtrl* field, unsigned maxChars);

// A new such buffer (one reference, the caller's). Tests use it directly.
GtkEntryBuffer* NewLockedEntryBuffer(unsigned maxChars);

// The field's text as GTK holds it, in UTF-8, without a copy: with the
// buffer above, a pointer into its locked region. Valid until the text
// changes.
const char* FieldTextInPlace(wxTextCtrl* field, std::size_t& bytes);

#endif
