#include "dvvcl/DVDocuments.h"

#include "dvvcl/DVRecovery.h"
#include "platform/core/Debug.h"
#include "platform/core/Files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace dv {

using vcl::Format;

VCL_IMPLEMENT_CLASS(TUpdateContext, vcl::TObject)
VCL_IMPLEMENT_ABSTRACT_CLASS(TMirrorStream, vcl::THandleStream)
VCL_IMPLEMENT_ABSTRACT_CLASS(TArchive, vcl::TObject)
VCL_IMPLEMENT_ABSTRACT_CLASS(TCustomDocTemplate, vcl::TComponent)
VCL_IMPLEMENT_CLASS(TCustomDocument, vcl::TComponent)

// ---- services

namespace {

// Stands in until the document manager installs itself: answers every box with
// its safest button and refuses file dialogs, so nothing is saved or discarded
// on a guess.
class TDefaultDocServices final : public TDocServices {
public:
    int MessageBox(std::string_view text, uint32_t flags) override {
        vcl::OutputDebugString(text);
        switch (flags & 0xF) {
        case MB_YESNOCANCEL:
        case MB_OKCANCEL:
            return IDCANCEL;
        case MB_YESNO:
            return IDNO;
        default:
            return IDOK;
        }
    }
    bool DoPromptFileName(std::string&, TFileDialogKind, TCustomDocument*,
                          TCustomDocTemplate*) override {
        return false;
    }
};

TDocServices*& CurrentServices() {
    static TDefaultDocServices defaults;
    static TDocServices* current = &defaults;
    return current;
}

TDocServices* DefaultServices() {
    static TDefaultDocServices defaults;
    return &defaults;
}

// Sets a state bit for the lifetime of the guard.
struct TStateBit {
    uint8_t& State;
    uint8_t Bit;
    TStateBit(uint8_t& state, uint8_t bit) : State(state), Bit(bit) { State |= Bit; }
    ~TStateBit() { State &= uint8_t(~Bit); }
};

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void Diagnostic(const vcl::TObject* who, std::string_view text) {
    vcl::OutputDebugString(who->ClassName() + " " + std::string(text));
}

} // namespace

TDocServices& DocServices() {
    return *CurrentServices();
}

TDocServices* SetDocServices(TDocServices* services) {
    TDocServices* old = CurrentServices();
    CurrentServices() = services ? services : DefaultServices();
    return old;
}

// ---- TMirrorStream

TMirrorStream::TMirrorStream(std::string_view name, uint16_t mode)
    : THandleStream(vcl::OpenFileHandle(name, mode)) {
    if (FHandle < 0) {
        int code = errno;
        throw EMStreamError(code, vcl::SysErrorMessage(code));
    }
}

TMirrorStream::~TMirrorStream() {
    if (FHandle >= 0) ::close(FHandle);
}

// ---- TArchive

TArchive::TArchive(vcl::TStream* stream, TArchiveMode mode)
    : FStream(stream), FStoring(mode == amStore), FLoading(mode == amLoad) {}

// ---- TView

TView::~TView() {
    if (FDocument) FDocument->RemoveView(this);
}

void TView::SetDocument(TCustomDocument* doc) {
    if (doc == FDocument) return;
    if (FDocument) FDocument->RemoveView(this);
    if (doc) doc->AddView(this);
}

void TView::DoUpdateView(TView* Source, TUpdateContext* Context, uint32_t Flags) {
    if (OnUpdateView) OnUpdateView(this, Source, Context, Flags);
}

void TView::PreCloseFrame() {}

// ---- TCustomDocTemplate

int TCustomDocTemplate::FilterExtensionCount() const {
    if (FFilterExtensions.empty()) return 0;
    return int(std::count(FFilterExtensions.begin(), FFilterExtensions.end(), '|')) + 1;
}

std::string TCustomDocTemplate::GetFilterExtension(int index) const {
    size_t start = 0;
    for (int i = 0; i < index; ++i) {
        size_t bar = FFilterExtensions.find('|', start);
        if (bar == std::string::npos) return {};
        start = bar + 1;
    }
    size_t end = FFilterExtensions.find('|', start);
    return FFilterExtensions.substr(start, end == std::string::npos ? end : end - start);
}

