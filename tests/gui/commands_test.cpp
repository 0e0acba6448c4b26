// SPDX-License-Identifier: Apache-2.0
// The four commands whole, in this process: a request line in through the
// agent's dispatch, the window it opens answered in place of a user, the
// lines it writes compared with what the calling module must read.
#include "dialogs/pindialog.h"
#include "dialogs/pinpaddialog.h"
#include "dialogs/roledialog.h"

#include "tests/support/protocol.h"
#include "tests/support/reference_base64.h"
#include "tests/support/served.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

#include <wx/combobox.h>
#include <wx/msgdlg.h>

namespace
{
std::string Utf8(const wxString& text)
{
    return text.utf8_str().data();
}

std::string Request(const std::string& word, const std::vector<std::string>& tokens)
{
    std::string request = word;
    for (const std::string& token : tokens)
        request += " " + token;
    return request;
}

// GETPINROLE: which labels the list offers for the argument tokens.
struct OfferCase
{
    const char* name;
    std::vector<std::string> tokens;  // argument tokens as they stand on the line
    std::vector<std::string> entries; // UTF-8 of the list entries, in order
};

void PrintTo(const OfferCase& row, std::ostream* out)
{
    *out << row.name;
}

class RoleOffer : public testing::TestWithParam<OfferCase>
{
};

TEST_P(RoleOffer, ListsTheLabelsInOrderAndOkAnswersTheFirst)
{
    std::vector<std::string> entries;
    wxString selected = "(none)";
    std::string written;
    wxTEST_DIALOG(written = ServeInProcess(Request("GETPINROLE", GetParam().tokens)),
                  ExpectWindow<P11RoleDialog>([&](P11RoleDialog& dialog) {
                      for (unsigned int i = 0; i < dialog.m_pinTypeCombo->GetCount(); ++i)
                          entries.push_back(Utf8(dialog.m_pinTypeCombo->GetString(i)));
                      selected = dialog.m_pinTypeCombo->GetStringSelection();
                      return wxID_OK;
                  }));

    EXPECT_EQ(entries, GetParam().entries);
    const std::string first = GetParam().entries.empty() ? "" : GetParam().entries[0];
    EXPECT_EQ(Utf8(selected), first);
    // The bytes offered come back, without the prefix; no label, no bytes.
    EXPECT_EQ(written, kHandshake + "O " + EncodeBase64(first) + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, RoleOffer,
    testing::Values(
        OfferCase{"UserJunkAdmin", {EncodeBase64("S:User PIN"), "junk", EncodeBase64("S:Admin PIN")}, {"User PIN", "Admin PIN"}},
        OfferCase{"PrefixAloneSkipped", {EncodeBase64("S:"), EncodeBase64("S:x")}, {"x"}},
        OfferCase{"LowerCasePrefixSkipped", {EncodeBase64("s:ab"), EncodeBase64("S:ab")}, {"ab"}},
        OfferCase{"ByteBeforePrefixSkipped", {EncodeBase64("xS:ab"), EncodeBase64("S:cd")}, {"cd"}},
        OfferCase{"NoPrefixSkipped", {EncodeBase64("User PIN")}, {}},
        OfferCase{"ZeroRightAfterPrefixSkipped", {EncodeBase64(std::string("S:\0cd", 5))}, {}},
        OfferCase{"ZeroInsideEndsLabel", {EncodeBase64(std::string("S:ab\0cd", 7))}, {"ab"}},
        OfferCase{"DuplicatesKept", {EncodeBase64("S:PIN"), EncodeBase64("S:PIN"), EncodeBase64("S:SO PIN")}, {"PIN", "PIN", "SO PIN"}},
        OfferCase{"NotBase64Dropped", {"***", "=", EncodeBase64("S:PIN"), "%%%%"}, {"PIN"}},
        OfferCase{"RunsOfBlanks", {"", "", EncodeBase64("S:A"), "", "", "", EncodeBase64("S:B"), ""}, {"A", "B"}},
        OfferCase{"Utf8Label", {EncodeBase64("S:Clé €")}, {"Clé €"}},
        OfferCase{"NoArguments", {}, {}}),
    [](const testing::TestParamInfo<OfferCase>& info) { return info.param.name; });

// GETPINROLE: what the user does with the list and what the caller reads.
struct RoleAnswerCase
{
    const char* name;
    int pick;   // entry the user selects; -1: leaves the preselection
    int result; // how the window ends
    std::string reply;
};

void PrintTo(const RoleAnswerCase& row, std::ostream* out)
{
    *out << row.name;
}

class RoleAnswer : public testing::TestWithParam<RoleAnswerCase>
{
};

TEST_P(RoleAnswer, OneLineOnlyOnceTheWindowEnds)
{
    std::string written;
    wxTEST_DIALOG(written = ServeInProcess(Request("GETPINROLE", {EncodeBase64("S:User PIN"), EncodeBase64("S:Clé €")})),
                  ExpectWindow<P11RoleDialog>([&](P11RoleDialog& dialog) {
                      EXPECT_EQ(WrittenSoFar(), kHandshake);
                      if (GetParam().pick >= 0)
                          dialog.m_pinTypeCombo->SetSelection(GetParam().pick);
                      return GetParam().result;
                  }));
    EXPECT_EQ(written, kHandshake + GetParam().reply);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, RoleAnswer,
    testing::Values(RoleAnswerCase{"OkOnPreselected", -1, wxID_OK, "O " + EncodeBase64("User PIN") + "\n"},
                    // Back through the converter the label came in with: the
                    // very bytes the caller offered.
                    RoleAnswerCase{"OkOnNonAscii", 1, wxID_OK, "O " + EncodeBase64("Clé €") + "\n"},
                    RoleAnswerCase{"Cancel", 1, wxID_CANCEL, kRefused}),
    [](const testing::TestParamInfo<RoleAnswerCase>& info) { return info.param.name; });

// GETPINVALUE: the label the window asks for and the reply to what is typed.
struct PinCase
{
    const char* name;
    std::vector<std::string> tokens;
    const char* title;
    const char* typed;
    int result;
    std::string reply;
};

void PrintTo(const PinCase& row, std::ostream* out)
{
    *out << row.name;
}

class PinValue : public testing::TestWithParam<PinCase>
{
};

TEST_P(PinValue, TitleFromTheLabelReplyFromTheField)
{
    wxString title;
    std::string written;
    wxTEST_DIALOG(written = ServeInProcess(Request("GETPINVALUE", GetParam().tokens)),
                  ExpectWindow<P11PinDialog>([&](P11PinDialog& dialog) {
                      title = dialog.GetTitle();
                      dialog.m_pinText->SetValue(wxString::FromUTF8(GetParam().typed));
                      return GetParam().result;
                  }));
    EXPECT_EQ(Utf8(title), GetParam().title);
    EXPECT_EQ(written, kHandshake + GetParam().reply);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, PinValue,
    testing::Values(
        PinCase{"Confirmed", {EncodeBase64("S:Admin PIN")}, "Please enter your Admin PIN", "1234", wxID_OK,
                "O " + EncodeBase64("1234") + "\n"},
        PinCase{"NonAsciiAsUtf8", {}, "Please enter your User PIN", "é€12", wxID_OK, "O " + EncodeBase64("é€12") + "\n"},
        // Tokens after the label are not looked at.
        PinCase{"FirstTokenOnly", {"junk", EncodeBase64("S:SO PIN")}, "Please enter your User PIN", "1234", wxID_OK,
                "O " + EncodeBase64("1234") + "\n"},
        PinCase{"Cancelled", {EncodeBase64("S:User PIN")}, "Please enter your User PIN", "1234", wxID_CANCEL, kRefused}),
    [](const testing::TestParamInfo<PinCase>& info) { return info.param.name; });

// DISPLAYPINPAD: the caller has its answer before the prompt exists; the
// prompt names the label as its own characters, in a window sized for the
// template.
struct PromptCase
{
    const char* name;
    std::vector<std::string> tokens;
    std::string shown; // UTF-8 of the prompt the user reads
};

void PrintTo(const PromptCase& row, std::ostream* out)
{
    *out << row.name;
}

class PinPadPrompt : public testing::TestWithParam<PromptCase>
{
};

TEST_P(PinPadPrompt, AcknowledgedFirstThenPromptShowsTheLabel)
{
    const wxRect forShortLabel = P11PinPadDialog("PIN").GetRect();
    std::string written;
    wxTEST_DIALOG(written = ServeInProcess(Request("DISPLAYPINPAD", GetParam().tokens)),
                  ExpectWindow<P11PinPadDialog>([&](P11PinPadDialog& dialog) {
                      EXPECT_EQ(WrittenSoFar(), kHandshake + kAcknowledged);
                      EXPECT_EQ(Utf8(dialog.m_promptText->GetLabelText()), GetParam().shown);
                      EXPECT_EQ(dialog.GetRect(), forShortLabel);
                      return wxID_CANCEL;
                  }));
    // However the prompt ends, nothing more is written.
    EXPECT_EQ(written, kHandshake + kAcknowledged);
}

INSTANTIATE_TEST_SUITE_P(
    Labels, PinPadPrompt,
    testing::Values(PromptCase{"UserPin", {EncodeBase64("S:User PIN")}, "Enter the User PIN on the PIN Pad reader."},
                    PromptCase{"NoArgument", {}, "Enter the PIN on the PIN Pad reader."},
                    PromptCase{"Junk", {"***junk***"}, "Enter the PIN on the PIN Pad reader."},
                    PromptCase{"PrefixAlone", {EncodeBase64("S:")}, "Enter the PIN on the PIN Pad reader."},
                    PromptCase{"FormatCharacters", {EncodeBase64("S:100%s %d%%")}, "Enter the 100%s %d%% on the PIN Pad reader."},
                    PromptCase{"Ampersands", {EncodeBase64("S:R&D && PIN")}, "Enter the R&D && PIN on the PIN Pad reader."}),
    [](const testing::TestParamInfo<PromptCase>& info) { return info.param.name; });

// DISPLAYPINERROR: the message names the label; whatever closes the box, the
// caller reads an acknowledgement once it is closed.
struct ErrorCase
{
    const char* name;
    std::vector<std::string> tokens;
    const char* message;
    int result;
};

void PrintTo(const ErrorCase& row, std::ostream* out)
{
    *out << row.name;
}

class PinError : public testing::TestWithParam<ErrorCase>
{
};

TEST_P(PinError, MessageNamesTheLabelAndClosingAcknowledges)
{
    wxString message, caption;
    std::string written;
    wxTEST_DIALOG(written = ServeInProcess(Request("DISPLAYPINERROR", GetParam().tokens)),
                  ExpectWindow<wxMessageDialog>([&](wxMessageDialog& box) {
                      EXPECT_EQ(WrittenSoFar(), kHandshake);
                      message = box.GetMessage();
                      caption = box.GetTitle();
                      return GetParam().result;
                  }));
    EXPECT_EQ(Utf8(message), GetParam().message);
    EXPECT_EQ(Utf8(caption), "PIN Incorrect");
    EXPECT_EQ(written, kHandshake + kAcknowledged);
}

INSTANTIATE_TEST_SUITE_P(
    Labels, PinError,
    testing::Values(ErrorCase{"AdminPin", {EncodeBase64("S:Admin PIN")}, "The Admin PIN value is incorrect", wxID_OK},
                    ErrorCase{"NoArgument", {}, "The PIN value is incorrect", wxID_OK},
                    ErrorCase{"FormatCharacters", {EncodeBase64("S:%s%n")}, "The %s%n value is incorrect", wxID_OK},
                    ErrorCase{"ClosedByTheWindowSystem", {}, "The PIN value is incorrect", wxID_CANCEL}),
    [](const testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });
} // namespace
