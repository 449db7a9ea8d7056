// The platform services the document manager uses, in one place: the
// application object, message boxes, file dialogs, the single-instance
// channel and the classes-root settings store. Each is a thin call into
// platform/gui or platform/os.
#pragma once

#include "platform/gui/Dialogs.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dv::plat {

std::string AppTitle();
void SetAppTitle(std::string_view title);
vcl::TObject* AppMainForm();
void SetAppMainForm(vcl::TObject* form);
std::string ExeName();
bool AppActive();
void AppTerminate();
void AppProcessMessages();
void RunMessageLoop();

// The framework's message box and file dialogs go through the platform's
// dialog hook (vcl::SetDialogResponder), which tests install.
int ShowMessageBox(std::string_view text, std::string_view caption, uint32_t flags);

struct TFileDialogRequest {
    bool Save = false;
    std::string Title;
    std::string Filter; // "Name|patterns|Name|patterns..."
    std::string FileName;
    std::string InitialDir;
    vcl::TOpenOptions Options;
    // Save dialogs: asked when the user confirms a name; false keeps the dialog open.
    std::function<bool(const std::string&)> CanClose;
    std::vector<std::string> Files; // all chosen names
};
bool ExecuteFileDialog(TFileDialogRequest& request);

// The single-instance channel's server side; false (with a diagnostic) when
// another instance already answers or the runtime folder is unsafe. Then
// FolderError (when given) receives the reason if it was the folder.
using TShellCommandHandler = std::function<bool(const std::string& command)>;
bool StartShellServer(std::string_view app, std::string_view topic, TShellCommandHandler handler,
                      std::string* FolderError = nullptr);
void StopShellServer();

// Keys under the classes root of the settings store.
class TClassesRoot {
public:
    virtual ~TClassesRoot() = default;
    virtual bool KeyExists(std::string_view key) = 0;
    virtual std::string ReadDefault(std::string_view key) = 0;
    // Sets the key's default value (creating the key); false with errno set on failure.
    virtual bool SetDefault(std::string_view key, std::string_view value) = 0;
    virtual bool SetString(std::string_view key, std::string_view name, std::string_view value) = 0;
    virtual bool DeleteKey(std::string_view key) = 0;
    // Writes the store to disk; false with errno set on failure.
    virtual bool Flush() { return true; }
};
// The user's classes root, opened for writing.
std::unique_ptr<TClassesRoot> OpenClassesRoot();

// Installs the desktop entry and MIME associations for the types in the
// classes root; false with errno set on failure.
bool InstallDesktopEntry(std::string_view exe, std::string_view title);
// The single-instance channel's application name (the executable's file name
// without extension).
std::string DdeApplicationName();
// A shell verb's command: the executable in double quotes, then Args.
std::string QuotedCommand(std::string_view exe, std::string_view args);

// Problems of the settings store (a damaged or unreadable file) go to
// Handler (nullptr: the default, the debug channel and stderr).
void SetSettingsProblemHandler(std::function<void(const std::string&)> Handler);

// Test seam: the classes root tests write to.
using TClassesRootFactory = std::function<std::unique_ptr<TClassesRoot>()>;
TClassesRootFactory SetClassesRootFactory(TClassesRootFactory f);

} // namespace dv::plat