// ---- TCustomDocument

TCustomDocument::TCustomDocument(vcl::TComponent* AOwner) : TComponent(AOwner) {}

void TCustomDocument::AfterConstruction() {
    DeleteContents();
    TComponent::AfterConstruction();
}

bool TCustomDocument::GetRecoveryPiece(int64_t& Pos, std::string& Out, size_t) {
    std::string text;
    if (Pos == 0 && GetRecoveryText(text)) Out += text;
    Pos = 1;
    return true;
}

void TCustomDocument::BeforeDestruction() {
    RecoveryJournals().Forget(*this);
    // Here the object is still whole, so the diagnostic names its real class.
    if (FModified) Diagnostic(this, "Warnung: Zerstöre ein ungespeichertes Document.");
    TComponent::BeforeDestruction();
}

TCustomDocument::~TCustomDocument() {
    DisconnectViews();
    if (FTemplate) FTemplate->RemoveDocument(this);
}

void TCustomDocument::AddView(TView* view) {
    if (!view || view->FDocument || std::find(FViews.begin(), FViews.end(), view) != FViews.end())
        throw vcl::EAssertionFailed("AddView: view is nil, attached or listed already");
    if (!(FOptions & doAllowMultipleViews) && !FViews.empty())
        throw EViewError("Besitze schon eine View");
    FViews.push_back(view);
    view->FDocument = this;
    DoViewListChanged();
}

void TCustomDocument::RemoveView(TView* view) {
    auto it = std::find(FViews.begin(), FViews.end(), view);
    if (it == FViews.end() || view->FDocument != this)
        throw vcl::EAssertionFailed("RemoveView: the view does not belong to this document");
    FViews.erase(it);
    view->FDocument = nullptr;
    DoViewListChanged();
}

void TCustomDocument::DisconnectViews() {
    for (TView* v : FViews) v->FDocument = nullptr;
    FViews.clear();
}

void TCustomDocument::DoViewListChanged() {
    if (OnViewListChanged) OnViewListChanged(this);
    if (!FViews.empty() || !FAutoDelete)
        UpdateFrameCounts();
    else
        DoCloseDocument();
}

void TCustomDocument::UpdateAllViews(TView* Source, TUpdateContext* Context, uint32_t Flags) {
    if (FUpdateCount > 0) return;
    // A view may detach itself while handling the hint; walk a copy.
    std::vector<TView*> views = FViews;
    for (TView* v : views)
        if (std::find(FViews.begin(), FViews.end(), v) != FViews.end())
            v->UpdateView(Source, Context, Flags);
}

void TCustomDocument::UpdateFrameCounts() {
    auto framed = [](TView* v) { return v->IsViewVisible() && v->ParentFrameId(); };
    for (TView* v : FViews)
        if (framed(v)) v->PerformFrame(DVSetNFrame, -1, 0);
    int n = 0;
    for (TView* v : FViews)
        if (framed(v) && v->PerformFrame(DVGetNFrame, 0, 0) == -1)
            v->PerformFrame(DVSetNFrame, ++n, 0);
    int j = 1;
    for (TView* v : FViews) {
        if (!framed(v) || v->PerformFrame(DVGetNFrame, 0, 0) != j) continue;
        if (n == 1) v->PerformFrame(DVSetNFrame, 0, 0);
        v->PerformFrame(DVUpdateFrameTitle, 1, 0);
        ++j;
    }
}

void TCustomDocument::SetModified(bool value) {
    if (value) {
        ++FChangeStamp;
        FLastChangeMs = NowMs();
    }
    if (FModified == value) return;
    FModified = value;
    if (value) FUntouched = false;
    UpdateFrameCounts();
}

void TCustomDocument::SetFilename(std::string_view name, bool addToRecentFiles) {
    FFilename = vcl::ExpandFileName(name);
    FPathName = vcl::ExtractFilePath(FFilename);
    SetTitle(vcl::ExtractFileName(FFilename));
    if (addToRecentFiles) DocServices().AddToRecentFileList(FFilename);
    if (FOptions & doWatchFile) DocServices().WatchFile(this, FFilename);
}

