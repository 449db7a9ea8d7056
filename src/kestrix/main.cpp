// Kestrix: the program's start.
#include "dvvcl/DVDocManager.h"
#include "dvvcl/DVPlatform.h"
#include "kestrix/DocManEvents.h"
#include "kestrix/MainFrm.h"
#include "platform/core/Debug.h"
#include "platform/gui/Forms.h"
#include "platform/os/Dde.h"
#include "platform/os/Signals.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    vcl::SetCommandLineArgs(argc, argv);
    // The desktop's side of the single-instance channel: hand the command to
    // the running editor (or start one with /dde) and end.
    if (int rc = vcl::HandleDdeSendFlag(argc, argv); rc >= 0) return rc;
    if (!vcl::DisplayAvailable()) {
        std::fprintf(
            stderr,
            "kestrix: keine Anzeige gefunden (DISPLAY oder WAYLAND_DISPLAY ist nicht gesetzt).\n");
        return 1;
    }

    kestrix::RegisterApplicationUnits();
    dv::TDocManager& dm = dv::DocManager();
    dm.SetCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    dm.SetTitle("kestrix");
    dm.Initialize();
    dm.SetTopLevelFrames(false);
    kestrix::TMainForm* mainForm = nullptr;
    kestrix::CreateMainWindows(mainForm);
    // Unsaved text is journalled; a logout or Ctrl+C journals it at once and ends.
    dm.EnableRecovery();
    if (!vcl::InstallTerminationHandler([&dm](int) { dm.EndOnSignal(); }))
        vcl::OutputDebugString("Warnung: SIGTERM und SIGINT werden nicht abgefangen.");
    dm.Run();
    vcl::RemoveTerminationHandler();
    // Windows go while the toolkit still runs; then the manager and its templates.
    dm.CloseAllDocuments(true);
    vcl::Free(mainForm);
    const int exitCode = dm.ExitCode();
    dv::FreeDocManager();
    vcl::Application()->Finalize();
    return exitCode;
}
