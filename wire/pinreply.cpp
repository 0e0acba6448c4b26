// SPDX-License-Identifier: Apache-2.0
#include "wire/pinreply.h"

#include "wire/lockedmemory.h"

#include <climits>
#include <cstring>
#include <openssl/evp.h>

namespace
{
constexpr char kValuePrefix[] = "O ";
constexpr std::size_t kPrefixLength = sizeof kValuePrefix - 1;
} // namespace

void WritePinReply(LineWriter writeLine, const char* utf8, std::size_t length)
{
    // A field holds at most 512 bytes; anything near OpenSSL's int limit is
    // no PIN.
    if (length > static_cast<std::size_t>(INT_MAX) / 2)
        return writeLine(kRefusedLine);
    const std::size_t encoded = 4 * ((length + 2) / 3);
    LockedRegion reply(kPrefixLength + encoded + 2);
    unsigned char* line = reply.Data();
    if (line == nullptr)
        return writeLine(kRefusedLine);

    std::memcpy(line, kValuePrefix, kPrefixLength);
    // OpenSSL's whole-block encoder writes into the buffer it is given and
    // allocates nothing: the same text as the Base64 filter with its
    // no-newline flag, which would keep the text in heap buffers of its own.
    const int written = EVP_EncodeBlock(line + kPrefixLength, reinterpret_cast<const unsigned char*>(utf8),
                                        static_cast<int>(length));
    const std::size_t end = kPrefixLength + static_cast<std::size_t>(written > 0 ? written : 0);
    line[end] = '\n';
    line[end + 1] = '\0';
    writeLine(reinterpret_cast<const char*>(line));
}
