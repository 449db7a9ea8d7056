#include "dvvcl/DVPlatform.h"

#include "platform/gui/Forms.h"

namespace dv::plat {

namespace {
TClassesRootFactory& RootFactory() {
    static TClassesRootFactory f;
    return f;
}
} // namespace

std::string AppTitle() { return vcl::Application()->Title(); }
void SetAppTitle(std::string_view title) { vcl::Application()->SetTitle(title); }
vcl::TObject* AppMainForm() { return vcl::Application()->MainForm(); }
void SetAppMainForm(vcl::TObject* form) {
    vcl::Application()->SetMainForm(dynamic_cast<vcl::TCustomForm*>(form));
}
std::string ExeName() { return vcl::Application()->ExeName(); }
bool AppActive() { return vcl::Application()->Active(); }
void AppTerminate() { vcl::Application()->Terminate(); }
void AppProcessMessages() { vcl::Application()->ProcessMessages(); }
void RunMessageLoop() { vcl::Application()->Run(); }

int ShowMessageBox(std::string_view text, std::string_view caption, uint32_t flags) {
    return vcl::Application()->MessageBox(text, caption, flags);
}

bool ExecuteFileDialog(TFileDialogRequest& request) {
    vcl::TOpenDialog open;
    vcl::TSaveDialog save;
    vcl::TOpenDialog& d = request.Save ? save : open;
    d.Title = request.Title;
    d.Filter = request.Filter;
    d.FileName = request.FileName;
    d.InitialDir = request.InitialDir;
    d.Options = request.Options;
    if (request.Save && request.CanClose)
        d.OnCanClose = [&](vcl::TObject*, bool& can) { can = request.CanClose(d.FileName); };
    bool ok = d.Execute();
    request.FileName = d.FileName;
    request.Files = d.Files()->ToVector();
    return ok;
}

void StartShellServer(std::string_view, std::string_view, TShellCommandHandler) {}
void StopShellServer() {}

std::unique_ptr<TClassesRoot> OpenClassesRoot() {
    if (RootFactory()) return RootFactory()();
    return nullptr;
}

bool InstallDesktopEntry(const std::vector<TDesktopFileType>&, std::string_view, std::string_view) {
    return true;
}

TClassesRootFactory SetClassesRootFactory(TClassesRootFactory f) {
    std::swap(RootFactory(), f);
    return f;
}

} // namespace dv::plat
