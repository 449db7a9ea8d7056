// Crash recovery: while a document is modified, its unsaved text is written
// to a journal in the user's state folder ($XDG_STATE_HOME/kestrix/recovery),
// so that a crash, a kill or a power cut loses at most the last few seconds.
//
// A journal is one file, mode 0600, written to a temporary name, fsync'ed and
// renamed into place (the folder is fsync'ed too):
//   KXRECOVERY 1
//   file <the document's file name, empty when untitled>
//   title <title>
//   template <template name>
//   time <seconds since the epoch>
//   size <bytes of text>
//   sum <FNV-1a 64 of the text, hex>
//   <empty line>
//   <text>
// Each running instance holds a lock on "<instance>.lock" in the folder; the
// journals "<instance>-<n>.kxr" of an instance whose lock is free were left
// by one that no longer runs and are offered at the next start.
//
// The snapshot of the text is taken on the caller's thread (from the idle
// loop, after a pause in typing); the checksum, the write and the fsync run
// on a worker thread, so a large document holds up the loop only for the copy
// of its text (about 60 ms for 100 MB, see bench/recovery_bench). A text
// larger than StreamAbove is not copied whole: each tick hands the worker
// the next StepBytes of it, and the worker writes them as they come and puts
// the checksum into the header at the end. An edit before the last piece
// abandons that journal (the temporary file goes; the next pause starts
// again), so a journal never mixes two states of the text.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace dv {

class TCustomDocument;

struct TRecoveryEntry {
    std::string Journal; // the journal's path
    std::string FileName;
    std::string Title;
    std::string TemplateName;
    int64_t Time = 0; // seconds since the epoch
    std::string Text;
    std::string Error; // not empty: the journal is damaged (why, in German)
};

class TRecoveryJournals {
public:
    TRecoveryJournals();
    ~TRecoveryJournals();

    // Journals are written only once enabled: the program does so at start.
    // Dir empty: $XDG_STATE_HOME/kestrix/recovery. false (LastError set) when
    // the folder cannot be made or locked.
    bool Enable(const std::string& Dir = {});
    void Disable();
    bool Enabled() const { return FLockFd >= 0; }
    const std::string& Dir() const { return FDir; }

    // A document is journalled once typing paused for PauseMs, and at most
    // every IntervalMs.
    int64_t PauseMs = 1500;
    int64_t IntervalMs = 4000;
    // Texts above StreamAbove bytes are journalled in pieces of StepBytes,
    // one piece a tick.
    int64_t StreamAbove = int64_t(32) << 20;
    size_t StepBytes = size_t(4) << 20;

    // From the idle loop: drops journals of documents no longer modified and
    // starts at most one journal write. true when one was started.
    bool Tick(const std::vector<TCustomDocument*>& Docs);
    // Writes the journal of every modified document whose journal is not
    // current, on this thread (when the program is told to end).
    void WriteAll(const std::vector<TCustomDocument*>& Docs);
    // Waits for the write in flight, if any.
    void Wait();
    // Removes the document's journal (after a write of it in flight).
    void Discard(TCustomDocument& Doc);
    // The document goes: a journal of it written in pieces is abandoned.
    void Forget(const TCustomDocument& Doc);
    // Whether a journal is being written in pieces (for tests).
    bool Streaming() const { return bool(FStream); }
    // While set, Discard keeps the files (the program ends on a signal and
    // its documents close without being saved).
    void SetKeepOnDiscard(bool v) { FKeep = v; }

    // Journals left by instances that no longer run, oldest first. A damaged
    // one comes with Error set and without text.
    std::vector<TRecoveryEntry> Orphans();
    static bool ReadJournal(const std::string& Path, TRecoveryEntry& Entry);
    // Moves a journal into the folder's "damaged" subfolder; the new name.
    std::string SetAside(const std::string& Path);
    void Remove(const std::string& Path);

    std::string LastError; // of the last failed write

    struct TWorker;
    struct TStream;

private:
    std::unique_ptr<TStream> FStream;
    void StartStream(TCustomDocument& Doc);
    // One tick of the journal written in pieces: the next piece, or the end.
    void StepStream();
    void CancelStream();
    bool StartWrite(TCustomDocument& Doc, bool Sync);
    // Drops the lock of an ended instance once none of its journals is left.
    void ForgetIfEnded(const std::string& Dir, const std::string& Instance);
    std::string FDir;
    std::string FInstance;
    int FLockFd = -1;
    int FNext = 1;
    bool FKeep = false;
    std::map<const TCustomDocument*, int64_t> FLastWrite;
    std::unique_ptr<TWorker> FWorker;
};

// The process's journals.
TRecoveryJournals& RecoveryJournals();

} // namespace dv
