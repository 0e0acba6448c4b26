// SPDX-License-Identifier: Apache-2.0
#ifndef QUELSOR_TESTS_REFERENCE_BASE64_H
#define QUELSOR_TESTS_REFERENCE_BASE64_H

#include <string>

#include <openssl/evp.h>

// Base64 as the calling module makes and reads it, through OpenSSL's block
// codec rather than the agent's own filter code, so that tests compare the
// agent against an independent reference.
inline std::string EncodeBase64(const std::string& bytes)
{
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

inline std::string DecodeBase64(const std::string& text)
{
    std::string out(text.size(), '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    if (n < 0)
        return {};
    size_t size = static_cast<size_t>(n);
    // EVP_DecodeBlock counts the padding as zero bytes.
    for (size_t i = text.size(); i > 0 && text[i - 1] == '=' && size > 0; --i)
        --size;
    out.resize(size);
    return out;
}

#endif