void TCustomDocument::SetTitle(std::string_view title) {
    if (FTitle == title) return;
    FTitle = title;
    UpdateFrameCounts();
}

vcl::TStream* TCustomDocument::GetStream(std::string_view name, uint16_t mode) {
    return new TMirrorStream(name, mode);
}

void TCustomDocument::ReleaseStream(vcl::TStream* stream) {
    vcl::Free(stream);
}

void TCustomDocument::ReportSaveLoadException(std::string_view name, bool saving,
                                              std::string_view defaultFormat,
                                              const std::exception& e) {
    std::string text;
    // Errors that carry the system's text show it under the file name; read
    // and write failures of the stream do too, so a full disk says so.
    if (dynamic_cast<const EMStreamError*>(&e) || dynamic_cast<const vcl::EReadError*>(&e) ||
        dynamic_cast<const vcl::EWriteError*>(&e) || dynamic_cast<const vcl::EOSError*>(&e))
        text = std::string(name) + "\r\n" + e.what();
    else
        text = Format(defaultFormat, name);
    DocServices().MessageBox(text, MB_OK | MB_ICONERROR);
}

std::string TCustomDocument::NotRegularText(std::string_view name, vcl::TFileKind kind,
                                            bool saving) {
    return Format(saving ? "%s\r\nDiese Datei ist %s. Gespeichert wird nur in gewöhnliche Dateien."
                         : "%s\r\nDiese Datei ist %s. Geöffnet werden nur gewöhnliche Dateien.",
                  name, vcl::FileKindText(kind));
}

std::string TCustomDocument::BackupFileName(std::string_view name) {
    std::string ext = vcl::ExtractFileExt(name);
    if (ext.empty()) return std::string(name) + "~";
    return std::string(name.substr(0, name.size() - ext.size())) + ".~" + ext.substr(1);
}

namespace {

// The folder of a file name; "." for a bare name.
std::string FolderOf(const std::string& name) {
    std::string d = vcl::ExtractFileDir(name);
    return d.empty() ? std::string(".") : d;
}

EMStreamError SystemError(int code, std::string_view what = {}) {
    std::string text = vcl::SysErrorMessage(code);
    return EMStreamError(code, what.empty() ? text : Format(std::string(what), text));
}

// ---- saving beside the window thread

// The save's step: bytes per piece handed to the writer, and the most the
// window thread goes without running its events.
size_t gSaveStepBytes = size_t(4) << 20;
int gSavePumpMs = 20;
// Documents being saved; while any is, no other save starts.
std::atomic<int> gSaving{0};
// The name of the one being saved, for the notes.
std::string gSavingName;

constexpr const char* kEditWhileSaving =
    "%s wird gerade gespeichert; Änderungen sind erst danach wieder möglich.";
constexpr const char* kBusySaving = "Bitte warten: %s wird gerade gespeichert.";

using TClock = std::chrono::steady_clock;

// What Serialize writes goes in pieces to a worker thread, which writes them
// to the target stream and at the end makes them durable (fsync). The window
// thread only copies bytes; while it waits for room in the queue or for the
// worker to finish it runs the window events every few milliseconds, so a
// write() or an fsync() that takes seconds never holds the windows.
class TSaveStream final : public vcl::TStream {
public:
    TSaveStream(vcl::TStream& target, std::function<void(int64_t)> pump)
        : FTarget(target), FPump(std::move(pump)), FLastPump(TClock::now()) {
        FWorker = std::thread([this] { Work(); });
    }
    ~TSaveStream() override {
        {
            std::lock_guard<std::mutex> l(FMutex);
            FStop = true;
        }
        FCv.notify_all();
        FWorker.join();
    }
    int64_t Read(void*, int64_t) override {
        errno = EBADF;
        return -1;
    }
    int64_t Seek(int64_t offset, vcl::TSeekOrigin origin) override {
        if (offset == 0 && origin == vcl::soCurrent) return FQueued + int64_t(FPiece.size());
        errno = ESPIPE;
        return -1;
    }
    int64_t Write(const void* buffer, int64_t count) override {
        const char* p = static_cast<const char*>(buffer);
        for (int64_t left = count; left > 0;) {
            const size_t room = gSaveStepBytes - FPiece.size();
            const size_t n = std::min(size_t(left), room);
            FPiece.append(p, n);
            p += n;
            left -= int64_t(n);
            if (FPiece.size() >= gSaveStepBytes) Push();
        }
        if (TClock::now() - FLastPump >= std::chrono::milliseconds(gSavePumpMs)) Pump();
        return count;
    }
    // Writes what is left and waits for it and the fsync; the first error of
    // the worker is raised here (or by the Write that found it).
    void Finish() {
        if (!FPiece.empty()) Push();
        std::unique_lock<std::mutex> l(FMutex);
        FFlush = true;
        FCv.notify_all();
        WaitPumping(l, [&] { return FFlushed; });
        if (FError) std::rethrow_exception(FError);
    }

private:
    static constexpr size_t kQueued = 4; // pieces waiting for the worker at most
    vcl::TStream& FTarget;
    std::function<void(int64_t)> FPump;
    TClock::time_point FLastPump;
    std::thread FWorker;
    std::mutex FMutex;
    std::condition_variable FCv;
    std::deque<std::string> FQueue, FSpare;
    std::string FPiece;
    int64_t FQueued = 0;                     // bytes handed to the worker
    int64_t FDone = 0;                       // bytes the worker wrote (under FMutex)
    bool FStop = false, FFlush = false, FFlushed = false;
    std::exception_ptr FError;

