/*
 * Passes platform requests on to the application object, the dialogs, the command channel and the
 * registry store. Two function-local statics hold the shared state: the running command server,
 * kept from StartShellServer until StopShellServer, and an optional factory that OpenClassesRoot
 * asks before it falls back to the registry store. Where a platform call yields a result code, the
 * code goes into errno and the function returns whether it was 0.
 */
#include "dvvcl/DVPlatform.h"

#include "platform/core/Debug.h"
#include "platform/gui/Forms.h"
#include "platform/os/Dde.h"
#include "platform/os/OsPaths.h"
#include "platform/os/Registry.h"
#include "platform/os/ShellRegistration.h"

#include <cerrno>

namespace dv::plat {

namespace {
// Built on first use, so a factory can be set while other statics are still being initialised. It
// stays empty until SetClassesRootFactory fills it.
TClassesRootFactory& RootFactory() {
    static TClassesRootFactory f;
    return f;
}

std::unique_ptr<vcl::TDdeServer>& Server() {
    static std::unique_ptr<vcl::TDdeServer> s;
    return s;
}

// The classes root of the settings store.
class TStoreClassesRoot final : public TClassesRoot {
public:
    bool KeyExists(std::string_view key) override { return FReg.KeyExists(Abs(key)); }
    // A key that cannot be opened and an empty default value both come back as an empty string;
    // KeyExists tells a missing key apart.
    std::string ReadDefault(std::string_view key) override {
        if (!FReg.OpenKeyReadOnly(Abs(key))) return {};
        std::string v = FReg.ReadString("");
        FReg.CloseKey();
        return v;
    }
    bool SetDefault(std::string_view key, std::string_view value) override {
        // The set-value-of-key call writes the store at once.
        int rc = vcl::RegSetValue(vcl::HKEY_CLASSES_ROOT, key, value);
        errno = rc;
        return rc == 0;
    }
    bool SetString(std::string_view key, std::string_view name, std::string_view value) override {
        if (!FReg.OpenKey(Abs(key), true)) return false;
        FReg.WriteString(name, value);
        FReg.CloseKey();
        errno = FReg.LastError();
        return FReg.LastError() == 0;
    }
    bool DeleteKey(std::string_view key) override { return FReg.DeleteKey(Abs(key)); }
    bool Flush() override {
        int rc = vcl::FlushRegistry(vcl::HKEY_CLASSES_ROOT);
        errno = rc;
        return rc == 0;
    }

private:
    // The leading backslash makes the path count from the root key, not from whatever key is open
    // at the moment.
    static std::string Abs(std::string_view key) { return "\\" + std::string(key); }
    vcl::TRegistry FReg{vcl::HKEY_CLASSES_ROOT};
};
} // namespace

std::string AppTitle() {
    return vcl::Application()->Title();
}
void SetAppTitle(std::string_view title) {
    vcl::Application()->SetTitle(title);
}
vcl::TObject* AppMainForm() {
    return vcl::Application()->MainForm();
}
void SetAppMainForm(vcl::TObject* form) {
    // The cast yields null for an object that is not a form, so SetMainForm then receives null.
    vcl::Application()->SetMainForm(dynamic_cast<vcl::TCustomForm*>(form));
}
std::string ExeName() {
    return vcl::Application()->ExeName();
}
bool AppActive() {
    return vcl::Application()->Active();
}
void AppTerminate() {
    vcl::Application()->Terminate();
}
void AppProcessMessages() {
    vcl::Application()->ProcessMessages();
}
void RunMessageLoop() {
    vcl::Application()->Run();
}

int ShowMessageBox(std::string_view text, std::string_view caption, uint32_t flags) {
    return vcl::Application()->MessageBox(text, caption, flags);
}

bool ExecuteFileDialog(TFileDialogRequest& request) {
    vcl::TOpenDialog open;
    vcl::TSaveDialog save;
    // Binding to the base class lets one block set up and read back either dialog.
    vcl::TOpenDialog& d = request.Save ? save : open;
    d.Title = request.Title;
    d.Filter = request.Filter;
    d.FileName = request.FileName;
    d.InitialDir = request.InitialDir;
    d.Options = request.Options;
    // The lambda keeps references to d and request; both live until this function returns, so they
    // outlast Execute.
    if (request.Save && request.CanClose)
        d.OnCanClose = [&](vcl::TObject*, bool& can) { can = request.CanClose(d.FileName); };
    bool ok = d.Execute();
    // The names are copied back after a cancel too, so a caller must look at the result before
    // using them.
    request.FileName = d.FileName;
    request.Files = d.Files()->ToVector();
    return ok;
}

bool StartShellServer(std::string_view app, std::string_view topic, TShellCommandHandler handler,
                      std::string* FolderError) {
    auto server = std::make_unique<vcl::TDdeServer>(std::string(app), std::string(topic));
    // The handler (the main frame) writes its own diagnostics; the channel
    // acknowledged the command before it runs.
    server->OnExecute = [handler](const std::string& command) {
        // The handler's own result is dropped, and the channel is told true in every case.
        handler(command);
        return true;
    };
    if (!server->Start()) {
        vcl::OutputDebugString("Warnung: " + server->ErrorText());
        // For other failures FolderError keeps its old content, so a caller should pass in an
        // empty string.
        if (FolderError && server->FolderRefused()) *FolderError = server->ErrorText();
        return false;
    }
    // Stored after a successful start: a failed one destroys just the new server and leaves an
    // earlier one in place.
    Server() = std::move(server);
    return true;
}

void StopShellServer() {
    Server().reset();
}

std::unique_ptr<TClassesRoot> OpenClassesRoot() {
    if (RootFactory()) return RootFactory()();
    return std::make_unique<TStoreClassesRoot>();
}

bool InstallDesktopEntry(std::string_view exe, std::string_view title) {
    int rc = vcl::ExportShellRegistration(exe, title);
    errno = rc;
    return rc == 0;
}

std::string DdeApplicationName() {
    return vcl::DdeApplicationName();
}

std::string QuotedCommand(std::string_view exe, std::string_view args) {
    return vcl::QuotedCommand(exe, args);
}

void SetSettingsProblemHandler(std::function<void(const std::string&)> Handler) {
    vcl::SetRegistryProblemHandler(std::move(Handler));
}

TClassesRootFactory SetClassesRootFactory(TClassesRootFactory f) {
    // The swap hands back the previous factory, so a test can restore it afterwards. Passing an
    // empty function returns to the registry store.
    std::swap(RootFactory(), f);
    return f;
}

} // namespace dv::plat
