// Test helper. "kx_dde_send_probe -dde-send ..." is the desktop's sending
// side; "kx_dde_send_probe /dde" is the instance the sender starts when none
// answers: it serves one command, appends it to $KX_PROBE_OUT and exits.
// (The server object outlives the application object here, as in the editor.)
#include "platform/os/Dde.h"
#include "platform/os/OsPaths.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (int rc = vcl::HandleDdeSendFlag(argc, argv); rc >= 0) return rc;
    if (argc == 2 && std::strcmp(argv[1], "/dde") == 0) {
        // KX_PROBE_EARLY: start the server before the application object, as
        // a program may that enables the channel early in its start-up.
        vcl::TDdeServer server(vcl::DdeApplicationName(), "system");
        const bool early = std::getenv("KX_PROBE_EARLY") != nullptr;
        if (early && !server.Start()) {
            std::fprintf(stderr, "%s\n", server.ErrorText().c_str());
            return 3;
        }
        QCoreApplication app(argc, argv);
        server.OnExecute = [&](const std::string& cmd) {
            if (FILE* f = std::fopen(std::getenv("KX_PROBE_OUT"), "a")) {
                std::fprintf(f, "%s\n", cmd.c_str());
                std::fclose(f);
            }
            app.quit();
            return true;
        };
        if (!early && !server.Start()) {
            std::fprintf(stderr, "%s\n", server.ErrorText().c_str());
            return 3;
        }
        QTimer::singleShot(20000, &app, [&] { app.exit(4); });
        return app.exec();
    }
    return 5;
}
