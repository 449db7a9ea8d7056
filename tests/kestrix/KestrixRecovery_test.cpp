// Unsaved text survives the end of the editor: a child process (this test
// program, running one of the RecoveryChild cases) types into a document and
// is killed with SIGKILL or told to end with SIGTERM; the next start offers
// the journal through the dialog hook.
#include "KestrixFixture.h"
#include "../platform/os/TempDir.h"

#include "dvvcl/DVPlatform.h"
#include "dvvcl/DVRecovery.h"
#include "kxtextedit/KXTextDoc.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/os/Signals.h"

#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <thread>

extern char** environ;

namespace {

using kxtest::KestrixApp;

std::string ReadAll(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Files(const std::string& dir, std::string_view ext) {
    std::vector<std::string> v;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n.size() > ext.size() && n.substr(n.size() - ext.size()) == ext)
                v.push_back(dir + "/" + n);
        }
        closedir(d);
    }
    return v;
}

std::vector<std::string> Journals(const std::string& dir) {
    return Files(dir, ".kxr");
}

// Types into a document: "typed text" on the empty last line.
kx::TKXTextDocument* OpenAndType(const std::string& file) {
    auto* doc = dynamic_cast<kx::TKXTextDocument*>(dv::DocManager().OpenDocumentFile(file, false));
    if (!doc) return nullptr;
    vcl::TPoint p(0, doc->Count() - 1);
    doc->InsertText(nullptr, {p, p}, true, 0, "typed text", p);
    return doc;
}

// The child side: KX_TEST_DIR holds doc.txt; "ready" is written once the
// text is typed (and, without KX_TEST_SIGNAL, journalled).
class RecoveryChild : public KestrixApp {};

TEST_F(RecoveryChild, DISABLED_TypeAndWait) {
    const char* base = std::getenv("KX_TEST_DIR");
    ASSERT_NE(base, nullptr);
    std::string d = base;
    dv::TDocManager& dm = dv::DocManager();
    const bool signalled = std::getenv("KX_TEST_SIGNAL") != nullptr;
    ASSERT_TRUE(dm.EnableRecovery(d + "/recovery"));
    // On a signal only the signal's own write may journal the text.
    dv::RecoveryJournals().PauseMs = signalled ? 1000000 : 0;
    dv::RecoveryJournals().IntervalMs = 0;
    ASSERT_NE(OpenAndType(d + "/doc.txt"), nullptr);
    if (!signalled) {
        dm.RecoveryTick();
        dv::RecoveryJournals().Wait();
        std::ofstream(d + "/ready") << "1";
        for (;;) pause(); // until SIGKILL
    }
    dm.EnableShellOpen();
    ASSERT_TRUE(vcl::InstallTerminationHandler([&dm](int) { dm.EndOnSignal(); }));
    std::ofstream(d + "/ready") << "1";
    dv::plat::RunMessageLoop();
    vcl::RemoveTerminationHandler();
}

class Recovery : public KestrixApp {
protected:
    void SetUp() override {
        KestrixApp::SetUp();
        rdir = dir + "/recovery";
        doc = Write("doc.txt", "line one\n");
    }
    // Starts the child case; returns its pid once it is ready.
    pid_t StartChild(bool signalled) {
        setenv("KX_TEST_DIR", dir.c_str(), 1);
        std::optional<TEnvVar> runtime;
        if (signalled) {
            setenv("KX_TEST_SIGNAL", "1", 1);
            mkdir((dir + "/run").c_str(), 0700);
            runtime.emplace("XDG_RUNTIME_DIR", dir + "/run");
        }
        std::string exe = "/proc/self/exe";
        std::string filter = "--gtest_filter=RecoveryChild.DISABLED_TypeAndWait";
        std::string disabled = "--gtest_also_run_disabled_tests";
        char* argv[] = {exe.data(), filter.data(), disabled.data(), nullptr};
        pid_t pid = -1;
        int rc = posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ);
        unsetenv("KX_TEST_DIR");
        unsetenv("KX_TEST_SIGNAL");
        if (rc != 0) return -1;
        for (int i = 0; i < 300 && access((dir + "/ready").c_str(), F_OK) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return pid;
    }
    std::string rdir, doc;
};