    void Pump() {
        int64_t done;
        {
            std::lock_guard<std::mutex> l(FMutex);
            done = FDone;
        }
        FPump(done);
        FLastPump = TClock::now();
    }
    // Waits until ready() holds, running the window events in between.
    template <class F> void WaitPumping(std::unique_lock<std::mutex>& l, F ready) {
        while (!ready()) {
            const auto due = FLastPump + std::chrono::milliseconds(gSavePumpMs);
            if (FCv.wait_until(l, due, ready)) break;
            l.unlock();
            Pump();
            l.lock();
        }
    }
    void Push() {
        std::unique_lock<std::mutex> l(FMutex);
        WaitPumping(l, [&] { return FQueue.size() < kQueued || FError; });
        if (FError) std::rethrow_exception(FError);
        FQueued += int64_t(FPiece.size());
        FQueue.push_back(std::move(FPiece));
        // A used piece comes back, so its pages are not faulted in again.
        FPiece = FSpare.empty() ? std::string() : std::move(FSpare.front());
        if (!FSpare.empty()) FSpare.pop_front();
        FPiece.clear();
        FPiece.reserve(gSaveStepBytes);
        FCv.notify_all();
    }
    void Work() {
        std::unique_lock<std::mutex> l(FMutex);
        for (;;) {
            FCv.wait(l, [&] { return FStop || !FQueue.empty() || (FFlush && !FFlushed); });
            if (FStop) return;
            if (!FQueue.empty()) {
                std::string piece = std::move(FQueue.front());
                FQueue.pop_front();
                const bool failed = bool(FError);
                l.unlock();
                std::exception_ptr error;
                if (!failed) {
                    try {
                        FTarget.WriteBuffer(piece.data(), int64_t(piece.size()));
                    } catch (...) {
                        error = std::current_exception();
                    }
                }
                l.lock();
                if (error && !FError) FError = error;
                FDone += int64_t(piece.size());
                FSpare.push_back(std::move(piece));
                FCv.notify_all();
                continue;
            }
            l.unlock();
            int code = 0;
            if (!FError && !FTarget.Flush()) code = errno;
            l.lock();
            if (code && !FError) FError = std::make_exception_ptr(SystemError(code));
            FFlushed = true;
            FCv.notify_all();
        }
    }
};

// Holds the saving state of a document and the count of saves under way.
struct TSavingGuard {
    uint8_t& State;
    TSavingGuard(uint8_t& state, std::string name) : State(state) {
        State |= dsSaving;
        ++gSaving;
        gSavingName = std::move(name);
    }
    ~TSavingGuard() {
        State &= uint8_t(~dsSaving);
        --gSaving;
        gSavingName.clear();
    }
};

// "Bitte warten: <the document being saved> wird gerade gespeichert."
std::string BusySaving() {
    return Format(kBusySaving, gSavingName);
}

} // namespace

