// SPDX-License-Identifier: Apache-2.0
// Lower bounds for the agent's handshake: a program that writes one line as
// early as a toolkit program can.
//   built with FLOOR_WX: links what the agent links (wxWidgets core and base,
//     libcrypto), starts the toolkit (wxEntryStart, which opens the GTK
//     display) and writes its line: no locale, no image handlers.
//   built without it: GTK 3 alone (gtk_init), no wxWidgets.
#include <unistd.h>

#ifdef FLOOR_WX
#include <openssl/evp.h>
#include <wx/app.h>
#include <wx/init.h>

// The GUI application class makes wxEntryStart start GTK, as the agent does.
class FloorApp : public wxApp
{
};
wxIMPLEMENT_APP_NO_MAIN(FloorApp);

int main(int argc, char** argv)
{
    if (!wxEntryStart(argc, argv))
        return 1;
    if (argc > 99) // keeps libcrypto a real dependency, as it is the agent's
        EVP_EncodeBlock(nullptr, nullptr, 0);
    return write(1, "READY\n", 6) == 6 ? 0 : 1;
}
#else
extern "C" void gtk_init(int* argc, char*** argv);

int main(int argc, char** argv)
{
    gtk_init(&argc, &argv);
    return write(1, "READY\n", 6) == 6 ? 0 : 1;
}
#endif
