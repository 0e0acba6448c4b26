// SPDX-License-Identifier: Apache-2.0
#include "wire/label.h"

#include "wire/base64.h"

#include <algorithm>

#include <wx/strconv.h>

bool LabelBytes(const std::vector<unsigned char>& decoded, std::string& label)
{
    // The terminating zero lies past the vector's end, so without an embedded zero the search
    // stops at end().
    const auto end = std::find(decoded.begin(), decoded.end(), 0);
    // At least three bytes must come before any zero: "S:x" passes, while "S:" and "S:\0x" fail.
    if (end - decoded.begin() <= 2 || decoded[0] != 'S' || decoded[1] != ':')
        return false;
    label.assign(decoded.begin() + 2, end);
    return true;
}

wxString PinLabelFromToken(const char* token, const wxString& defaultLabel)
{
    if (token == nullptr)
        return defaultLabel;
    std::string label;
    if (!LabelBytes(Base64Decode(token), label))
        return defaultLabel;
    return wxString(label.c_str(), wxConvLibc);
}
