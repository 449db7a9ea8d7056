// The editor's registration with the desktop, and the -dde-send hand-off from
// a second process to the running editor, each in folders of their own.
#include "dvvcl/DVDocManager.h"
#include "dvvcl/DVPlatform.h"
#include "kestrix/DocManEvents.h"
#include "kestrix/MainFrm.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"
#include "platform/os/Registry.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

extern char** environ;

namespace {

using kxtest::ReadFileBytes;

// Runs the editor's start-up inside a temporary folder. Four environment variables are pointed
// there before the registry, the document manager and the main form are touched, and child
// processes started by a test inherit them. TearDown undoes the steps and puts the old environment
// back.
class KestrixDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        temp.emplace("kxdesktop");
        ASSERT_FALSE(temp->Path.empty());
        dir = temp->Path;
        for (const char* v :
             {"KESTRIX_CONFIG_DIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"}) {
            const char* old = std::getenv(v);
            // An unset variable is kept as nullopt, distinct from one set to an empty value, so
            // that TearDown knows whether to set or unset it.
            saved.emplace_back(v, old ? std::optional<std::string>(old) : std::nullopt);
        }
        std::filesystem::create_directories(dir + "/config");
        std::filesystem::create_directories(dir + "/data");
        std::filesystem::create_directories(dir + "/run");
        // The XDG base directory rules require the runtime folder to be accessible to its owner
        // alone.
        std::filesystem::permissions(dir + "/run", std::filesystem::perms::owner_all);
        setenv("KESTRIX_CONFIG_DIR", (dir + "/config").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (dir + "/run").c_str(), 1);
        // Has to follow the setenv calls, so that registry data cached under the previous folders
        // is not used in this test.
        vcl::ResetRegistryCache();
        prev = vcl::SetDialogResponder(&responder);
        kestrix::RegisterApplicationUnits();
        dv::DocManager().SetTitle("kestrix");
        dv::DocManager().Initialize();
        vcl::Application()->CreateForm(mainForm);
    }
    // The order matters: the shell server goes first because its handler may hold a plain pointer
    // to mainForm, and the documents are closed while the form still exists.
    void TearDown() override {
        dv::plat::StopShellServer();
        dv::DocManager().CloseAllDocuments(true);
        vcl::Free(mainForm);
        dv::FreeDocManager();
        dv::UnregisterDocManagerEvents(kestrix::TDocumentManagerEvents::StaticClass());
        vcl::SetDialogResponder(prev);
        for (auto& [name, value] : saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        // Dropped again once the variables are restored, so the next test does not see this
        // folder's registry data.
        vcl::ResetRegistryCache();
        temp.reset();
    }
    // Optional so that SetUp and TearDown, not the fixture's constructor and destructor, decide
    // how long the folder object lives.
    std::optional<kxtest::TTempDir> temp;
    std::string dir;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    vcl::TQueuedResponder responder;
    vcl::TDialogResponder* prev = nullptr;
    kestrix::TMainForm* mainForm = nullptr;
};

TEST_F(KestrixDesktop, RegisterShellFileTypesWritesTheStoreAndTheDesktopEntry) {
    ASSERT_TRUE(dv::DocManager().RegisterShellFileTypes(true));
    const std::string exe = dv::DocManager().GetExeName();
    std::string hkcr = vcl::RegistryExportText(vcl::HKEY_CLASSES_ROOT);
    // The doubled backslash is C++ escaping; the exported text has a single one. In this format
    // "@" stands for the key's default value.
    EXPECT_NE(hkcr.find("[HKEY_CLASSES_ROOT\\cfile]\n@=\"C Quelltext\""), std::string::npos)
        << hkcr;
    EXPECT_NE(hkcr.find("[HKEY_CLASSES_ROOT\\.c]\n@=\"cfile\""), std::string::npos);
    // The stored command names the executable in quotes.
    vcl::TRegistry reg(vcl::HKEY_CLASSES_ROOT);
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\cfile\\shell\\open\\command"));
    EXPECT_EQ(reg.ReadString(""), "\"" + exe + "\" /dde");
    reg.CloseKey();
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\cfile\\shell\\open\\ddeexec"));
    EXPECT_EQ(reg.ReadString(""), "[open(\"%1\")]");
    reg.CloseKey();
    // The XML template is not registered with the shell.
    EXPECT_FALSE(reg.KeyExists("\\xmlfile"));

    // Found below the test's own folder because SetUp set XDG_DATA_HOME to dir/data.
    std::string desktop = ReadFileBytes(dir + "/data/applications/kestrix.desktop");
    ASSERT_FALSE(desktop.empty());
    EXPECT_NE(desktop.find("[Desktop Entry]"), std::string::npos);
    // In a desktop entry, %f is replaced by the one file being opened.
    EXPECT_NE(desktop.find("-dde-send open %f"), std::string::npos) << desktop;
    EXPECT_NE(desktop.find("Exec=\"" + exe + "\""), std::string::npos) << desktop;
}

