// SPDX-License-Identifier: Apache-2.0
// Base64Decode on any token and the label rule on what it yields: the decode
// buffer is always zero-terminated, never longer than the text, empty unless
// the text is the encoder's own form, and the label is the bytes after "S:"
// up to the first zero, or the default.
#include "wire/base64.h"
#include "wire/label.h"

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Labels are converted from the locale's multibyte encoding; UTF-8 is
    // the one with invalid sequences worth reaching.
    std::setlocale(LC_ALL, "C.UTF-8");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A token never holds a zero byte or a blank; the fuzzer may give both,
    // and the functions must survive them as text ends or plain bytes.
    const std::string token(reinterpret_cast<const char*>(data), size);
    const char* text = token.c_str();
    const size_t textLength = std::strlen(text);

    const std::vector<unsigned char> decoded = Base64Decode(text);
    Check(decoded.size() <= textLength);
    Check(decoded.capacity() > decoded.size());
    Check(decoded.data()[decoded.size()] == 0);
    // Only text the encoder can emit decodes to anything, and then to the
    // bytes the encoder makes that very text of: nothing is left for the
    // OpenSSL release to decide.
    if (!decoded.empty())
    {
        char* again = Base64Encode(decoded.data(), static_cast<int>(decoded.size()));
        Check(again != nullptr && std::strcmp(again, text) == 0);
        std::free(again);
    }

    std::string label = "untouched";
    const size_t zeroAt = std::find(decoded.begin(), decoded.end(), 0) - decoded.begin();
    const bool isLabel = zeroAt > 2 && decoded[0] == 'S' && decoded[1] == ':';
    Check(LabelBytes(decoded, label) == isLabel);
    if (isLabel)
        Check(label == std::string(decoded.begin() + 2, decoded.begin() + static_cast<long>(zeroAt)));
    else
        Check(label == "untouched");

    const wxString shown = PinLabelFromToken(text, "User PIN");
    if (!isLabel)
        Check(shown == "User PIN");
    return 0;
}