TEST_F(Recovery, TypedTextComesBackAfterSigkillAndGoesWithTheSave) {
    pid_t child = StartChild(false);
    ASSERT_GT(child, 0);
    ASSERT_EQ(access((dir + "/ready").c_str(), F_OK), 0) << "the child did not get ready";
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    std::vector<std::string> left = Journals(rdir);
    ASSERT_EQ(left.size(), 1u);
    struct stat st;
    ASSERT_EQ(stat(left[0].c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The next start, as the program makes it: the offer comes from the
    // start-up; with the text back, no new document is offered.
    dv::TDocManager& dm = dv::DocManager();
    ASSERT_TRUE(dm.EnableRecovery(rdir));
    responder.BoxAnswers = {vcl::IDRESTORE};
    mkdir((dir + "/run").c_str(), 0700);
    TEnvVar runtime("XDG_RUNTIME_DIR", dir + "/run");
    vcl::TTimer stop;
    stop.SetInterval(50);
    stop.SetOnTimer([&](vcl::TObject*) { dm.Terminate(); });
    dm.Run();
    stop.SetEnabled(false);
    EXPECT_TRUE(responder.ModalForms.empty()) << "no file-new dialog";
    ASSERT_EQ(responder.Boxes.size(), 1u);
    EXPECT_EQ(responder.Boxes[0].Flags & vcl::MB_TYPEMASK, vcl::MB_RESTOREDISCARDLATER);
    EXPECT_NE(responder.Boxes[0].Text.find(doc + " ("), std::string::npos);
    EXPECT_NE(responder.Boxes[0].Text.find(", 19 Bytes)"), std::string::npos);
    EXPECT_EQ(vcl::MessageBoxButtons(vcl::MB_RESTOREDISCARDLATER),
              (std::vector<std::string>{"Wiederherstellen", "Verwerfen", "Später"}));

    std::vector<dv::TCustomDocument*> docs = dm.AllDocuments();
    ASSERT_EQ(docs.size(), 1u);
    auto* d = dynamic_cast<kx::TKXTextDocument*>(docs[0]);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Filename(), doc);
    EXPECT_TRUE(d->Modified());
    std::string text;
    ASSERT_TRUE(d->GetRecoveryText(text));
    EXPECT_EQ(text, "line one\ntyped text");
    EXPECT_EQ(ReadAll(doc), "line one\n");
    // The child's journal gave way to one of this instance; its lock went too.
    std::vector<std::string> now = Journals(rdir);
    ASSERT_EQ(now.size(), 1u);
    EXPECT_NE(now[0], left[0]);
    EXPECT_EQ(Files(rdir, ".lock").size(), 1u);

    ASSERT_TRUE(d->FileSave());
    EXPECT_EQ(ReadAll(doc), "line one\ntyped text");
    EXPECT_TRUE(Journals(rdir).empty());
}

TEST_F(Recovery, SigtermJournalsTheTextRemovesTheSocketAndEnds) {
    pid_t child = StartChild(true);
    ASSERT_GT(child, 0);
    ASSERT_EQ(access((dir + "/ready").c_str(), F_OK), 0) << "the child did not get ready";
    std::string socketDir = dir + "/run/kestrix";
    std::vector<std::string> sockets;
    if (DIR* d = opendir(socketDir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') sockets.push_back(socketDir + "/" + e->d_name);
        closedir(d);
    }
    ASSERT_EQ(sockets.size(), 1u);
    EXPECT_TRUE(Journals(rdir).empty()); // nothing journalled before the signal
    ASSERT_EQ(kill(child, SIGTERM), 0);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(access(sockets[0].c_str(), F_OK), 0);
    std::vector<std::string> left = Journals(rdir);
    ASSERT_EQ(left.size(), 1u);
    dv::TRecoveryEntry e;
    ASSERT_TRUE(dv::TRecoveryJournals::ReadJournal(left[0], e)) << e.Error;
    EXPECT_EQ(e.Text, "line one\ntyped text");
    EXPECT_EQ(e.FileName, doc);
    EXPECT_EQ(ReadAll(doc), "line one\n");
}

// A journal is written while the document is modified and removed when it
// closes unsaved; at the next start "Verwerfen" removes left journals,
// "Später" keeps them, and a damaged one is reported and set aside.
TEST_F(Recovery, JournalsGoWithCloseDiscardAndStayForLater) {
    dv::TDocManager& dm = dv::DocManager();
    ASSERT_TRUE(dm.EnableRecovery(rdir));
    dv::RecoveryJournals().PauseMs = 0;
    dv::RecoveryJournals().IntervalMs = 0;
    kx::TKXTextDocument* d = OpenAndType(doc);
    ASSERT_NE(d, nullptr);
    dm.RecoveryTick();
    dv::RecoveryJournals().Wait();
    EXPECT_EQ(Journals(rdir).size(), 1u);
    d->CloseDocument();
    EXPECT_TRUE(Journals(rdir).empty());

    struct Case {
        int answer;
        bool kept;
    } cases[] = {{vcl::IDDISCARD, false}, {vcl::IDLATER, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // A journal left by another instance that has ended.
        {
            dv::TRecoveryJournals other;
            ASSERT_TRUE(other.Enable(rdir));
            kx::TKXTextDocument* t = OpenAndType(doc);
            ASSERT_NE(t, nullptr);
            other.WriteAll({t});
            t->SetRecoveryJournal("", 0); // the other instance's, not ours to remove
            t->SetModified(false);
            t->CloseDocument();
        }
        ASSERT_EQ(Journals(rdir).size(), 1u);
        responder.Boxes.clear();
        responder.BoxAnswers = {c.answer};
        EXPECT_EQ(dm.OfferRecovery(), 0);
        EXPECT_EQ(responder.Boxes.size(), 1u);
        EXPECT_EQ(Journals(rdir).size(), c.kept ? 1u : 0u);
        EXPECT_TRUE(dm.AllDocuments().empty());
        for (const std::string& j : Journals(rdir)) unlink(j.c_str());
    }

    std::string damaged = rdir + "/1_2-1.kxr";
    std::ofstream(damaged) << "KXRECOVERY 1\nfile x\nsize 99\n\nshort";
    responder.Boxes.clear();
    EXPECT_EQ(dm.OfferRecovery(), 0);
    ASSERT_EQ(responder.Boxes.size(), 1u);
    EXPECT_NE(responder.Boxes[0].Text.find("beschädigt"), std::string::npos);
    EXPECT_EQ(responder.Boxes[0].Flags & vcl::MB_TYPEMASK, vcl::MB_OK);
    EXPECT_NE(access(damaged.c_str(), F_OK), 0);
    EXPECT_EQ(access((rdir + "/damaged/1_2-1.kxr").c_str(), F_OK), 0);
    EXPECT_TRUE(dm.AllDocuments().empty());
}

// A large text goes to its journal in pieces, one a tick: the journal then
// holds exactly the text; an edit before the last piece abandons that
// journal (nothing half written is left), and the next one has the new text.
TEST_F(Recovery, ALargeTextIsJournalledInPiecesAndAnEditStartsAgain) {
    dv::TDocManager& dm = dv::DocManager();
    ASSERT_TRUE(dm.EnableRecovery(rdir));
    dv::TRecoveryJournals& j = dv::RecoveryJournals();
    j.PauseMs = 0;
    j.IntervalMs = 0;
    j.StreamAbove = 100;
    j.StepBytes = 64;
    kx::TKXTextDocument* d = OpenAndType(doc);
    ASSERT_NE(d, nullptr);
    std::string more;
    for (int i = 0; i < 100; ++i) more += "\nline " + std::to_string(i) + "  ";
    vcl::TPoint p(0, d->Count() - 1);
    d->InsertText(nullptr, {p, p}, true, 0, more.c_str(), p);
    auto temporaries = [&] {
        int n = 0;
        for (const std::string& f : Files(rdir, ""))
            if (f.find("/kxr") != std::string::npos) ++n;
        return n;
    };
    for (int i = 0; i < 5; ++i) dm.RecoveryTick();
    EXPECT_TRUE(j.Streaming());
    EXPECT_TRUE(dm.IdleWorkLeft());
    p = vcl::TPoint(0, 0);
    d->InsertText(nullptr, {p, p}, true, 0, "X", p);
    dm.RecoveryTick();
    EXPECT_FALSE(j.Streaming());
    EXPECT_TRUE(Journals(rdir).empty());
    EXPECT_EQ(temporaries(), 0);
    // The worker writes on its own; the ticks hand it the pieces.
    for (int guard = 0; guard < 5000 && (guard == 0 || j.Streaming()); ++guard) {
        dm.RecoveryTick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(j.Streaming());
    const std::vector<std::string> left = Journals(rdir);
    ASSERT_EQ(left.size(), 1u);
    dv::TRecoveryEntry e;
    ASSERT_TRUE(dv::TRecoveryJournals::ReadJournal(left[0], e)) << e.Error;
    std::string text;
    d->GetRecoveryText(text);
    EXPECT_EQ(e.Text, text);
    EXPECT_EQ(text.rfind("X", 0), 0u);
    EXPECT_EQ(d->RecoveryJournal(), left[0]);
    EXPECT_EQ(temporaries(), 0);
    j.StreamAbove = int64_t(32) << 20;
    j.StepBytes = size_t(4) << 20;
    d->SetModified(false);
    d->CloseDocument();
}

} // namespace
