// SPDX-License-Identifier: Apache-2.0
#include "wire/base64.h"

#include <cstring>
#include <openssl/bio.h>
#include <openssl/evp.h>

char* Base64Encode(const unsigned char* data, int length, void* (*allocate)(std::size_t))
{
    BIO* filter = BIO_new(BIO_f_base64());
    BIO* sink = BIO_new(BIO_s_mem());
    if (filter == nullptr || sink == nullptr)
    {
        BIO_free(filter);
        BIO_free(sink);
        return nullptr;
    }
    BIO* chain = BIO_push(filter, sink);
    BIO_set_flags(chain, BIO_FLAGS_BASE64_NO_NL);
    if (length > 0)
        BIO_write(chain, data, length);
    static_cast<void>(BIO_flush(chain));

    char* encoded = nullptr;
    const long encodedLength = BIO_get_mem_data(sink, &encoded);
    char* text = nullptr;
    if (encodedLength >= 0)
    {
        const std::size_t size = static_cast<std::size_t>(encodedLength);
        text = static_cast<char*>(allocate(size + 1));
        if (text != nullptr)
        {
            if (size > 0)
                std::memcpy(text, encoded, size);
            text[size] = '\0';
        }
    }
    BIO_free_all(chain);
    return text;
}

namespace
{
// The six-bit value of a character of the standard alphabet, or -1.
int SextetOf(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Whether text is exactly what the encoder above emits for some bytes: the
// standard alphabet in groups of four, '=' only as the last one or two
// characters, and the bits the padding leaves over in the last character
// zero. No blank, no line break. OpenSSL's filter makes different bytes of
// other text from one release to the next (3.0 and 3.5 differ on blanks,
// missing padding and padding inside), so such text is refused before it
// reaches the filter and decodes to nothing on every release. The channel
// has already dropped the line's newline, and blanks split tokens, so a
// token from the calling module never holds either.
bool IsCanonicalBase64(const char* text, std::size_t length)
{
    if (length % 4 != 0)
        return false;
    std::size_t padding = 0;
    while (padding < 2 && padding < length && text[length - 1 - padding] == '=')
        ++padding;
    int last = 0;
    for (std::size_t i = 0; i < length - padding; ++i)
    {
        last = SextetOf(text[i]);
        if (last < 0)
            return false;
    }
    // One '=' leaves the low 2 bits of the last character unused, two leave 4.
    const int unusedBits = padding == 1 ? 0x3 : padding == 2 ? 0xf : 0;
    return (last & unusedBits) == 0;
}

// Trims the decode buffer (n + 1 zero bytes) to what a read returned; a
// negative count (OpenSSL's error) is taken as nothing read.
void KeepDecodedBytes(std::vector<unsigned char>& buffer, int count)
{
    // resize never reallocates when shrinking, so the zero bytes after the
    // kept data stay in the storage.
    buffer.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
}
} // namespace

std::vector<unsigned char> Base64Decode(const char* text)
{
    const std::size_t length = std::strlen(text);
    std::vector<unsigned char> decoded(length + 1, 0);
    if (!IsCanonicalBase64(text, length))
    {
        KeepDecodedBytes(decoded, 0);
        return decoded;
    }

    BIO* source = BIO_new_mem_buf(text, -1);
    BIO* filter = BIO_new(BIO_f_base64());
    if (source == nullptr || filter == nullptr)
    {
        BIO_free(source);
        BIO_free(filter);
        KeepDecodedBytes(decoded, 0);
        return decoded;
    }
    BIO* chain = BIO_push(filter, source);
    BIO_set_flags(chain, BIO_FLAGS_BASE64_NO_NL);
    const int count = length > 0 ? BIO_read(chain, decoded.data(), static_cast<int>(length)) : 0;
    BIO_free_all(chain);

    KeepDecodedBytes(decoded, count);
    return decoded;
}
