// SPDX-License-Identifier: Apache-2.0
#include "wire/pinreply.h"

#include "wire/base64.h"

#include <cstring>
#include <openssl/crypto.h>
#include <wx/strconv.h>

namespace
{
// The UTF-8 bytes of pin, zero-terminated in capacity bytes, converted
// straight into a buffer from allocate so that no other UTF-8 copy of the PIN
// is ever made. Null when the text has no UTF-8 form or the buffer cannot be
// had.
char* Utf8Copy(const wxString& pin, const SecretBuffers& buffers, std::size_t& capacity)
{
    const wchar_t* wide = pin.wc_str();
    const std::size_t needed = wxConvUTF8.FromWChar(nullptr, 0, wide);
    if (needed == wxCONV_FAILED || needed == 0)
        return nullptr;
    char* utf8 = static_cast<char*>(buffers.allocate(needed));
    if (utf8 == nullptr)
        return nullptr;
    if (wxConvUTF8.FromWChar(utf8, needed, wide) != needed)
    {
        OPENSSL_cleanse(utf8, needed);
        buffers.release(utf8);
        return nullptr;
    }
    capacity = needed;
    return utf8;
}
} // namespace

void WritePinReply(LineWriter writeLine, const wxString& pin, char* line, int size, const SecretBuffers& buffers)
{
    std::size_t capacity = 0;
    char* utf8 = Utf8Copy(pin, buffers, capacity);
    if (utf8 == nullptr)
    {
        writeLine(kRefusedLine);
        return;
    }

    const std::size_t length = std::strlen(utf8);
    // At most 128 characters of at most 4 bytes: the length fits an int and
    // the reply fits the line buffer.
    char* base64 = Base64Encode(reinterpret_cast<const unsigned char*>(utf8), static_cast<int>(length),
                                buffers.allocate);
    WriteValueReply(writeLine, line, size, base64);
    OPENSSL_cleanse(line, static_cast<std::size_t>(size));

    if (base64 != nullptr)
    {
        OPENSSL_cleanse(base64, std::strlen(base64));
        buffers.release(base64);
    }
    OPENSSL_cleanse(utf8, capacity);
    buffers.release(utf8);
}

void WipeString(wxString& text)
{
    // wc_str() is the string's own storage in this build (wide characters,
    // the standard library's string underneath), not a converted copy.
    if (!text.empty())
        OPENSSL_cleanse(const_cast<wchar_t*>(text.wc_str()), text.length() * sizeof(wchar_t));
    text.clear();
}
