#include "dvvcl/DVDocuments.h"
#include "platform/core/Debug.h"
#include "platform/core/Files.h"
#include "support/TestFiles.h"

#include <dirent.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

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
    // Taken from the front, one for each message box; a test queues them in the order the
    // questions will come.
    std::deque<int> Answers;
    std::vector<std::string> Messages;
    std::deque<std::string> FileNames; // answers to file dialogs; empty: Cancel
    bool Backups = false;
    std::vector<std::string> Recent, Watched;
    int MessageBox(std::string_view text, uint32_t) override {
        Messages.emplace_back(text);
        // A question the test did not foresee is still recorded in Messages and counts as
        // cancelled.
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
    // A save's rounds of window events, what it reported and told.
    int Pumps = 0;
    // Runs inside ProcessMessages, that is, in the middle of a save; a test whose hook captures
    // locals must clear it before they go out of scope.
    std::function<void()> OnPump;
    std::vector<int64_t> Done;
    // Stays -1 until the first SaveProgress call, so a save that never reported can be told from
    // one with a total of 0.
    int64_t Total = -1;
    int Ended = 0;
    bool EndedOk = false;
    std::vector<std::string> Status;
    void ProcessMessages() override {
        ++Pumps;
        if (OnPump) OnPump();
    }
    void SaveProgress(TCustomDocument*, int64_t done, int64_t total, bool ok) override {
        Total = total;
        // A done of 0 or more is a step on the way; a negative one marks the end of the save, and
        // ok is recorded just then.
        if (done >= 0) {
            Done.push_back(done);
        } else {
            ++Ended;
            EndedOk = ok;
        }
    }
    void ShowStatus(std::string_view text) override { Status.emplace_back(text); }
};

// A file stream that writes a given number of bytes and then fails with
// ENOSPC, as a full disk does (limit -1: never), each write taking DelayMs
// as on a slow disk.
class FailingStream : public TMirrorStream {
public:
    FailingStream(std::string_view name, uint16_t mode, int64_t limit, int delayMs = 0)
        : TMirrorStream(name, mode), FLeft(limit), FDelayMs(delayMs) {}
    // Allows a short write before the error: with a limit of 10 and a request for 1000 bytes, the
    // first call writes up to 10 and returns that count, and once the 10 are used up the next call
    // sets ENOSPC and returns -1.
    int64_t Write(const void* b, int64_t n) override {
        // usleep counts microseconds, so a delay of 2 becomes 2000.
        if (FDelayMs > 0) usleep(useconds_t(FDelayMs) * 1000);
        if (FLeft < 0) return TMirrorStream::Write(b, n);
        if (FLeft == 0) {
            errno = ENOSPC;
            return -1;
        }
        int64_t w = TMirrorStream::Write(b, std::min(n, FLeft));
        // An error from the base class returns a negative count, which must not be subtracted, or
        // it would raise the allowance.
        if (w > 0) FLeft -= w;
        return w;
    }

private:
    // Bytes still allowed; 0 means the disk is full, and a negative value means no limit and is
    // never changed.
    int64_t FLeft;
    int FDelayMs;
};

// A document holding one string.
class StringDoc : public TCustomDocument {
    VCL_DECLARE_CLASS(StringDoc, TCustomDocument)
public:
    std::string Data;
    // Counts loads and saves alike; the open test reads it to see that an empty file is not
    // serialized at all.
    int Serialized = 0;
    int64_t FailAfter = -1; // >= 0: writes through a stream that fails after that many bytes
    int WriteDelayMs = 0;   // > 0: each write of the save takes that long
    using TCustomDocument::TCustomDocument;
    // Exactly the number of bytes Serialize writes; the test of saving in steps expects this
    // figure as the reported total.
    int64_t SaveSizeHint() override { return int64_t(Data.size()); }
    // The file holds the bare bytes of Data with no length in front, so loading takes the size of
    // the whole stream as the length of the text.
    void Serialize(TArchive& a) override {
        ++Serialized;
        if (a.IsLoading()) {
            // The string gets its full size first, because ReadBuffer fills memory that must
            // already be there.
            Data.assign(size_t(a.Stream()->Size()), '\0');
            a.Stream()->ReadBuffer(Data.data(), int64_t(Data.size()));
        } else {
            a.Stream()->WriteBuffer(Data.data(), int64_t(Data.size()));
        }
    }
    // Leaves a marker instead of an empty string, so a test can tell a document that was cleared
    // from one that was loaded with no text.
    void DeleteContents() override { Data = "<empty>"; }
    vcl::TStream* GetStream(std::string_view name, uint16_t mode) override {
        // The low two bits of the mode hold the kind of access. Opening for reading keeps the
        // ordinary stream, so limit and delay act on writing alone; either setting by itself is
        // enough to bring in the special stream.
        if ((FailAfter >= 0 || WriteDelayMs > 0) && (mode & 3) != vcl::fmOpenRead)
            return new FailingStream(name, mode, FailAfter, WriteDelayMs);
        return TCustomDocument::GetStream(name, mode);
    }
};

