#include "dvvcl/DVPlatform.h"

#include "platform/core/SysUtils.h"

#include <unistd.h>

#include <climits>

namespace dv::plat {

namespace {
struct State {
    std::string title;
    vcl::TObject* mainForm = nullptr;
    bool terminated = false;
    TMessageBoxHook boxHook;
    TFileDialogHook fileHook;
    TClassesRootFactory rootFactory;
};
State& S() {
    static State s;
    return s;
}
} // namespace

std::string AppTitle() { return S().title; }
void SetAppTitle(std::string_view title) { S().title = title; }
vcl::TObject* AppMainForm() { return S().mainForm; }
void SetAppMainForm(vcl::TObject* form) { S().mainForm = form; }

std::string ExeName() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, size_t(n)) : std::string("kestrix");
}

bool AppActive() { return true; }
void AppTerminate() { S().terminated = true; }
void AppProcessMessages() {}
void RunMessageLoop() {}

int ShowMessageBox(std::string_view text, std::string_view caption, uint32_t flags) {
    if (S().boxHook) return S().boxHook(text, caption, flags);
    switch (flags & 0xF) {
    case 1:
    case 3: return 2;  // IDCANCEL
    case 4: return 7;  // IDNO
    default: return 1;
    }
}

bool ExecuteFileDialog(TFileDialogRequest& request) {
    if (S().fileHook) return S().fileHook(request);
    return false;
}

void StartShellServer(std::string_view, std::string_view, TShellCommandHandler) {}
void StopShellServer() {}

std::unique_ptr<TClassesRoot> OpenClassesRoot() {
    if (S().rootFactory) return S().rootFactory();
    return nullptr;
}

bool InstallDesktopEntry(const std::vector<TDesktopFileType>&, std::string_view, std::string_view) {
    return true;
}

TMessageBoxHook SetMessageBoxHook(TMessageBoxHook hook) {
    std::swap(S().boxHook, hook);
    return hook;
}
TFileDialogHook SetFileDialogHook(TFileDialogHook hook) {
    std::swap(S().fileHook, hook);
    return hook;
}
TClassesRootFactory SetClassesRootFactory(TClassesRootFactory f) {
    std::swap(S().rootFactory, f);
    return f;
}

} // namespace dv::plat