bool TCustomDocument::AnySaving() {
    return gSaving.load() > 0;
}

void TCustomDocument::SetSaveStep(size_t bytes, int pumpMs) {
    gSaveStepBytes = std::max<size_t>(bytes, 1);
    gSavePumpMs = std::max(pumpMs, 0);
}

bool TCustomDocument::RefuseWhileSaving() {
    if (!(FState & dsSaving)) return false;
    DocServices().ShowStatus(Format(kEditWhileSaving, FTitle.empty() ? FFilename : FTitle));
    return true;
}

void TCustomDocument::PumpSave(int64_t done) {
    FSaveDone = done;
    DocServices().SaveProgress(this, done, FSaveTotal, false);
    DocServices().ProcessMessages();
}

vcl::TFileResult TCustomDocument::RunAside(const std::function<vcl::TFileResult()>& work) {
    std::mutex m;
    std::condition_variable cv;
    bool finished = false;
    vcl::TFileResult result;
    std::thread worker([&] {
        vcl::TFileResult r = work();
        std::lock_guard<std::mutex> l(m);
        result = r;
        finished = true;
        cv.notify_all();
    });
    {
        std::unique_lock<std::mutex> l(m);
        while (!cv.wait_for(l, std::chrono::milliseconds(gSavePumpMs), [&] { return finished; })) {
            l.unlock();
            PumpSave(FSaveDone);
            l.lock();
        }
    }
    worker.join();
    return result;
}

bool TCustomDocument::DoOpenDocument(std::string_view name) {
    if (RefuseWhileSaving()) return false;
    if (FModified)
        Diagnostic(this, "Warnung: DoOpenDocument ersetzt ein ungespeichertes Document.");
    TStateBit loading(FState, dsLoading);
    TWaitCursor wait;
    const std::string_view openFailed = "Kann Dokument %s nicht öffnen.";

    // The kind is looked at without opening: open() on a FIFO would wait for a writer.
    const vcl::TFileAttr attr = vcl::GetFileAttr(name);
    if (attr.Exists && attr.Kind != vcl::fkRegular) {
        DocServices().MessageBox(NotRegularText(name, attr.Kind, false), MB_OK | MB_ICONERROR);
        return false;
    }
    vcl::TStream* raw = nullptr;
    try {
        raw = GetStream(name, vcl::fmOpenRead | vcl::fmShareDenyNone);
    } catch (const std::exception& e) {
        ReportSaveLoadException(name, false, openFailed, e);
        return false;
    }
    DeleteContents();
    SetModified(false);
    FReadOnly = attr.ReadOnly;
    try {
        TArchive archive(raw, amLoad);
        if (raw->Size() != 0) Serialize(archive);
        archive.Close();
    } catch (const std::exception& e) {
        ReleaseStream(raw);
        DeleteContents();
        ReportSaveLoadException(name, false, openFailed, e);
        return false;
    }
    ReleaseStream(raw);
    FState &= uint8_t(~dsLoading);
    SetModified(false);
    return true;
}

bool TCustomDocument::LoadRecoveryText(std::string_view text) {
    if (RefuseWhileSaving()) return false;
    TStateBit loading(FState, dsLoading);
    vcl::TMemoryStream stream;
    stream.Data().assign(text);
    DeleteContents();
    try {
        TArchive archive(&stream, amLoad);
        if (stream.Size() != 0) Serialize(archive);
    } catch (const std::exception&) {
        DeleteContents();
        return false;
    }
    FState &= uint8_t(~dsLoading);
    SetModified(true);
    return true;
}

void TCustomDocument::DiscardRecoveryJournal() {
    if (FRecoveryJournal.empty()) return;
    RecoveryJournals().Discard(*this);
    FRecoveryJournal.clear();
    FRecoveryStamp = 0;
}

void TCustomDocument::WriteContents(vcl::TStream* stream) {
    TSaveStream aside(*stream, [this](int64_t done) { PumpSave(done); });
    TArchive archive(&aside, amStore);
    Serialize(archive);
    archive.Close();
    // The new contents must be on disk before they count as saved.
    aside.Finish();
    FWritten = true;
}