TEST_F(KestrixDesktop, DdeSendHandsTheFileToTheRunningEditor) {
    const char* bin = std::getenv("KESTRIX_BIN");
    if (!bin || access(bin, X_OK) != 0)
        GTEST_SKIP() << "KESTRIX_BIN does not name the kestrix program";
    // The server under the editor's own name (this program is the test).
    auto* main = mainForm;
    // The handler runs in this process and captures the form pointer, so the server must be
    // stopped before the form is freed.
    ASSERT_TRUE(dv::plat::StartShellServer("kestrix", "system", [main](const std::string& c) {
        return main->DoDDEExecute(c);
    })) << "the channel did not start: the sender would start an editor of its own";
    std::string other = dir + "/other.c";
    std::ofstream(other) << "int other;\n";

    // A second process: kestrix -dde-send open other.c, from the folder of the file.
    std::string a0 = bin, a1 = "-dde-send", a2 = "open", a3 = "other.c";
    // posix_spawn wants mutable char pointers and a closing nullptr, hence the named strings,
    // which must outlive the call.
    char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Changes the folder of the child only. The relative name "other.c" then means dir/other.c,
    // the full path expected of the open document at the end.
    posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
    pid_t pid;
    ASSERT_EQ(posix_spawn(&pid, bin, &fa, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&fa);

    int status = -1;
    bool exited = false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits for both events, the sender's end and the opened document, for at most ten seconds.
    // Messages are pumped meanwhile because the receiving editor lives in this same thread's
    // process and would otherwise get no turn.
    while (std::chrono::steady_clock::now() < deadline &&
           (!exited || dv::DocManager().GetOpenDocumentCount() == 0)) {
        vcl::Application()->ProcessMessages();
        // With WNOHANG, waitpid returns 0 while the child still runs. Once it has been reaped the
        // flag prevents another call, which would fail.
        if (!exited && waitpid(pid, &status, WNOHANG) == pid) exited = true;
        usleep(10000);
    }
    // A sender that hangs is killed and reaped so it does not outlive the test; exited stays
    // false, so the assertion below still reports it.
    if (!exited) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    ASSERT_TRUE(exited) << "the sender did not end";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ASSERT_EQ(dv::DocManager().GetOpenDocumentCount(), 1);
    EXPECT_EQ(dv::DocManager().GetActiveDocument()->Filename(), other);
}

TEST_F(KestrixDesktop, DdeSendRefusesANameWithAQuote) {
    const char* bin = std::getenv("KESTRIX_BIN");
    if (!bin || access(bin, X_OK) != 0)
        GTEST_SKIP() << "KESTRIX_BIN does not name the kestrix program";
    // The single quotes make the shell pass a"b.c as one argument with the double quote intact.
    std::string cmd = std::string("\"") + bin + "\" -dde-send open 'a\"b.c' 2>/dev/null";
    int rc = std::system(cmd.c_str());
    // std::system returns a wait status, so the exit code is valid only after WIFEXITED.
    ASSERT_TRUE(WIFEXITED(rc));
    EXPECT_NE(WEXITSTATUS(rc), 0);
}

} // namespace
