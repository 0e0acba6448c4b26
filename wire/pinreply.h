// SPDX-License-Identifier: Apache-2.0
#ifndef QUELSOR_WIRE_PINREPLY_H
#define QUELSOR_WIRE_PINREPLY_H

#include <cstddef>
#include <cstdlib>

#include <wx/string.h>

#include "wire/channel.h"

// Where the buffers that hold the PIN come from and go back to: its UTF-8
// copy and that copy's Base64 text. Both are wiped before release is called.
// The agent always uses malloc and free. This is a seam kept for tests: an
// allocator put in here sees each buffer's bytes at release and can fail an
// allocation, which no test of the whole command can observe.
struct SecretBuffers
{
    void* (*allocate)(std::size_t) = std::malloc;
    void (*release)(void*) = std::free;
};

// Answers a confirmed PIN with writeLine: "O <Base64 of its UTF-8 bytes>\n",
// formatted in the line buffer of size bytes. A PIN that cannot be had as
// UTF-8 or a buffer that cannot be allocated refuses with "E 1\n" instead,
// never with a value the user did not type. Afterwards no buffer of ours, the line buffer
// included, holds any byte of the PIN.
void WritePinReply(LineWriter writeLine, const wxString& pin, char* line, int size,
                   const SecretBuffers& buffers = SecretBuffers());

// Overwrites the characters of a string that held the PIN with zeros, in its
// own storage, and leaves it empty.
void WipeString(wxString& text);

#endif
