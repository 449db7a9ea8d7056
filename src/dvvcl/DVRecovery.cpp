/*
 * Keeps crash-recovery copies of modified documents on disk and finds those that ended instances
 * left behind. Each enabled instance holds an flock on a lock file of its own, and the instance
 * name at the front of a journal's file name ties the two together. Tick, called repeatedly on the
 * window thread, picks at most one document that is due and has a worker thread write it, either
 * whole from one snapshot or, above a size limit, piece by piece over several ticks. Documents are
 * touched on the window thread alone; the workers see copied text. Reading checks size and
 * checksum before any text is offered.
 */
#include "dvvcl/DVRecovery.h"

#include "dvvcl/DVDocuments.h"
#include "platform/core/Files.h"
#include "platform/core/SysUtils.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <chrono>
#include <ctime>
#include <thread>

namespace dv {

namespace {

// A journal is this line, then "key value" lines, an empty line and the raw text. ReadJournal
// demands an exact match of this line, so changing it makes existing journals read as damaged.
constexpr std::string_view kMagic = "KXRECOVERY 1";
constexpr std::string_view kExt = ".kxr";

// 64-bit FNV-1a. TStream::Work repeats the same start value and steps over its pieces, and
// ReadJournal recomputes the sum with this function, so all three must change together. An empty
// text gives the start value itself.
uint64_t Fnv1a(std::string_view s) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : s) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

// One header value may not hold a line break (a file name could).
std::string OneLine(std::string_view v) {
    // The header ends at the first empty line, so a value containing "\n\n" would cut it short,
    // and a single break would start a bogus field.
    std::string r(v);
    std::replace(r.begin(), r.end(), '\n', ' ');
    return r;
}

// Holds copies of everything the worker needs, so the document may be edited or destroyed while
// the job is being written.
struct TJob {
    std::string Path;
    std::string Head; // the header up to the size line
    std::string Text;
};

// Size and checksum complete the header; then header and text go to disk.
// Runs on the worker: the checksum of a large text takes a while.
int WriteJob(const TJob& job) {
    // The size counts bytes, not characters. Both values cover the text alone; the header lines
    // are not part of the checksum.
    std::string head = job.Head + vcl::Format("size %s\nsum %s\n\n", std::to_string(job.Text.size()),
                                              vcl::IntToHex(Fnv1a(job.Text), 16));
    // Mode 0600 because the journal contains the user's text; other accounts must not read it.
    return vcl::WriteFileAtomic(job.Path, {head, job.Text}, 0600);
}

// The instance part of "<instance>-<n>.kxr".
std::string InstanceOf(const std::string& leaf) {
    // Cuts at the last dash: "4711_99-0.kxr" gives "4711_99". A name without a dash, such as
    // "4711_99.lock", gives an empty string, which callers take as "not a journal".
    size_t dash = leaf.rfind('-');
    return dash == std::string::npos ? std::string() : leaf.substr(0, dash);
}

// Whether an instance still holds its lock.
bool InstanceRunning(const std::string& dir, const std::string& instance) {
    std::string lock = dir + "/" + instance + ".lock";
    // Opened without O_CREAT, so asking about an instance whose lock file is gone answers false
    // and leaves no new file behind.
    int fd = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // Only EWOULDBLOCK means that someone holds the lock; any other failure counts as not running.
    // If the lock is obtained here, closing the descriptor gives it up again.
    bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

void DropLock(const std::string& dir, const std::string& instance) {
    ::unlink((dir + "/" + instance + ".lock").c_str());
}

// Returns bare names, including "." and "..", without descending into subfolders; a folder that
// cannot be opened gives an empty list.
std::vector<std::string> Leaves(const std::string& dir) {
    std::vector<std::string> v;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) v.emplace_back(e->d_name);
        closedir(d);
    }
    // readdir has no defined order; sorting gives journals with equal times a fixed order in
    // Orphans, whose final sort is stable.
    std::sort(v.begin(), v.end());
    return v;
}