VCL_IMPLEMENT_CLASS(StringDoc, TCustomDocument)

using kxtest::ReadFileBytes;

// Writes before setting the mode, so that an ordinary user can also make a 0444 file with
// contents; the inner block ends the stream, and thereby flushes it, before chmod.
void WriteFile(const std::string& name, const std::string& data, mode_t mode = 0644) {
    { std::ofstream(name, std::ios::binary | std::ios::trunc) << data; }
    // chmod is not subject to the umask, so the file gets exactly the mode asked for.
    chmod(name.c_str(), mode);
}

// Follows symbolic links and gives 0 when stat fails, which no test here expects as a mode.
mode_t ModeOf(const std::string& name) {
    struct stat st;
    return stat(name.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Owns the document and the services for one test. The services are installed before the document
// is made and withdrawn after it is freed, so the document has them for its whole life.
class DVDocumentsTest : public ::testing::Test {
protected:
    TestServices Services;
    std::optional<kxtest::TTempDir> temp;
    std::string Dir;
    StringDoc* Doc = nullptr;
    void SetUp() override {
        SetDocServices(&Services);
        temp.emplace("kxdoc");
        // A failure here leaves SetUp with Doc still null, which is why TearDown checks it before
        // freeing.
        ASSERT_FALSE(temp->Path.empty());
        Dir = temp->Path;
        Doc = vcl::NewObject<StringDoc>(nullptr);
        // With AutoDelete on, the document would free itself when its last view goes, and TearDown
        // would then free it a second time.
        Doc->SetAutoDelete(false);
    }
    void TearDown() override {
        if (Doc) {
            // Destroying a modified document sends a warning to the debug channel; clearing the
            // flag keeps that out of the tests' output.
            Doc->SetModified(false);
            vcl::Free(Doc);
        }
        // The registered pointer leads to a member of this fixture, so it must be withdrawn before
        // the fixture is destroyed.
        SetDocServices(nullptr);
        temp.reset();
    }
    std::string P(const std::string& leaf) const { return Dir + "/" + leaf; }
    // Names in the test folder that begin with DVW, which the tests take as temporary files left
    // behind by a save. Subfolders are not searched, and a folder that cannot be opened gives an
    // empty list.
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
    // The expected 0644 is 0666 without the bits of 022, so the mask is fixed here instead of
    // being taken from whoever runs the test; it belongs to the whole process and is put back
    // after the save.
    mode_t mask = umask(022);
    ASSERT_TRUE(Doc->DoSaveDocument(P("new.txt")));
    umask(mask);
    EXPECT_EQ(ReadFileBytes(P("new.txt")), "hello");
    EXPECT_EQ(ModeOf(P("new.txt")), 0644u);
    EXPECT_FALSE(Doc->Modified());
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(DVDocumentsTest, SaveKeepsThePermissionBitsOfTheFile) {
    // 0640 differs from the 0644 a new file gets under the usual mask of 022, so finding it again
    // shows that the mode came from the old file.
    WriteFile(P("x.c"), "old", 0640);
    Doc->Data = "new";
    ASSERT_TRUE(Doc->DoSaveDocument(P("x.c")));
    EXPECT_EQ(ReadFileBytes(P("x.c")), "new");
    EXPECT_EQ(ModeOf(P("x.c")), 0640u);
}

TEST_F(DVDocumentsTest, FailedWriteLeavesTheOriginalAndNoTemporaryFile) {
    WriteFile(P("keep.txt"), "precious");
    Doc->Data = std::string(1000, 'n');
    // The stream takes 10 of the 1000 bytes and then fails, so the error comes after part of the
    // new text has been written.
    Doc->FailAfter = 10;
    Doc->SetModified(true);
    EXPECT_FALSE(Doc->DoSaveDocument(P("keep.txt")));
    EXPECT_EQ(ReadFileBytes(P("keep.txt")), "precious");
    EXPECT_TRUE(Leftovers().empty());
    EXPECT_TRUE(Doc->Modified());
    ASSERT_EQ(Services.Messages.size(), 1u);
    // The text of a failed save is the file name, a line break and the system's wording of the
    // error.
    EXPECT_EQ(Services.Messages[0], P("keep.txt") + "\r\n" + vcl::SysErrorMessage(ENOSPC));
}

TEST_F(DVDocumentsTest, SaveIntoAMissingDirectoryReportsTheSystemText) {
    Doc->Data = "x";
    EXPECT_FALSE(Doc->DoSaveDocument(P("no/such/dir/f.txt")));
    ASSERT_EQ(Services.Messages.size(), 1u);
    EXPECT_EQ(Services.Messages[0], P("no/such/dir/f.txt") + "\r\n" + vcl::SysErrorMessage(ENOENT));
}

TEST_F(DVDocumentsTest, UnwritableDirectoryRefusesNewFilesOnly) {
    if (geteuid() == 0) GTEST_SKIP() << "root may write into any directory (see SecondUserAccessAndInPlaceSaves)";
    // Saving in place in a folder that takes no new files keeps its copy of the old contents under
    // the state folder; this points it into the test's own folder instead of the user's home.
    setenv("XDG_STATE_HOME", P("state").c_str(), 1);
    mkdir(P("ro").c_str(), 0755);
    WriteFile(P("ro/f.txt"), "old");
    // Write permission is taken away after f.txt is made. The file itself stays writable, since a
    // folder's mode governs creating and renaming entries, not changing the contents of existing
    // files.
    chmod(P("ro").c_str(), 0555);
    Doc->Data = "new";
    // A writable file is written in place.
    EXPECT_TRUE(Doc->DoSaveDocument(P("ro/f.txt")));
    EXPECT_EQ(ReadFileBytes(P("ro/f.txt")), "new");
    // A new file cannot be made there.
    EXPECT_FALSE(Doc->DoSaveDocument(P("ro/g.txt")));
    EXPECT_NE(Services.Messages.at(0).find(vcl::SysErrorMessage(EACCES)), std::string::npos);
    // Write permission comes back so that the temporary folder can be emptied at the end.
    chmod(P("ro").c_str(), 0755);
    unsetenv("XDG_STATE_HOME");
}

TEST_F(DVDocumentsTest, SaveWhereNoFileCanBeCreatedFails) {
    // /proc takes no new files, even from root.
    Doc->Data = "x";
    Doc->SetModified(true);
    EXPECT_FALSE(Doc->DoSaveDocument("/proc/kestrix-test.txt"));
    ASSERT_EQ(Services.Messages.size(), 1u);
    // The message names the folder where the temporary file was refused.
    EXPECT_EQ(Services.Messages[0].rfind("/proc/kestrix-test.txt\r\nIm Ordner /proc kann keine "
                                         "temporäre Datei angelegt werden: ",
                                         0),
              0u);
    EXPECT_TRUE(Doc->Modified());
}

TEST_F(DVDocumentsTest, ReadOnlyFileAsksForAnotherName) {
    if (geteuid() == 0) GTEST_SKIP() << "root may write a 0444 file (see SecondUserAccessAndInPlaceSaves)";
    WriteFile(P("ro.txt"), "old", 0444);
    ASSERT_TRUE(Doc->DoOpenDocument(P("ro.txt")));
    // Passing false keeps the name out of the recent file list: at the end that list holds
    // copy.txt and nothing else.
    Doc->SetFilename(P("ro.txt"), false);
    EXPECT_TRUE(Doc->ReadOnly());
    Doc->Data = "changed";
    Doc->SetModified(true);
    // FileSave asks twice: OK to the read-only notice leads on to the file dialog, which answers
    // with copy.txt. The document then takes over the new name and title and is no longer
    // read-only.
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
    // The dot in dir.d belongs to the folder and not to an extension, so the tilde goes to the end
    // of the name; with an extension it follows the dot, as in x.~c.
    EXPECT_EQ(TCustomDocument::BackupFileName("dir.d/Makefile"), "dir.d/Makefile~");
}

TEST_F(DVDocumentsTest, FailedBackupStopsTheSave) {
    Services.Backups = true;
    WriteFile(P("x.c"), "v1");
    mkdir(P("x.~c").c_str(), 0755); // the backup name is taken by a directory
    // An entry inside keeps the directory from being removed by rmdir or replaced by a rename, so
    // the backup name stays taken.
    mkdir(P("x.~c/sub").c_str(), 0755);
    Doc->Data = "v2";
    EXPECT_FALSE(Doc->DoSaveDocument(P("x.c")));
    EXPECT_EQ(ReadFileBytes(P("x.c")), "v1");
    EXPECT_TRUE(Leftovers().empty());
    EXPECT_EQ(Services.Messages.size(), 1u);
}

TEST_F(DVDocumentsTest, SavingThroughASymbolicLinkWritesItsTarget) {
    WriteFile(P("real.txt"), "old", 0600);
    // The relative target is resolved from the folder of the link, not from the current directory.
    ASSERT_EQ(symlink("real.txt", P("link.txt").c_str()), 0);
    Doc->Data = "new";
    ASSERT_TRUE(Doc->DoSaveDocument(P("link.txt")));
    struct stat st;
    // lstat looks at the link itself: a rename onto link.txt would have put a regular file in its
    // place and left real.txt with the old text.
    ASSERT_EQ(lstat(P("link.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadFileBytes(P("real.txt")), "new");
    EXPECT_EQ(ModeOf(P("real.txt")), 0600u);
}

// What identifies a file before and after a save. An equal inode means its contents were rewritten
// in place, a different one that a new file took over the name.
struct FileId {
    ino_t Inode = 0;
    uid_t Owner = 0;
    gid_t Group = 0;
    mode_t Mode = 0;
    nlink_t Links = 0;
};

FileId IdOf(const std::string& name) {
    struct stat st;
    // All zeros when the file is missing, so a file lost by a save shows up as differing from its
    // earlier state.
    if (stat(name.c_str(), &st) != 0) return {};
    return {st.st_ino, st.st_uid, st.st_gid, mode_t(st.st_mode & 07777), st.st_nlink};
}

// Runs Body in a child process (as Uid/Gid when given) and returns what it
// returned: "" when every check held, else the first that failed.
std::string InChild(const std::function<std::string()>& Body, int Uid = -1, int Gid = -1) {
    int p[2];
    if (pipe(p) != 0) return "pipe";
    pid_t pid = fork();
    if (pid == 0) {
        close(p[0]);
        std::string r;
        // Groups go first and the user id last, because after setuid the process no longer has the
        // right to change its groups.
        if (Uid >= 0 && (setgroups(0, nullptr) != 0 || setgid(gid_t(Gid)) != 0 ||
                         setuid(uid_t(Uid)) != 0))
            r = "setuid";
        else
            r = Body();
        // The child works on a copy of the parent's memory, so a failed check noted there would
        // not reach the test; the pipe carries the text across.
        if (write(p[1], r.data(), r.size()) < 0) _exit(3);
        // _exit runs no destructors or exit handlers; the temporary folder and the test
        // framework's state remain the parent's business.
        _exit(0);
    }
    // The parent has to close its own copy of the writing end, or the read loop below would never
    // see the end of the data.
    close(p[1]);
    std::string out;
    char buf[256];
    // Reads to the end before waiting for the child, so a long answer cannot fill the pipe and
    // leave both sides waiting for each other.
    for (ssize_t n; (n = read(p[0], buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
    close(p[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal may have written nothing; without this its empty answer would
    // pass for success.
    if (!WIFEXITED(status))
        return "child ended by signal " + std::to_string(WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    return out;
}

// Returns from the enclosing lambda with the text of the failed condition, so such a lambda must
// end by returning an empty std::string. The do-while makes the macro a single statement, usable
// after an if.
#define CHILD_CHECK(c)                                                                             \
    do {                                                                                           \
        if (!(c)) return std::string(#c);                                                          \
    } while (0)

// The save keeps what the name stands for: a file with several links is
// rewritten in place (every name shows the new text), a plain one goes
// through a rename; owner, group and mode stay.
TEST_F(DVDocumentsTest, SaveChoosesItsWayAndKeepsTheFile) {
    struct Case {
        const char* what;
        bool hardLink;
        int owner; // -1: ours
        bool backups;
        bool sameInode;
    } cases[] = {
        {"plain file", false, -1, false, false},
        {"plain file with backup", false, -1, true, false},
        {"hard link", true, -1, false, true},
        {"hard link with backup", true, -1, true, true},
        {"another user's file (root sets the owner back)", false, 4242, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.owner >= 0 && geteuid() != 0) {
            std::printf("skipped \"%s\": needs root\n", c.what);
            continue;
        }
        std::string f = P("f.c");
        WriteFile(f, "old", 0640);
        if (c.owner >= 0) {
            // The group is one higher than the owner, 4243 against 4242, so a save that mixed up
            // the two ids would be noticed.
            ASSERT_EQ(chown(f.c_str(), uid_t(c.owner), gid_t(c.owner + 1)), 0);
        }
        if (c.hardLink) {
            // The second name raises the link count to 2, which is what makes the save write in
            // place; a rename would leave other.c with the old text.
            ASSERT_EQ(link(f.c_str(), P("other.c").c_str()), 0);
        }
        Services.Backups = c.backups;
        FileId before = IdOf(f);
        Doc->Data = "new text";
        ASSERT_TRUE(Doc->DoSaveDocument(f));
        FileId after = IdOf(f);
        EXPECT_EQ(ReadFileBytes(f), "new text");
        if (c.hardLink) {
            EXPECT_EQ(ReadFileBytes(P("other.c")), "new text");
        }
        // Compares two truth values: the inode has to stay in the hard link cases and has to
        // change in the others.
        EXPECT_EQ(after.Inode == before.Inode, c.sameInode);
        EXPECT_EQ(after.Owner, before.Owner);
        EXPECT_EQ(after.Group, before.Group);
        EXPECT_EQ(after.Mode, before.Mode);
        EXPECT_EQ(after.Links, before.Links);
        if (c.backups) {
            EXPECT_EQ(ReadFileBytes(P("f.~c")), "old");
        }
        EXPECT_TRUE(Leftovers().empty());
        EXPECT_TRUE(Services.Messages.empty());
        // The cases share their names, so each must start without a file, link or backup from the
        // one before; unlinking a name that is not there merely fails.
        unlink(f.c_str());
        unlink(P("other.c").c_str());
        unlink(P("f.~c").c_str());
    }
}

// A write that fails part-way through an in-place save brings the old
// contents back, under every name.
TEST_F(DVDocumentsTest, FailedInPlaceWriteRestoresTheOldContents) {
    WriteFile(P("keep.txt"), "precious");
    ASSERT_EQ(link(P("keep.txt").c_str(), P("alias.txt").c_str()), 0);
    FileId before = IdOf(P("keep.txt"));
    Doc->Data = std::string(1000, 'n');
    Doc->FailAfter = 10;
    Doc->SetModified(true);
    EXPECT_FALSE(Doc->DoSaveDocument(P("keep.txt")));
    EXPECT_EQ(ReadFileBytes(P("keep.txt")), "precious");
    EXPECT_EQ(ReadFileBytes(P("alias.txt")), "precious");
    // The old text is back in the same inode, so it was written into the file itself and alias.txt
    // sees it too.
    EXPECT_EQ(IdOf(P("keep.txt")).Inode, before.Inode);
    EXPECT_TRUE(Leftovers().empty());
    EXPECT_TRUE(Doc->Modified());
    ASSERT_EQ(Services.Messages.size(), 1u);
    EXPECT_EQ(Services.Messages[0], P("keep.txt") + "\r\n" + vcl::SysErrorMessage(ENOSPC));
}

// A save hands its bytes in steps to a worker and runs the window events
// while it waits, on both ways and also when the write fails: the document
// refuses to change, close or be saved again meanwhile, the progress goes
// out, and the outcome is the one of a save in one go.
TEST_F(DVDocumentsTest, SaveInStepsKeepsTheWindowsRunningAndTheDocumentAsItIs) {
    // The text below comes to 2005 bytes, so steps of 64 cut it into about 32 and leave many waits
    // in which events can run. The setting is static and outlasts the document, hence the call at
    // the end of the test.
    TCustomDocument::SetSaveStep(64, 1);
    struct Case {
        const char* what;
        bool inPlace; // a second link makes the save write the file itself
        // Negative for no failure; 700 lies well inside the text, so several steps succeed before
        // the disk is full.
        int64_t failAfter;
    } cases[] = {
        {"through a temporary file", false, -1},
        {"in place", true, -1},
        {"through a temporary file, the disk full part-way", false, 700},
        {"in place, the disk full part-way", true, 700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string f = P("big.txt");
        WriteFile(f, "old contents");
        if (c.inPlace) {
            ASSERT_EQ(link(f.c_str(), P("alias.txt").c_str()), 0);
        }
        // Assigns fresh values to the same object, so the pointer registered in SetUp stays valid
        // while counters and messages of the last case vanish.
        Services = TestServices();
        Doc->Data.clear();
        for (int i = 0; Doc->Data.size() < 2000; ++i) Doc->Data += "line " + std::to_string(i) + "\n";
        const std::string text = Doc->Data;
        Doc->FailAfter = c.failAfter;
        // Slow writes give the waiting side time to run events. In the cases without a failure the
        // delay alone selects the special stream.
        Doc->WriteDelayMs = 2;
        Doc->SetModified(true);
        // A second document shows that a running save also holds up saves of other documents.
        StringDoc* other = vcl::NewObject<StringDoc>(nullptr);
        other->SetAutoDelete(false);
        other->SetTitle("other");
        bool refused = true;
        Services.OnPump = [&] {
            // Once a probe fails, refused stays false and the later probes are skipped. In the
            // cases without a link alias.txt does not exist, so an open that was really tried
            // would add a message and upset the counts checked below.
            refused = refused && Doc->Saving() && TCustomDocument::AnySaving() &&
                      Doc->RefuseWhileSaving() && !Doc->CanCloseFrame(nullptr) &&
                      !Doc->SaveModified() && !other->DoSaveDocument(P("other.txt")) &&
                      !Doc->DoOpenDocument(P("alias.txt"));
            // Closing returns nothing to check here; that it was refused is seen afterwards from
            // Data, which must still equal the text.
            Doc->DoCloseDocument();
        };
        const bool ok = Doc->DoSaveDocument(f);
        // The hook refers to locals of this round and must not outlive them.
        Services.OnPump = nullptr;
        EXPECT_EQ(ok, c.failAfter < 0);
        // The number of rounds depends on timing, so just a low bound is checked.
        EXPECT_GT(Services.Pumps, 3);
        EXPECT_TRUE(refused);
        EXPECT_FALSE(Doc->Saving());
        EXPECT_FALSE(TCustomDocument::AnySaving());
        // Still whole: the close and the open asked for meanwhile did nothing.
        EXPECT_EQ(Doc->Data, text);
        EXPECT_FALSE(vcl::FileExists(P("other.txt")));
        // The refusals appear as status texts and not as message boxes; Messages holds at most the
        // error of the save itself.
        ASSERT_FALSE(Services.Status.empty());
        EXPECT_NE(Services.Status[0].find("wird gerade gespeichert"), std::string::npos)
            << Services.Status[0];
        EXPECT_EQ(Services.Total, int64_t(text.size()));
        EXPECT_TRUE(std::is_sorted(Services.Done.begin(), Services.Done.end()));
        // The end is reported exactly once, after a failure as well, so whoever shows the progress
        // can rely on it to stop.
        EXPECT_EQ(Services.Ended, 1);
        EXPECT_EQ(Services.EndedOk, ok);
        EXPECT_EQ(Doc->Modified(), !ok);
        const std::string expected = ok ? text : "old contents";
        EXPECT_EQ(ReadFileBytes(f), expected);
        if (c.inPlace) {
            EXPECT_EQ(ReadFileBytes(P("alias.txt")), expected);
        }
        if (!ok) {
            ASSERT_EQ(Services.Messages.size(), 1u);
            EXPECT_EQ(Services.Messages[0], f + "\r\n" + vcl::SysErrorMessage(ENOSPC));
        } else {
            EXPECT_TRUE(Services.Messages.empty());
        }
        EXPECT_TRUE(Leftovers().empty());
        vcl::Free(other);
        unlink(f.c_str());
        unlink(P("alias.txt").c_str());
    }
    // 4 << 20 is 4194304; left at 64, the step would make the saves of later tests run in tiny
    // pieces.
    TCustomDocument::SetSaveStep(size_t(4) << 20, 20);
}

// Only regular files are opened or saved; the others are refused by name
// and kind, without blocking in open() (a FIFO without a writer would).
TEST_F(DVDocumentsTest, NonRegularFilesAreRefused) {
    alarm(20); // a blocking open ends the test instead of hanging it
    ASSERT_EQ(mkfifo(P("fifo").c_str(), 0644), 0);
    ASSERT_EQ(mkdir(P("dir").c_str(), 0755), 0);
    int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The address was zeroed and the copy stops one byte short of its end, so the path stays
    // terminated.
    std::strncpy(addr.sun_path, P("sock").c_str(), sizeof addr.sun_path - 1);
    // bind creates the socket's entry in the folder; nothing has to listen, because the test is
    // about the kind of file alone.
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    struct Case {
        std::string name;
        const char* kind;
        mode_t type;
    } cases[] = {
        {P("fifo"), "eine benannte Pipe (FIFO)", S_IFIFO},
        {P("dir"), "ein Verzeichnis", S_IFDIR},
        {"/dev/null", "ein Zeichengerät", S_IFCHR},
        {P("sock"), "ein Socket", S_IFSOCK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Services.Messages.clear();
        Doc->Data = "text";
        EXPECT_FALSE(Doc->DoOpenDocument(c.name));
        EXPECT_FALSE(Doc->DoSaveDocument(c.name));
        ASSERT_EQ(Services.Messages.size(), 2u);
        EXPECT_EQ(Services.Messages[0], c.name + "\r\nDiese Datei ist " + c.kind +
                                            ". Geöffnet werden nur gewöhnliche Dateien.");
        EXPECT_EQ(Services.Messages[1], c.name + "\r\nDiese Datei ist " + c.kind +
                                            ". Gespeichert wird nur in gewöhnliche Dateien.");
        struct stat st;
        // The entry must still be of its old kind: a save through a rename would have put a
        // regular file in place of the pipe, socket or device.
        ASSERT_EQ(lstat(c.name.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, c.type);
    }
    close(sock);
    EXPECT_TRUE(Leftovers().empty());
    // Cancels the alarm, whose signal would otherwise end the program during a later test.
    alarm(0);
}

// A link loop, or a link into a folder that does not exist, saves nothing
// and reports the system's error.
TEST_F(DVDocumentsTest, UnresolvableLinksSaveNothing) {
    // a leads to b and b back to a, so following either name ends in ELOOP.
    ASSERT_EQ(symlink("b", P("a").c_str()), 0);
    ASSERT_EQ(symlink("a", P("b").c_str()), 0);
    ASSERT_EQ(symlink("no/such/dir/x", P("dangling").c_str()), 0);
    struct Case {
        std::string name;
        int error;
    } cases[] = {{P("a"), ELOOP}, {P("dangling"), ENOENT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Services.Messages.clear();
        Doc->Data = "text";
        Doc->SetModified(true);
        EXPECT_FALSE(Doc->DoSaveDocument(c.name));
        EXPECT_TRUE(Doc->Modified());
        ASSERT_EQ(Services.Messages.size(), 1u);
        EXPECT_EQ(Services.Messages[0], c.name + "\r\n" + vcl::SysErrorMessage(c.error));
        struct stat st;
        // Checks the link and not its target, to show that the failed save did not replace it with
        // a regular file.
        ASSERT_EQ(lstat(c.name.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
    }
    EXPECT_TRUE(Leftovers().empty());
}

// Under a file-size limit the save fails with "File too large" instead of
// ending the program; the original stays and no temporary file is left.
TEST_F(DVDocumentsTest, FileSizeLimitFailsTheSaveAndKeepsTheOriginal) {
    struct Case {
        const char* what;
        bool hardLink; // forces the in-place way
    } cases[] = {{"through a temporary file", false}, {"in place", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(P("keep.txt"), "precious");
        if (c.hardLink) {
            ASSERT_EQ(link(P("keep.txt").c_str(), P("alias.txt").c_str()), 0);
        }
        // The limit holds for the whole process, and an ordinary user cannot raise the hard limit
        // again, so it is set in a child. The child's document and services are copies, and the
        // parent's stay untouched.
        std::string r = InChild([&] {
            // 64 bytes as soft and hard limit: the 8 bytes of the old text fit, so they can still
            // be copied or written back, while the 1000 new ones do not.
            rlimit lim{64, 64};
            CHILD_CHECK(setrlimit(RLIMIT_FSIZE, &lim) == 0);
            Doc->Data = std::string(1000, 'n');
            Doc->SetModified(true);
            // Exceeding the limit raises SIGXFSZ, which by default ends the process; InChild would
            // report that as a signal instead of an empty string.
            CHILD_CHECK(!Doc->DoSaveDocument(P("keep.txt")));
            CHILD_CHECK(Services.Messages.size() == 1);
            CHILD_CHECK(Services.Messages[0].find(vcl::SysErrorMessage(EFBIG)) != std::string::npos);
            CHILD_CHECK(Doc->Modified());
            return std::string();
        });
        EXPECT_EQ(r, "");
        EXPECT_EQ(ReadFileBytes(P("keep.txt")), "precious");
        EXPECT_TRUE(Leftovers().empty());
        unlink(P("alias.txt").c_str());
    }
}

// As a second user: read-only is what the system's access check says, a
// file of another user is rewritten in place (owner and group stay), and a
// file in a folder we may not write is saved in place with the copy of the
// old contents in the state folder.
TEST_F(DVDocumentsTest, SecondUserAccessAndInPlaceSaves) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as a second user";
    const int uid = 4242, gid = 4242;
    // The second user has to be able to create files in the test folder; then a save that replaced
    // shared.txt by a new file would be possible, and the owner check can tell.
    ASSERT_EQ(chmod(Dir.c_str(), 0777), 0);
    std::string state = P("state");
    ASSERT_EQ(mkdir(state.c_str(), 0700), 0);
    // With mode 0700 the state folder is of use to its owner alone, so it is handed to the user
    // who will save.
    ASSERT_EQ(chown(state.c_str(), uid, gid), 0);
    // Root's 0644 file in a folder the user may write.
    WriteFile(P("roots.txt"), "root's");
    // Root's file the user may write (0666): kept root's.
    WriteFile(P("shared.txt"), "shared", 0666);
    // The user's file in root's folder that the user may not write.
    ASSERT_EQ(mkdir(P("locked").c_str(), 0755), 0);
    WriteFile(P("locked/mine.txt"), "mine", 0644);
    ASSERT_EQ(chown(P("locked/mine.txt").c_str(), uid, gid), 0);
    // Taken before the child runs, since the comparison of inodes below needs the state before the
    // save.
    FileId shared = IdOf(P("shared.txt")), mine = IdOf(P("locked/mine.txt"));

    std::string r = InChild(
        [&] {
            setenv("XDG_STATE_HOME", state.c_str(), 1);
            CHILD_CHECK(Doc->DoOpenDocument(P("roots.txt")));
            CHILD_CHECK(Doc->ReadOnly());
            Doc->SetFilename(P("roots.txt"), false);
            Doc->SetModified(true);
            Services.Answers = {IDOK};
            // FileNames is empty, so the dialog counts as cancelled and nothing is saved.
            CHILD_CHECK(!Doc->FileSave()); // Save As offered, cancelled
            CHILD_CHECK(Services.Messages.size() == 1 &&
                        Services.Messages[0] ==
                            "Die Datei " + P("roots.txt") + " ist schreibgeschützt.");

            CHILD_CHECK(Doc->DoOpenDocument(P("shared.txt")));
            CHILD_CHECK(!Doc->ReadOnly());
            Doc->Data = "shared, changed";
            CHILD_CHECK(Doc->DoSaveDocument(P("shared.txt")));

            Doc->Data = "mine, changed";
            CHILD_CHECK(Doc->DoSaveDocument(P("locked/mine.txt")));
            // Still the one message about roots.txt: both saves went through without a question or
            // an error.
            CHILD_CHECK(Services.Messages.size() == 1);
            return std::string();
        },
        uid, gid);
    EXPECT_EQ(r, "");
    EXPECT_EQ(ReadFileBytes(P("roots.txt")), "root's");
    EXPECT_EQ(ReadFileBytes(P("shared.txt")), "shared, changed");
    FileId s2 = IdOf(P("shared.txt")), m2 = IdOf(P("locked/mine.txt"));
    // A replacement file made by the user would belong to 4242; the same inode and owner 0 show
    // that root's file was rewritten.
    EXPECT_EQ(s2.Inode, shared.Inode);
    EXPECT_EQ(s2.Owner, 0u);
    EXPECT_EQ(s2.Group, 0u);
    EXPECT_EQ(ReadFileBytes(P("locked/mine.txt")), "mine, changed");
    EXPECT_EQ(m2.Inode, mine.Inode);
    EXPECT_EQ(m2.Owner, uid_t(uid));
    // The copy of the old contents went to the state folder and was removed.
    DIR* d = opendir((state + "/kestrix/backup").c_str());
    // That the folder exists at all shows that the save used it; the count below then shows that
    // nothing was left in it.
    ASSERT_NE(d, nullptr);
    int entries = 0;
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') ++entries;
    closedir(d);
    EXPECT_EQ(entries, 0);
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(DVDocumentsTest, OpenReportsMissingFilesAndSkipsEmptyOnes) {
    EXPECT_FALSE(Doc->DoOpenDocument(P("missing.txt")));
    EXPECT_EQ(Services.Messages.at(0), P("missing.txt") + "\r\n" + vcl::SysErrorMessage(ENOENT));
    WriteFile(P("empty.txt"), "");
    Doc->Serialized = 0;
    ASSERT_TRUE(Doc->DoOpenDocument(P("empty.txt")));
    EXPECT_EQ(Doc->Serialized, 0);
    // The old contents were cleared although Serialize did not run, so an empty file does not
    // leave the text of the previous document standing.
    EXPECT_EQ(Doc->Data, "<empty>");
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
    // One answer for each of the next two calls: Cancel gives false and stops the caller, No gives
    // true and lets it go on without saving. The document stays modified, so the third call asks
    // again.
    Services.Answers = {IDCANCEL, IDNO};
    EXPECT_FALSE(Doc->SaveModified());
    EXPECT_TRUE(Doc->SaveModified());
    EXPECT_EQ(Services.Messages[0], "Änderungen in Unbenannt speichern?");
    Doc->SetTitle("Unbenannt3");
    Services.Answers = {IDYES};
    // The document has no file name yet, so Yes leads to the file dialog for one.
    Services.FileNames = {P("saved.txt")};
    Doc->Data = "d";
    EXPECT_TRUE(Doc->SaveModified());
    EXPECT_EQ(Services.Messages[2], "Änderungen in Unbenannt3 speichern?");
    EXPECT_EQ(ReadFileBytes(P("saved.txt")), "d");
    EXPECT_FALSE(Doc->Modified());
}

TEST_F(DVDocumentsTest, DiagnosticsGoToTheDebugChannel) {
    std::vector<std::string> seen;
    // The sink refers to the local list, so the old one is put back before the list goes away.
    auto old = vcl::SetDebugSink([&](std::string_view t) { seen.emplace_back(t); });
    Doc->SetModified(true);
    // Replacing modified contents gives a warning on the debug channel; freeing a modified
    // document below gives the second one.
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
    // The address serves as the frame's identity, so two views count as being in one frame when
    // they share this pointer.
    FakeFrame* Frame;
    explicit FramedView(FakeFrame* f) : Frame(f) {}
    bool IsViewVisible() const override { return true; }
    const void* ParentFrameId() const override { return Frame; }
    // Plays the window's side: it stores the number the document assigns, hands it back when asked
    // and answers other messages with 0.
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
    // A single frame carries no number, which is shown by 0; numbering starts at 1 once there is a
    // second frame.
    EXPECT_EQ(f1.Number, 0);
    Doc->AddView(&b);
    Doc->AddView(&a2); // a second view in the first frame shares its number
    EXPECT_EQ(f1.Number, 1);
    EXPECT_EQ(f2.Number, 2);
    EXPECT_TRUE(Doc->CanCloseFrame(&f1)); // another frame remains: no question
    Doc->RemoveView(&b);
    // Two views remain, but both are in the first frame, so the number goes away: frames are
    // counted, not views.
    EXPECT_EQ(f1.Number, 0);
    // The views live on the stack and the document outlasts them, so they have to be taken out
    // before the test returns.
    Doc->RemoveView(&a);
    Doc->RemoveView(&a2);
}

TEST_F(DVDocumentsTest, SingleViewDocumentRefusesASecondView) {
    TView a, b;
    // Sets doWatchFile as the sole option, and with that the document accepts one view.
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
    // Reports its destruction through a flag outside the object, which can still be read when the
    // document is gone.
    struct Tracked : StringDoc {
        bool* Destroyed;
        explicit Tracked(bool* d) : StringDoc(nullptr), Destroyed(d) {}
        ~Tracked() override { *Destroyed = true; }
    };
    bool destroyed = false;
    // AutoDelete is left at its default here, unlike for the fixture's document, so the test must
    // not free this one itself.
    auto* d = vcl::NewObject<Tracked>(&destroyed);
    TView v;
    d->AddView(&v);
    d->RemoveView(&v); // AutoDelete: the document closes and frees itself
    EXPECT_TRUE(destroyed);
    // The view outlives the document and must not keep a pointer to it.
    EXPECT_EQ(v.GetDocument(), nullptr);
}

} // namespace
