// SPDX-License-Identifier: Apache-2.0
#ifndef QUELSOR_WIRE_LABEL_H
#define QUELSOR_WIRE_LABEL_H

#include <string>
#include <vector>

#include <wx/string.h>

// A label argument decodes to "S:" and at least one more byte; the label is
// what follows the prefix, up to the first zero byte. Returns false, leaving
// label untouched, for anything else.
bool LabelBytes(const std::vector<unsigned char>& decoded, std::string& label);

// The PIN label a command shows for its argument token (null when the line
// had none): the label converted from the locale's multibyte encoding (empty
// when its bytes are not valid there), or defaultLabel.
wxString PinLabelFromToken(const char* token, const wxString& defaultLabel);

#endif
