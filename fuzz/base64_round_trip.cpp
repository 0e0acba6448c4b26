// SPDX-License-Identifier: Apache-2.0
// Any bytes encode to one line of standard Base64 that decodes back to them.
#include "wire/base64.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <openssl/evp.h>
#include <string>
#include <vector>

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    char* text = Base64Encode(data, static_cast<int>(size));
    Check(text != nullptr);
    const size_t length = std::strlen(text);
    Check(length == 4 * ((size + 2) / 3));
    Check(std::strpbrk(text, "\r\n") == nullptr);

    // The same text as OpenSSL's block encoder gives.
    std::vector<unsigned char> reference(length + 1);
    Check(EVP_EncodeBlock(reference.data(), data, static_cast<int>(size)) == static_cast<int>(length));
    Check(std::memcmp(reference.data(), text, length) == 0);

    const std::vector<unsigned char> decoded = Base64Decode(text);
    Check(decoded.size() == size);
    Check(size == 0 || std::memcmp(decoded.data(), data, size) == 0);
    std::free(text);
    return 0;
}