bool TCustomDocument::MakeBackup(std::string_view name, const std::string& target) {
    if (!DocServices().CreateBackupFiles()) return true;
    std::string backup = BackupFileName(name);
    vcl::DeleteFile(backup);
    if (auto r = RunAside([&] { return vcl::CopyFile(target, backup, false); }); !r) {
        DocServices().MessageBox(
            Format("%s\r\nDie Sicherungsdatei %s kann nicht angelegt werden: %s", name, backup,
                   vcl::SysErrorMessage(r.Error)),
            MB_OK | MB_ICONERROR);
        return false;
    }
    return true;
}

bool TCustomDocument::DoSaveDocument(std::string_view name) {
    // The windows run on while a save writes; one save at a time.
    if (AnySaving()) {
        DocServices().ShowStatus(BusySaving());
        return false;
    }
    // A write beyond the file-size limit must fail, not end the program.
    vcl::IgnoreFileSizeSignal();
    if (FOptions & doWatchFile) DocServices().UnwatchFile(this, FFilename);
    TWaitCursor wait;
    TSavingGuard saving(FState, FTitle.empty() ? std::string(name) : FTitle);
    FSaveTotal = SaveSizeHint();
    FSaveDone = 0;

    // Saving through a symbolic link writes the file it points to.
    std::string target;
    if (auto r = vcl::ResolveLinks(name, target); !r) {
        ReportSaveLoadException(name, true, "Ungültiger Dateiname", SystemError(r.Error));
        return false;
    }
    const vcl::TFileAttr old = vcl::GetFileAttr(target);
    if (old.Exists && old.Kind != vcl::fkRegular) {
        DocServices().MessageBox(NotRegularText(name, old.Kind, true), MB_OK | MB_ICONERROR);
        return false;
    }
    // Through a temporary file and a rename when that keeps everything the
    // name stands for: one link, an owner and group we can set back, a folder
    // we may write. Otherwise the file itself is rewritten.
    const bool viaRename =
        !old.Exists || (old.Links == 1 && vcl::OwnerCanBeKept(old.Owner, old.Group) &&
                        vcl::DirectoryWritable(vcl::ExtractFileDir(target)));
    const bool wasModified = FModified;
    FWritten = false;
    bool result = viaRename ? SaveThroughTemporary(name, target, old)
                            : SaveInPlace(name, target, old);
    DocServices().SaveProgress(this, -1, FSaveTotal, result);
    if (result) {
        FReadOnly = false;
        DiscardRecoveryJournal();
    }
    // After a completed serialisation the state says whether the file holds
    // the text; a save that failed earlier leaves it as it was.
    SetModified(FWritten ? !result : wasModified && !result);
    return result;
}