bool EndsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

} // namespace

// There is no mutex here: while the thread runs, Error and Spare belong to it, and the window
// thread must join before touching them. Path is set before the thread starts and is not used by
// it, so it may be compared at any moment.
struct TRecoveryJournals::TWorker {
    std::thread Thread;
    std::string Path;
    int Error = 0;
    // The last job's text buffer, reused so that a large snapshot does not
    // fault in fresh pages on the GUI thread each time.
    std::string Spare;
    void Join() {
        if (Thread.joinable()) Thread.join();
    }
};

// A journal written in pieces: the window thread queues the text piece by
// piece (Push), the worker writes each with its share of the checksum, and at
// the end puts the checksum into the header, fsyncs and renames the file into
// place. Cancel drops the temporary file.
struct TRecoveryJournals::TStream {
    TCustomDocument* Doc = nullptr;
    uint64_t Stamp = 0; // the document's change stamp when the journal began
    std::string Path;   // the journal's name
    std::string Temp;
    int64_t Size = 0;   // bytes of text announced in the header
    int64_t Pos = 0;    // where the document's next piece starts
    bool AllQueued = false;
    std::thread Thread;
    // Guards Queue, Last, Cancel, Finished and Error, which both threads use. The fields above it
    // belong to the window thread or stay fixed once the worker has started.
    std::mutex M;
    std::condition_variable Cv;
    std::deque<std::string> Queue;
    bool Last = false, Cancel = false, Finished = false;
    int Error = 0;

    // Bounds memory when the disk is slower than the window thread: at most three pieces wait
    // while the worker holds a fourth.
    static constexpr size_t kQueued = 3;

