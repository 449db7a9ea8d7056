#include "dvvcl/DVDocuments.h"
#include "platform/core/Debug.h"
#include "platform/core/Files.h"
#include "support/TestFiles.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <fstream>
#include <optional>
#include <sstream>

using namespace dv;

namespace {

// Answers message boxes and file dialogs from queues and records what was asked.
class TestServices : public TDocServices {
public:
    std::deque<int> Answers;
    std::vector<std::string> Messages;
    std::deque<std::string> FileNames; // answers to file dialogs; empty: Cancel
    bool Backups = false;
    std::vector<std::string> Recent, Watched;
    int MessageBox(std::string_view text, uint32_t) override {
        Messages.emplace_back(text);
        if (Answers.empty()) return IDCANCEL;
        int a = Answers.front();
        Answers.pop_front();
        return a;
    }
    bool DoPromptFileName(std::string& name, TFileDialogKind, TCustomDocument*,
                          TCustomDocTemplate*) override {
        if (FileNames.empty()) return false;
        name = FileNames.front();
        FileNames.pop_front();
        return true;
    }
    void AddToRecentFileList(std::string_view f) override { Recent.emplace_back(f); }
    bool CreateBackupFiles() const override { return Backups; }
    void WatchFile(TCustomDocument*, std::string_view f) override { Watched.emplace_back(f); }
};

// A stream that fails with ENOSPC once a given number of bytes were written.
class FailingStream : public vcl::TMemoryStream {
public:
    explicit FailingStream(int64_t limit) : FLimit(limit) {}
    int64_t Write(const void* b, int64_t n) override {
        if (Size() + n > FLimit) {
            errno = ENOSPC;
            return -1;
        }
        return TMemoryStream::Write(b, n);
    }

private:
    int64_t FLimit;
};

// A document holding one string.
class StringDoc : public TCustomDocument {
    VCL_DECLARE_CLASS(StringDoc, TCustomDocument)
public:
    std::string Data;
    int Serialized = 0;
    int64_t FailAfter = -1; // >= 0: writes through a stream that fails after that many bytes
    using TCustomDocument::TCustomDocument;
    void Serialize(TArchive& a) override {
        ++Serialized;
        if (a.IsLoading()) {
            Data.assign(size_t(a.Stream()->Size()), '\0');
            a.Stream()->ReadBuffer(Data.data(), int64_t(Data.size()));
        } else {
            a.Stream()->WriteBuffer(Data.data(), int64_t(Data.size()));
        }
    }
    void DeleteContents() override { Data = "<empty>"; }
    vcl::TStream* GetStream(std::string_view name, uint16_t mode) override {
        if (FailAfter >= 0 && mode == vcl::fmCreate) {
            TMirrorStream probe(name, mode); // the temporary file exists, as a real one would
            return new FailingStream(FailAfter);
        }
        return TCustomDocument::GetStream(name, mode);
    }
};

VCL_IMPLEMENT_CLASS(StringDoc, TCustomDocument)

using kxtest::ReadFileBytes;

void WriteFile(const std::string& name, const std::string& data, mode_t mode = 0644) {
    { std::ofstream(name, std::ios::binary | std::ios::trunc) << data; }
    chmod(name.c_str(), mode);
}

mode_t ModeOf(const std::string& name) {
    struct stat st;
    return stat(name.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class DVDocumentsTest : public ::testing::Test {
protected:
    TestServices Services;
    std::optional<kxtest::TTempDir> temp;
    std::string Dir;
    StringDoc* Doc = nullptr;
    void SetUp() override {
        SetDocServices(&Services);
        temp.emplace("kxdoc");
        ASSERT_FALSE(temp->Path.empty());
        Dir = temp->Path;
        Doc = vcl::NewObject<StringDoc>(nullptr);
        Doc->SetAutoDelete(false);
    }
    void TearDown() override {
        if (Doc) {
            Doc->SetModified(false);
            vcl::Free(Doc);
        }
        SetDocServices(nullptr);
        temp.reset();
    }
    std::string P(const std::string& leaf) const { return Dir + "/" + leaf; }
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> v;
        if (DIR* d = opendir(Dir.c_str())) {
            while (dirent* e = readdir(d))
                if (std::strncmp(e->d_name, "DVW", 3) == 0) v.emplace_back(e->d_name);
            closedir(d);
        }
        return v;
    }
};

TEST_F(DVDocumentsTest, SaveWritesANewFileAtomically) {
    Doc->Data = "hello";
    Doc->SetModified(true);
    mode_t mask = umask(022);
    ASSERT_TRUE(Doc->DoSaveDocument(P("new.txt")));
    umask(mask);
    EXPECT_EQ(ReadFileBytes(P("new.txt")), "hello");
    EXPECT_EQ(ModeOf(P("new.txt")), 0644u);
    EXPECT_FALSE(Doc->Modified());
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(DVDocumentsTest, SaveKeepsThePermissionBitsOfTheFile) {
    WriteFile(P("x.c"), "old", 0640);
    Doc->Data = "new";
    ASSERT_TRUE(Doc->DoSaveDocument(P("x.c")));
    EXPECT_EQ(ReadFileBytes(P("x.c")), "new");
    EXPECT_EQ(ModeOf(P("x.c")), 0640u);
}

TEST_F(DVDocumentsTest, FailedWriteLeavesTheOriginalAndNoTemporaryFile) {
    WriteFile(P("keep.txt"), "precious");
    Doc->Data = std::string(1000, 'n');
    Doc->FailAfter = 10;
    Doc->SetModified(true);
    EXPECT_FALSE(Doc->DoSaveDocument(P("keep.txt")));
    EXPECT_EQ(ReadFileBytes(P("keep.txt")), "precious");
    EXPECT_TRUE(Leftovers().empty());
    EXPECT_TRUE(Doc->Modified());
    ASSERT_EQ(Services.Messages.size(), 1u);
    EXPECT_EQ(Services.Messages[0], P("keep.txt") + "\r\n" + vcl::SysErrorMessage(ENOSPC));
}

TEST_F(DVDocumentsTest, SaveIntoAMissingDirectoryReportsTheSystemText) {
    Doc->Data = "x";
    EXPECT_FALSE(Doc->DoSaveDocument(P("no/such/dir/f.txt")));
    ASSERT_EQ(Services.Messages.size(), 1u);
    EXPECT_EQ(Services.Messages[0], P("no/such/dir/f.txt") + "\r\n" + vcl::SysErrorMessage(ENOENT));
}

TEST_F(DVDocumentsTest, SaveIntoAnUnwritableDirectoryFails) {
    if (geteuid() == 0) GTEST_SKIP() << "root may write into any directory";
    mkdir(P("ro").c_str(), 0555);
    WriteFile(P("ro/f.txt"), "old");
    EXPECT_FALSE(Doc->DoSaveDocument(P("ro/f.txt")));
    EXPECT_EQ(ReadFileBytes(P("ro/f.txt")), "old");
    EXPECT_NE(Services.Messages.at(0).find(vcl::SysErrorMessage(EACCES)), std::string::npos);
    chmod(P("ro").c_str(), 0755);
}

TEST_F(DVDocumentsTest, SaveWhereNoFileCanBeCreatedFails) {
    // /proc takes no new files, even from root.
    Doc->Data = "x";
    Doc->SetModified(true);
    EXPECT_FALSE(Doc->DoSaveDocument("/proc/kestrix-test.txt"));
    ASSERT_EQ(Services.Messages.size(), 1u);
    EXPECT_EQ(Services.Messages[0].rfind("/proc/kestrix-test.txt\r\n", 0), 0u);
    EXPECT_GT(Services.Messages[0].size(), std::string("/proc/kestrix-test.txt\r\n").size());
    EXPECT_TRUE(Doc->Modified());
}

TEST_F(DVDocumentsTest, ReadOnlyFileAsksForAnotherName) {
    WriteFile(P("ro.txt"), "old", 0444);
    ASSERT_TRUE(Doc->DoOpenDocument(P("ro.txt")));
    Doc->SetFilename(P("ro.txt"), false);
    EXPECT_TRUE(Doc->ReadOnly());
    Doc->Data = "changed";
    Doc->SetModified(true);
    Services.Answers = {IDOK};
    Services.FileNames = {P("copy.txt")};
    ASSERT_TRUE(Doc->FileSave());
    EXPECT_EQ(Services.Messages.at(0), "Die Datei " + P("ro.txt") + " ist schreibgeschützt.");
    EXPECT_EQ(ReadFileBytes(P("ro.txt")), "old");
    EXPECT_EQ(ReadFileBytes(P("copy.txt")), "changed");
    EXPECT_EQ(Doc->Filename(), P("copy.txt"));
    EXPECT_EQ(Doc->Title(), "copy.txt");
    EXPECT_FALSE(Doc->ReadOnly());
    EXPECT_EQ(Services.Recent, (std::vector<std::string>{P("copy.txt")}));
}

TEST_F(DVDocumentsTest, BackupsKeepTheOldContents) {
    Services.Backups = true;
    WriteFile(P("x.c"), "v1");
    WriteFile(P("Makefile"), "m1");
    Doc->Data = "v2";
    ASSERT_TRUE(Doc->DoSaveDocument(P("x.c")));
    ASSERT_TRUE(Doc->DoSaveDocument(P("Makefile")));
    EXPECT_EQ(ReadFileBytes(P("x.~c")), "v1");
    EXPECT_EQ(ReadFileBytes(P("Makefile~")), "m1");
    EXPECT_EQ(ReadFileBytes(P("x.c")), "v2");
    EXPECT_EQ(TCustomDocument::BackupFileName("a.pas"), "a.~pas");
    EXPECT_EQ(TCustomDocument::BackupFileName("dir.d/Makefile"), "dir.d/Makefile~");
}

TEST_F(DVDocumentsTest, FailedBackupStopsTheSave) {
    Services.Backups = true;
    WriteFile(P("x.c"), "v1");
    mkdir(P("x.~c").c_str(), 0755); // the backup name is taken by a directory
    mkdir(P("x.~c/sub").c_str(), 0755);
    Doc->Data = "v2";
    EXPECT_FALSE(Doc->DoSaveDocument(P("x.c")));
    EXPECT_EQ(ReadFileBytes(P("x.c")), "v1");
    EXPECT_TRUE(Leftovers().empty());
    EXPECT_EQ(Services.Messages.size(), 1u);
}

TEST_F(DVDocumentsTest, SavingThroughASymbolicLinkWritesItsTarget) {
    WriteFile(P("real.txt"), "old", 0600);
    ASSERT_EQ(symlink("real.txt", P("link.txt").c_str()), 0);
    Doc->Data = "new";
    ASSERT_TRUE(Doc->DoSaveDocument(P("link.txt")));
    struct stat st;
    ASSERT_EQ(lstat(P("link.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadFileBytes(P("real.txt")), "new");
    EXPECT_EQ(ModeOf(P("real.txt")), 0600u);
}

TEST_F(DVDocumentsTest, OpenReportsMissingFilesAndSkipsEmptyOnes) {
    EXPECT_FALSE(Doc->DoOpenDocument(P("missing.txt")));
    EXPECT_EQ(Services.Messages.at(0), P("missing.txt") + "\r\n" + vcl::SysErrorMessage(ENOENT));
    WriteFile(P("empty.txt"), "");
    Doc->Serialized = 0;
    ASSERT_TRUE(Doc->DoOpenDocument(P("empty.txt")));
    EXPECT_EQ(Doc->Serialized, 0);
    EXPECT_EQ(Doc->Data, "<empty>");
    EXPECT_FALSE(Doc->DoOpenDocument(Dir)); // a directory is no document
    EXPECT_EQ(Services.Messages.back(), Dir + "\r\n" + vcl::SysErrorMessage(EISDIR));
    WriteFile(P("some.txt"), "content");
    ASSERT_TRUE(Doc->DoOpenDocument(P("some.txt")));
    EXPECT_EQ(Doc->Data, "content");
    EXPECT_FALSE(Doc->Modified());
    EXPECT_FALSE(Doc->IsLoading());
}

TEST_F(DVDocumentsTest, SaveModifiedAsksWithTheNameShown) {
    EXPECT_TRUE(Doc->SaveModified()); // unmodified: no question
    EXPECT_TRUE(Services.Messages.empty());
    Doc->SetModified(true);
    Services.Answers = {IDCANCEL, IDNO};
    EXPECT_FALSE(Doc->SaveModified());
    EXPECT_TRUE(Doc->SaveModified());
    EXPECT_EQ(Services.Messages[0], "Änderungen in Unbenannt speichern?");
    Doc->SetTitle("Unbenannt3");
    Services.Answers = {IDYES};
    Services.FileNames = {P("saved.txt")};
    Doc->Data = "d";
    EXPECT_TRUE(Doc->SaveModified());
    EXPECT_EQ(Services.Messages[2], "Änderungen in Unbenannt3 speichern?");
    EXPECT_EQ(ReadFileBytes(P("saved.txt")), "d");
    EXPECT_FALSE(Doc->Modified());
}

TEST_F(DVDocumentsTest, DiagnosticsGoToTheDebugChannel) {
    std::vector<std::string> seen;
    auto old = vcl::SetDebugSink([&](std::string_view t) { seen.emplace_back(t); });
    Doc->SetModified(true);
    Doc->DoNewDocument();
    auto* other = vcl::NewObject<StringDoc>(nullptr);
    other->SetModified(true);
    vcl::Free(other);
    vcl::SetDebugSink(std::move(old));
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "StringDoc Warnung: DoNewDocument ersetzt ein ungespeichertes Document.",
                        "StringDoc Warnung: Zerstöre ein ungespeichertes Document."}));
}

// A view in a fake frame that keeps the frame number and counts title refreshes.
struct FakeFrame {
    intptr_t Number = 0;
    int TitleUpdates = 0;
};
class FramedView : public TView {
public:
    FakeFrame* Frame;
    explicit FramedView(FakeFrame* f) : Frame(f) {}
    bool IsViewVisible() const override { return true; }
    const void* ParentFrameId() const override { return Frame; }
    intptr_t PerformFrame(uint32_t msg, intptr_t w, intptr_t) override {
        switch (msg) {
        case DVSetNFrame:
            Frame->Number = w;
            return 0;
        case DVGetNFrame:
            return Frame->Number;
        case DVUpdateFrameTitle:
            ++Frame->TitleUpdates;
            return 0;
        default:
            return 0;
        }
    }
};

TEST_F(DVDocumentsTest, FramesAreNumberedWhenThereAreSeveral) {
    FakeFrame f1, f2;
    FramedView a(&f1), b(&f2), a2(&f1);
    Doc->AddView(&a);
    EXPECT_EQ(f1.Number, 0);
    Doc->AddView(&b);
    Doc->AddView(&a2); // a second view in the first frame shares its number
    EXPECT_EQ(f1.Number, 1);
    EXPECT_EQ(f2.Number, 2);
    EXPECT_TRUE(Doc->CanCloseFrame(&f1)); // another frame remains: no question
    Doc->RemoveView(&b);
    EXPECT_EQ(f1.Number, 0);
    Doc->RemoveView(&a);
    Doc->RemoveView(&a2);
}

TEST_F(DVDocumentsTest, SingleViewDocumentRefusesASecondView) {
    TView a, b;
    Doc->SetOptions(doWatchFile);
    Doc->AddView(&a);
    try {
        Doc->AddView(&b);
        FAIL() << "no exception";
    } catch (const EViewError& e) {
        EXPECT_STREQ(e.what(), "Besitze schon eine View");
    }
    Doc->RemoveView(&a);
}

TEST_F(DVDocumentsTest, DocumentFreesItselfWithItsLastView) {
    struct Tracked : StringDoc {
        bool* Destroyed;
        explicit Tracked(bool* d) : StringDoc(nullptr), Destroyed(d) {}
        ~Tracked() override { *Destroyed = true; }
    };
    bool destroyed = false;
    auto* d = vcl::NewObject<Tracked>(&destroyed);
    TView v;
    d->AddView(&v);
    d->RemoveView(&v); // AutoDelete: the document closes and frees itself
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(v.GetDocument(), nullptr);
}

} // namespace