bool TCustomDocument::SaveThroughTemporary(std::string_view name, const std::string& target,
                                           const vcl::TFileAttr& old) {
    const std::string dir = FolderOf(target);
    const std::string temp = vcl::GetTempFileName(dir, "DVW");
    if (temp.empty()) {
        ReportSaveLoadException(
            name, true, "Ungültiger Dateiname",
            SystemError(errno, "Im Ordner " + dir +
                                   " kann keine temporäre Datei angelegt werden: %s"));
        return false;
    }
    vcl::TStream* stream = nullptr;
    try {
        stream = GetStream(temp, vcl::fmCreate);
    } catch (const std::exception& e) {
        vcl::DeleteFile(temp);
        ReportSaveLoadException(name, true, "Ungültiger Dateiname", e);
        return false;
    }
    try {
        WriteContents(stream);
    } catch (const std::exception& e) {
        ReleaseStream(stream);
        vcl::DeleteFile(temp);
        ReportSaveLoadException(name, true, "Kann Document %s nicht speichern.", e);
        return false;
    }
    ReleaseStream(stream);

    auto fail = [&](int code) {
        vcl::DeleteFile(temp);
        DocServices().MessageBox(std::string(name) + "\r\n" + vcl::SysErrorMessage(code),
                                 MB_OK | MB_ICONERROR);
        return false;
    };
    if (old.Exists && !MakeBackup(name, target)) {
        vcl::DeleteFile(temp);
        return false;
    }
    // The saved file keeps owner, group and permission bits (made writable
    // by its owner); a new file gets 0666 less umask.
    mode_t mode;
    if (old.Exists) {
        mode = (old.Mode & 07777) | S_IWUSR;
        if (auto r = vcl::SetFileOwner(temp, old.Owner, old.Group); !r) return fail(r.Error);
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (auto r = vcl::SetFileMode(temp, mode); !r) return fail(r.Error);
    // rename() replaces the target atomically: at every moment either the
    // old or the new contents stand under the name.
    // Renaming over a large file frees its blocks, which may take a while.
    if (auto r = RunAside([&] { return vcl::ReplaceFile(temp, target); }); !r)
        return fail(r.Error);
    if (auto r = vcl::SyncDirectory(dir); !r) {
        DocServices().MessageBox(std::string(name) + "\r\n" + vcl::SysErrorMessage(r.Error),
                                 MB_OK | MB_ICONERROR);
        return false;
    }
    return true;
}

bool TCustomDocument::SaveInPlace(std::string_view name, const std::string& target,
                                  const vcl::TFileAttr& old) {
    auto report = [&](const std::string& text) {
        DocServices().MessageBox(std::string(name) + "\r\n" + text, MB_OK | MB_ICONERROR);
        return false;
    };
    if (old.ReadOnly) return report(vcl::SysErrorMessage(EACCES));
    // First a complete copy of the old contents, beside the file when its
    // folder takes one, else in the user's state folder.
    std::string copyDir = FolderOf(target);
    if (!vcl::DirectoryWritable(copyDir)) {
        copyDir = vcl::IncludeTrailingPathDelimiter(vcl::XdgStateHome()) + "kestrix/backup";
        if (int e = vcl::MakeOwnerDirs(copyDir))
            return report(Format("Der Ordner %s kann nicht angelegt werden: %s", copyDir,
                                 vcl::SysErrorMessage(e)));
    }
    const std::string copy = vcl::GetTempFileName(copyDir, "DVW");
    if (copy.empty())
        return report(Format("Im Ordner %s kann keine Kopie des alten Inhalts angelegt werden: %s",
                             copyDir, vcl::SysErrorMessage(errno)));
    if (auto r = RunAside([&] { return vcl::CopyFile(target, copy, false); }); !r) {
        vcl::DeleteFile(copy);
        return report(Format("Die Kopie des alten Inhalts (%s) kann nicht geschrieben werden: %s",
                             copy, vcl::SysErrorMessage(r.Error)));
    }
    if (!MakeBackup(name, target)) {
        vcl::DeleteFile(copy);
        return false;
    }
    vcl::TStream* stream = nullptr;
    try {
        stream = GetStream(target, vcl::fmOpenWrite | vcl::fmShareExclusive);
    } catch (const std::exception& e) {
        vcl::DeleteFile(copy);
        ReportSaveLoadException(name, true, "Kann Document %s nicht speichern.", e);
        return false;
    }
    try {
        // Truncating a large file frees its blocks, which may take a while.
        int truncated = 0;
        RunAside([&] {
            vcl::TFileResult r;
            try {
                stream->SetSize(0);
            } catch (const std::exception&) {
                truncated = errno ? errno : EIO;
            }
            return r;
        });
        if (truncated) throw SystemError(truncated);
        stream->SetPosition(0);
        WriteContents(stream);
    } catch (const std::exception& e) {
        ReleaseStream(stream);
        // Part of the new text may stand in the file: the old comes back.
        if (auto r = RunAside([&] { return vcl::RewriteFile(copy, target); }); !r) {
            std::string why = e.what();
            return report(Format("%s\r\nDer alte Inhalt konnte nicht zurückgeschrieben werden (%s); "
                                 "er liegt in %s.",
                                 why, vcl::SysErrorMessage(r.Error), copy));
        }
        vcl::DeleteFile(copy);
        ReportSaveLoadException(name, true, "Kann Document %s nicht speichern.", e);
        return false;
    }
    ReleaseStream(stream);
    RunAside([&] { return vcl::DeleteFile(copy); });
    return true;
}

bool TCustomDocument::DoSave(std::string_view name, bool replace) {
    std::string target(name);
    if (target.empty()) {
        target = FFilename;
        if (target.empty() && replace) {
            target = FTitle;
            if (FTemplate && FTemplate->FilterExtensionCount() > 0)
                target.append(1, '.').append(FTemplate->GetFilterExtension(0));
        }
        if (!DocServices().DoPromptFileName(target, replace ? fdSaveAs : fdSaveCopyAs, this,
                                            FTemplate))
            return false;
    }
    bool ok = DoSaveDocument(target);
    if (ok && replace) SetFilename(target, true);
    return ok;
}

bool TCustomDocument::DoFileSave() {
    bool ok;
    vcl::TFileAttr attr = vcl::GetFileAttr(FFilename);
    if (!FFilename.empty() && attr.Exists && !attr.Directory && !attr.ReadOnly) {
        ok = DoSave(FFilename, true);
    } else {
        if (!FFilename.empty() && attr.Exists)
            DocServices().MessageBox(Format("Die Datei %s ist schreibgeschützt.", FFilename),
                                     MB_OK | MB_ICONWARNING);
        ok = DoSave("", true);
    }
    if (!ok) Diagnostic(this, "Warnung: FileSaveAs fehlgeschlagen.");
    return ok;
}

bool TCustomDocument::FileSave() {
    return DoFileSave();
}

bool TCustomDocument::FileSaveAs() {
    bool ok = DoSave("", true);
    if (!ok) Diagnostic(this, "Warnung: FileSaveAs fehlgeschlagen.");
    return ok;
}

void TCustomDocument::FileClose() {
    if (SaveModified()) DoCloseDocument();
}

bool TCustomDocument::SaveModified() {
    if (!FModified) return true;
    // A save under way ends before the question can be answered.
    if (AnySaving()) {
        DocServices().ShowStatus(BusySaving());
        return false;
    }
    std::string shown = !FFilename.empty() ? FFilename : !FTitle.empty() ? FTitle : "Unbenannt";
    switch (DocServices().MessageBox(Format("Änderungen in %s speichern?", shown),
                                     MB_YESNOCANCEL | MB_ICONWARNING)) {
    case IDYES:
        return DoFileSave();
    case IDNO:
        return true;
    default:
        return false;
    }
}

bool TCustomDocument::DoNewDocument() {
    if (RefuseWhileSaving()) return false;
    if (FModified) Diagnostic(this, "Warnung: DoNewDocument ersetzt ein ungespeichertes Document.");
    if (FOptions & doWatchFile) DocServices().UnwatchFile(this, FFilename);
    DeleteContents();
    FFilename.clear();
    FPathName.clear();
    SetModified(false);
    return true;
}

void TCustomDocument::DoCloseDocument() {
    if (FState & dsClosing) return;
    // The contents are being written; closing now would free them under the
    // writer. The user is told and closes again afterwards.
    if (FState & dsSaving) {
        DocServices().ShowStatus(BusySaving());
        Diagnostic(this, "Warnung: DoCloseDocument während des Speicherns abgelehnt.");
        return;
    }
    FState |= dsClosing;
    {
        TWaitCursor wait;
        if (FOptions & doWatchFile) DocServices().UnwatchFile(this, FFilename);
        bool autoDelete = FAutoDelete;
        FAutoDelete = false;
        while (!FViews.empty()) {
            TView* v = FViews.front();
            PreCloseFrame(v->ParentFrameId());
            if (!v->ReleaseFrame() && !FViews.empty() && FViews.front() == v) RemoveView(v);
        }
        FAutoDelete = autoDelete;
        // Closed without saving: the unsaved text was not wanted.
        DiscardRecoveryJournal();
        DeleteContents();
    }
    FState &= uint8_t(~dsClosing);
    if (FAutoDelete) vcl::Free(this);
}

bool TCustomDocument::CanCloseFrame(const void* frameId) {
    if (FState & dsSaving) {
        DocServices().ShowStatus(BusySaving());
        return false;
    }
    for (TView* v : FViews)
        if (v->ParentFrameId() && v->PerformFrame(DVGetNFrame, 0, 0) > 0) return true;
    return SaveModified();
}

} // namespace dv
