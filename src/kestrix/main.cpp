// Kestrix: the program's start.
#include "dvvcl/DVDocManager.h"
#include "dvvcl/DVPlatform.h"
#include "kestrix/DocManEvents.h"
#include "kestrix/MainFrm.h"
#include "platform/gui/Forms.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    vcl::SetCommandLineArgs(argc, argv);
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
    // Windows go while the toolkit still runs; then the manager and its templates.
    dm.CloseAllDocuments(true);
    vcl::Free(mainForm);
    dv::FreeDocManager();
    // The toolkit's application object is a function-level static of the
    // window layer; destroyed by the exit handlers it outlives parts of the
    // toolkit and crashes. Everything the program keeps was written above,
    // so the process ends here without running them.
    std::fflush(nullptr);
    _exit(0);
}