    // The thread keeps a pointer to this object, so the object must stay at its address and
    // outlive the thread: join or Stop before destroying it.
    void Start(std::string head) {
        Thread = std::thread([this, head = std::move(head)] { Work(head); });
    }
    // The window thread is the one that adds pieces, so room found here cannot vanish before its
    // Push; the worker can only make more.
    bool Room() {
        std::lock_guard<std::mutex> l(M);
        return Queue.size() < kQueued;
    }
    // The piece and its last mark go in under one lock, so the worker can tell on taking the final
    // piece that nothing follows.
    void Push(std::string piece, bool last) {
        std::lock_guard<std::mutex> l(M);
        Queue.push_back(std::move(piece));
        Last = last;
        Cv.notify_all();
    }
    bool Done() {
        std::lock_guard<std::mutex> l(M);
        return Finished;
    }
    // Blocks until the worker has finished the piece in hand and removed its temporary file. If
    // the worker was already past its loop, the journal may still be renamed into place.
    void Stop() {
        {
            std::lock_guard<std::mutex> l(M);
            Cancel = true;
            Cv.notify_all();
        }
        if (Thread.joinable()) Thread.join();
    }
    void Work(const std::string& head) {
        // No O_CREAT: the temporary file must exist already. A failed open is kept in err, after
        // which put does nothing, but the loop still drains the queue so that the window thread
        // can finish feeding it.
        int fd = ::open(Temp.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        int err = fd < 0 ? errno : 0;
        auto put = [&](std::string_view d) {
            // write may take fewer bytes than asked, so the rest is offered again; an interrupted
            // call is simply repeated.
            for (size_t done = 0; !err && done < d.size();) {
                ssize_t w = ::write(fd, d.data() + done, d.size() - done);
                if (w < 0 && errno != EINTR) err = errno;
                if (w > 0) done += size_t(w);
            }
        };
        put(head);
        uint64_t sum = 0xcbf29ce484222325ull;
        int64_t written = 0;
        bool cancelled = false;
        for (;;) {
            std::string piece;
            bool last;
            {
                // The lock is held just long enough to take one piece; hashing and writing happen
                // outside it, so Push and Room do not wait for the disk.
                std::unique_lock<std::mutex> l(M);
                Cv.wait(l, [&] { return Cancel || !Queue.empty() || Last; });
                if (Cancel) {
                    cancelled = true;
                    break;
                }
                if (Queue.empty()) break; // Last, and all written
                piece = std::move(Queue.front());
                Queue.pop_front();
                last = Last && Queue.empty();
            }
            for (unsigned char c : piece) {
                sum ^= c;
                sum *= 0x100000001b3ull;
            }
            written += int64_t(piece.size());
            put(piece);
            if (last) break;
        }
        // The header already announces Size. A different total would be rejected by ReadJournal,
        // so it counts as a failure and must not replace the previous journal.
        if (!cancelled && !err && written != Size) err = EIO;
        // The checksum's 16 digits stand just before the header's empty line.
        const std::string hex = vcl::IntToHex(sum, 16);
        // The header ends with 16 digits and two line breaks. With a header of 100 bytes the
        // digits start at 100 - 2 - 16 = 82 and fill bytes 82 to 97. pwrite overwrites the zeros
        // that StartStream put there.
        if (!cancelled && !err &&
            ::pwrite(fd, hex.data(), hex.size(), off_t(head.size() - 2 - hex.size())) !=
                ssize_t(hex.size()))
            err = errno ? errno : EIO;
        // The data must reach the disk before the rename; otherwise a crash could leave the
        // journal's name on an incomplete file.
        if (!cancelled && !err && fsync(fd) != 0) err = errno;
        if (fd >= 0 && ::close(fd) != 0 && !err) err = errno;
        if (!cancelled && !err && ::rename(Temp.c_str(), Path.c_str()) != 0) err = errno;
        // Path is untouched in this case, so an earlier complete journal of the document survives
        // a failed or cancelled write.
        if (cancelled || err) ::unlink(Temp.c_str());
        // The rename itself lasts through a crash only once the directory is synced too.
        if (!cancelled && !err) err = vcl::SyncDirectory(vcl::ExtractFileDir(Path)).Error;
        // Finished is set last, after all file work: once Done returns true, the window thread can
        // join without waiting for the disk.
        std::lock_guard<std::mutex> l(M);
        Error = cancelled ? 0 : err;
        Finished = true;
    }
};

TRecoveryJournals::TRecoveryJournals() : FWorker(std::make_unique<TWorker>()) {}

TRecoveryJournals::~TRecoveryJournals() {
    Disable();
}

TRecoveryJournals& RecoveryJournals() {
    static TRecoveryJournals journals;
    return journals;
}

bool TRecoveryJournals::Enable(const std::string& Dir) {
    // Ends any earlier session first, so switching folders finishes pending writes and releases
    // the old lock.
    Disable();
    // A journal beyond the file-size limit must fail, not end the program.
    vcl::IgnoreFileSizeSignal();
    FDir = Dir.empty() ? vcl::IncludeTrailingPathDelimiter(vcl::XdgStateHome()) + "kestrix/recovery"
                       : Dir;
    if (int e = vcl::MakeOwnerDirs(FDir)) {
        LastError = vcl::Format("Der Ordner %s kann nicht angelegt werden: %s", FDir,
                                vcl::SysErrorMessage(e));
        return false;
    }
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
    // The time is added because the system reuses process ids: a later process with the same id
    // still gets its own name. The name has no dash, which InstanceOf relies on.
    FInstance = std::to_string(getpid()) + "_" + std::to_string(ns);
    std::string lock = FDir + "/" + FInstance + ".lock";
    // The descriptor stays open for the whole session, since the lock lives as long as it does.
    // The system releases it even when the process crashes, which is how other instances notice
    // the end. O_CLOEXEC keeps started programs from holding it on.
    FLockFd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (FLockFd < 0 || flock(FLockFd, LOCK_EX | LOCK_NB) != 0) {
        LastError = vcl::Format("Die Sperre %s kann nicht gesetzt werden: %s", lock,
                                vcl::SysErrorMessage(errno));
        if (FLockFd >= 0) ::close(FLockFd);
        FLockFd = -1;
        return false;
    }
    FKeep = false;
    return true;
}

void TRecoveryJournals::Disable() {
    // Before the lock is released, so that no worker still writes a journal of an instance that
    // others already take for ended.
    Wait();
    if (FLockFd < 0) return;
    ::close(FLockFd);
    FLockFd = -1;
    // Journals left behind (kept at a signal) stay offered through their
    // instance name; the lock file of an instance without journals goes.
    bool any = false;
    for (const std::string& leaf : Leaves(FDir))
        if (EndsWith(leaf, kExt) && InstanceOf(leaf) == FInstance) any = true;
    if (!any) ::unlink((FDir + "/" + FInstance + ".lock").c_str());
    FLastWrite.clear();
    FWorker->Spare = std::string();
}

// Joins the whole-text worker and turns its error into LastError. Error is read after the join and
// then cleared, so one failure is reported once.
void TRecoveryJournals::Wait() {
    // A journal in pieces needs the window thread to go on; it is abandoned.
    CancelStream();
    FWorker->Join();
    if (FWorker->Error)
        LastError = vcl::Format("Das Wiederherstellungsjournal %s kann nicht geschrieben werden: %s",
                                FWorker->Path, vcl::SysErrorMessage(FWorker->Error));
    FWorker->Error = 0;
}

// The worker must be joined before this call: Spare is taken from it, and assigning to a thread
// that is still joinable ends the program. Returns false, with the document's journal and stamp
// unchanged, when the document gives no text.
bool TRecoveryJournals::StartWrite(TCustomDocument& Doc, bool Sync) {
    TJob job;
    job.Text = std::move(FWorker->Spare);
    if (!Doc.GetRecoveryText(job.Text)) return false;
    std::string path = Doc.RecoveryJournal();
    // A document keeps its journal name, so each later write replaces the one before. A new name
    // looks like "4711_99-3.kxr" when FNext is 3.
    if (path.empty()) path = FDir + "/" + FInstance + "-" + std::to_string(FNext++) + std::string(kExt);
    std::string templ = Doc.Template() ? Doc.Template()->Name() : std::string();
    job.Path = path;
    job.Head = vcl::Format("%s\nfile %s\ntitle %s\ntemplate %s\ntime %s\n", kMagic,
                           OneLine(Doc.Filename()), OneLine(Doc.Title()), OneLine(templ),
                           std::to_string(int64_t(std::time(nullptr))));
    // Recorded before the write, so following ticks skip this document until its change stamp
    // moves again.
    Doc.SetRecoveryJournal(path, Doc.ChangeStamp());
    FWorker->Path = path;
    if (Sync) {
        FWorker->Error = WriteJob(job);
        FWorker->Spare = std::move(job.Text);
        Wait();
        return true;
    }
    TWorker* w = FWorker.get();
    w->Thread = std::thread([w, job = std::move(job)]() mutable {
        w->Error = WriteJob(job);
        w->Spare = std::move(job.Text);
    });
    return true;
}

// Returns true when it advanced or started a journal, false when nothing was due or journals are
// disabled.
bool TRecoveryJournals::Tick(const std::vector<TCustomDocument*>& Docs) {
    if (!Enabled()) return false;
    // The clock of TCustomDocument::LastChangeMs.
    const int64_t NowMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count();
    // A document without unsaved changes has nothing to recover, so its journal goes.
    for (TCustomDocument* d : Docs)
        if (!d->Modified() && !d->RecoveryJournal().empty()) d->DiscardRecoveryJournal();
    if (FStream) {
        StepStream();
        return true;
    }
    for (TCustomDocument* d : Docs) {
        if (!d->Modified() || d->ChangeStamp() == d->RecoveryStamp()) continue;
        // A save under way makes the journal unnecessary (and its text
        // cannot change meanwhile).
        if (d->Saving()) continue;
        // Two limits: the document must have been left alone for PauseMs, and its last journal
        // must have been started at least IntervalMs ago.
        if (NowMs - d->LastChangeMs() < PauseMs) continue;
        auto last = FLastWrite.find(d);
        if (last != FLastWrite.end() && NowMs - last->second < IntervalMs) continue;
        // One write at a time; the next tick comes soon enough.
        if (FWorker->Thread.joinable()) Wait();
        if (d->RecoverySize() > StreamAbove) {
            StartStream(*d);
            // Noted even when the stream could not start or is cancelled later, so the next
            // attempt comes after IntervalMs and not on the very next tick.
            FLastWrite[d] = NowMs;
            return bool(FStream);
        }
        if (!StartWrite(*d, false)) continue;
        FLastWrite[d] = NowMs;
        return true;
    }
    return false;
}

void TRecoveryJournals::WriteAll(const std::vector<TCustomDocument*>& Docs) {
    if (!Enabled()) return;
    Wait(); // a journal in pieces is abandoned and written whole below
    // An abandoned stream never recorded its stamp, so its document still counts as unwritten and
    // is included. Each write is finished before the next begins.
    for (TCustomDocument* d : Docs)
        if (d->Modified() && d->ChangeStamp() != d->RecoveryStamp()) StartWrite(*d, true);
}

// To be called before a document is destroyed: the stream and FLastWrite hold its bare address,
// and a new document at the same address would inherit the old time. A whole-text job needs no
// care, as it owns its data.
void TRecoveryJournals::Forget(const TCustomDocument& Doc) {
    if (FStream && FStream->Doc == &Doc) CancelStream();
    FLastWrite.erase(&Doc);
}

void TRecoveryJournals::CancelStream() {
    if (!FStream) return;
    FStream->Stop();
    FStream.reset();
}

// On return FStream is set, with the first piece queued, unless no temporary file could be made;
// then LastError says why.
void TRecoveryJournals::StartStream(TCustomDocument& Doc) {
    auto st = std::make_unique<TStream>();
    st->Doc = &Doc;
    st->Stamp = Doc.ChangeStamp();
    st->Size = Doc.RecoverySize();
    st->Path = Doc.RecoveryJournal();
    if (st->Path.empty())
        st->Path = FDir + "/" + FInstance + "-" + std::to_string(FNext++) + std::string(kExt);
    // In the journal's own folder, because rename replaces a file in one step only within one file
    // system.
    st->Temp = vcl::GetTempFileName(FDir, "kxr");
    if (st->Temp.empty()) {
        LastError = vcl::Format("Das Wiederherstellungsjournal %s kann nicht geschrieben werden: %s",
                                st->Path, vcl::SysErrorMessage(errno));
        return;
    }
    const std::string templ = Doc.Template() ? Doc.Template()->Name() : std::string();
    std::string head = vcl::Format("%s\nfile %s\ntitle %s\ntemplate %s\ntime %s\n", kMagic,
                                   OneLine(Doc.Filename()), OneLine(Doc.Title()), OneLine(templ),
                                   std::to_string(int64_t(std::time(nullptr))));
    // Sixteen zeros hold the place of the checksum, which is known only after the last piece.
    // Their number must match the digits Work writes over them.
    head += vcl::Format("size %s\nsum %s\n\n", std::to_string(st->Size), std::string(16, '0'));
    st->Start(std::move(head));
    FStream = std::move(st);
    StepStream();
}

// Does at most one piece per call, which keeps the window responsive during a large journal.
// FStream must be set; it may be empty afterwards, and then st no longer refers to anything.
void TRecoveryJournals::StepStream() {
    TStream& st = *FStream;
    // Checked before the edit test below: a finished file holds one consistent text, even if the
    // document has changed since its last piece was read.
    if (st.Done()) {
        st.Thread.join();
        if (st.Error) {
            LastError = vcl::Format(
                "Das Wiederherstellungsjournal %s kann nicht geschrieben werden: %s", st.Path,
                vcl::SysErrorMessage(st.Error));
        } else {
            // Takes the stamp from the start of the journal, not the current one. If the document
            // was edited meanwhile, the stamps differ and a later tick writes it again.
            st.Doc->SetRecoveryJournal(st.Path, st.Stamp);
        }
        FStream.reset();
        return;
    }
    // An edit since the first piece: this journal would mix two texts.
    if (st.Doc->ChangeStamp() != st.Stamp || !st.Doc->Modified() || st.Doc->Saving()) {
        CancelStream();
        return;
    }
    // With all pieces queued or the queue full, this call leaves the worker to catch up.
    if (st.AllQueued || !st.Room()) return;
    std::string piece;
    piece.reserve(StepBytes + 4096);
    st.AllQueued = st.Doc->GetRecoveryPiece(st.Pos, piece, StepBytes);
    st.Push(std::move(piece), st.AllQueued);
}

void TRecoveryJournals::Discard(TCustomDocument& Doc) {
    if (FStream && FStream->Doc == &Doc) CancelStream();
    FLastWrite.erase(&Doc);
    // Gives the large buffer back once no document has a write on record. While the thread is
    // joinable, Spare may be in use by it.
    if (FLastWrite.empty() && !FWorker->Thread.joinable()) FWorker->Spare = std::string();
    const std::string& path = Doc.RecoveryJournal();
    if (path.empty()) return;
    // A write of this journal may be under way; it must not bring it back.
    if (FWorker->Path == path) Wait();
    // With FKeep set the file stays on disk, to be offered by Orphans later.
    if (!FKeep) Remove(path);
}

void TRecoveryJournals::Remove(const std::string& Path) {
    ::unlink(Path.c_str());
    std::string dir = vcl::ExtractFileDir(Path);
    // After the unlink, so that the journal just removed no longer counts as a reason to keep its
    // instance's lock file.
    ForgetIfEnded(dir, InstanceOf(vcl::ExtractFileName(Path)));
    vcl::SyncDirectory(dir);
}

// Removes the lock file of an ended instance together with its last journal. This instance and
// running ones keep theirs: unlinking a held lock would make its owner look ended to the others.
void TRecoveryJournals::ForgetIfEnded(const std::string& Dir, const std::string& Instance) {
    if (Instance.empty() || Instance == FInstance || InstanceRunning(Dir, Instance)) return;
    for (const std::string& leaf : Leaves(Dir))
        if (EndsWith(leaf, kExt) && InstanceOf(leaf) == Instance) return;
    DropLock(Dir, Instance);
}

// Fills Entry and returns true, or returns false with Error set and Text empty. Entry.Journal is
// set either way, so a damaged journal can still be shown and moved.
bool TRecoveryJournals::ReadJournal(const std::string& Path, TRecoveryEntry& Entry) {
    Entry = TRecoveryEntry();
    Entry.Journal = Path;
    auto damaged = [&](std::string why) {
        Entry.Error = std::move(why);
        Entry.Text.clear();
        return false;
    };
    vcl::TMemoryStream m;
    try {
        m.LoadFromFile(Path);
    } catch (const std::exception& e) {
        return damaged(e.what());
    }
    const std::string& data = m.Data();
    size_t end = data.find("\n\n");
    if (data.compare(0, kMagic.size() + 1, std::string(kMagic) + "\n") != 0 ||
        end == std::string::npos)
        return damaged("Kopf fehlt");
    std::map<std::string, std::string> fields;
    // Splits at the first space only, so "title My notes" gives "title" and "My notes". The break
    // found at end closes the last field; the loop then stops at end + 1.
    for (size_t i = kMagic.size() + 1; i < end + 1;) {
        size_t nl = data.find('\n', i);
        std::string line = data.substr(i, nl - i);
        size_t sp = line.find(' ');
        fields[line.substr(0, sp)] = sp == std::string::npos ? "" : line.substr(sp + 1);
        i = nl + 1;
    }
    // The whole value must be a number: "12x" is refused although from_chars reads 12 from it. A
    // missing field is empty and refused too.
    auto number = [&](const char* key, int64_t& v) {
        const std::string& s = fields[key];
        auto r = std::from_chars(s.data(), s.data() + s.size(), v);
        return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
    };
    int64_t size = -1;
    if (!fields.count("size") || !number("size", size) || size < 0 || !fields.count("sum") ||
        !number("time", Entry.Time))
        return damaged("Kopf unvollständig");
    std::string_view text = std::string_view(data).substr(end + 2);
    // Compared before the checksum, so a cut-off file is reported with both byte counts and not
    // just as a wrong sum.
    if (int64_t(text.size()) != size)
        return damaged(vcl::Format("%s statt %s Bytes Text", std::to_string(text.size()),
                                   std::to_string(size)));
    if (vcl::IntToHex(Fnv1a(text), 16) != fields["sum"]) return damaged("Prüfsumme falsch");
    Entry.FileName = fields["file"];
    Entry.Title = fields["title"];
    Entry.TemplateName = fields["template"];
    Entry.Text.assign(text);
    return true;
}

// Lists the journals of ended instances, oldest first, and tidies the folder on the way. Works
// before Enable too, using the default folder.
std::vector<TRecoveryEntry> TRecoveryJournals::Orphans() {
    std::vector<TRecoveryEntry> result;
    std::string dir = FDir.empty() ? vcl::IncludeTrailingPathDelimiter(vcl::XdgStateHome()) +
                                         "kestrix/recovery"
                                   : FDir;
    // Remembers each answer, so all files of one instance are treated alike within this call even
    // if that instance ends during it.
    std::map<std::string, bool> running;
    auto isRunning = [&](const std::string& instance) {
        auto it = running.find(instance);
        if (it == running.end())
            it = running.emplace(instance, instance == FInstance || InstanceRunning(dir, instance))
                     .first;
        return it->second;
    };
    std::map<std::string, bool> hasJournals;
    for (const std::string& leaf : Leaves(dir)) {
        std::string instance = InstanceOf(leaf);
        if (instance.empty() || isRunning(instance)) continue;
        if (EndsWith(leaf, kExt)) {
            hasJournals[instance] = true;
            TRecoveryEntry e;
            // The result is ignored on purpose: a damaged journal is listed as well, with its
            // Error telling why.
            ReadJournal(dir + "/" + leaf, e);
            result.push_back(std::move(e));
        } else if (leaf.find(std::string(kExt) + ".") != std::string::npos) {
            // A journal half written when its instance ended: the one before it stands.
            ::unlink((dir + "/" + leaf).c_str());
        }
    }
    // The locks of ended instances that left nothing behind.
    for (const std::string& leaf : Leaves(dir))
        if (EndsWith(leaf, ".lock")) {
            // Five is the length of ".lock": "4711_99.lock" gives "4711_99", the same key the
            // journals entered above.
            std::string instance = leaf.substr(0, leaf.size() - 5);
            if (!hasJournals.count(instance) && !isRunning(instance)) DropLock(dir, instance);
        }
    std::stable_sort(result.begin(), result.end(),
                     [](const TRecoveryEntry& a, const TRecoveryEntry& b) { return a.Time < b.Time; });
    return result;
}

// Moves a journal into the subfolder "damaged", which Orphans does not search, so it is not
// offered again. Returns the new path, or the old one when the move fails; a file of the same name
// there is replaced.
std::string TRecoveryJournals::SetAside(const std::string& Path) {
    std::string dir = vcl::ExtractFileDir(Path) + "/damaged";
    vcl::MakeOwnerDirs(dir);
    std::string to = dir + "/" + vcl::ExtractFileName(Path);
    if (::rename(Path.c_str(), to.c_str()) != 0) return Path;
    ForgetIfEnded(vcl::ExtractFileDir(Path), InstanceOf(vcl::ExtractFileName(Path)));
    return to;
}

} // namespace dv
