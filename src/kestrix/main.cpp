// Kestrix: the program's start.
#include "dvvcl/DVDocManager.h"
#include "dvvcl/DVPlatform.h"
#include "kestrix/DocManEvents.h"
#include "kestrix/MainFrm.h"
#include "platform/gui/Forms.h"
#include "platform/os/DdeChannel.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    vcl::SetCommandLineArgs(argc, argv);
    // The desktop's side of the single-instance channel: hand the command to
    // the running editor (or start one) and end.
    if (argc > 1 && std::string_view(argv[1]) == "-dde-send")
        return vcl::DdeSendMain(argc, argv);
    if (!vcl::DisplayAvailable()) {
        std::fprintf(stderr, "kestrix: keine Anzeige gefunden (DISPLAY oder WAYLAND_DISPLAY ist nicht gesetzt).\n");
        return 1;
    }

    kestrix::RegisterApplicationUnits();
    dv::TDocManager& dm = dv::DocManager();
    dm.SetCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    dm.SetTitle("kestrix");
    dm.Initialize();
    dm.SetTopLevelFrames(false);
    kestrix::TMainForm* mainForm = nullptr;
    vcl::Application()->CreateForm(mainForm);
    dm.Run();
    dv::FreeDocManager();
    return 0;
}
