// Document side of the document/view framework: documents, their views as the
// document sees them, archives, update contexts and the services a document
// asks of the document manager.
//
// This unit needs no window system: TView here is the document-facing side of a
// view (its document, the update hints it receives, its frame as a message
// target). Window views derive from it in the GUI layer.
#pragma once

#include "platform/core/Classes.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/Files.h"
#include "platform/core/Streams.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dv {

class TCustomDocument;
class TCustomDocTemplate;
class TView;

// Frame messages (sent to a view's parent frame, or to a view).
enum : uint32_t {
    DVCreateView = 0xBF00,
    DVInitialUpdateFrame = 0xBF01,
    DVUpdateFrameTitle = 0xBF02,
    DVSetActiveView = 0xBF03,
    DVGetActiveView = 0xBF04,
    DVIsFrameControl = 0xBF05,
    DVGetActiveDocument = 0xBF06,
    DVSetNFrame = 0xBF07,
    DVGetNFrame = 0xBF08,
    DVInitialUpdate = 0xBF09,
    DVActivateFrame = 0xBF0A,
};

// Base of the objects that describe a change to the views.
class TUpdateContext : public vcl::TObject {
    VCL_DECLARE_CLASS(TUpdateContext, vcl::TObject)
};

VCL_DECLARE_EXCEPTION(EViewError, vcl::Exception);

// A stream error that carries the operating system's error code and text.
class EMStreamError : public vcl::EStreamError {
    int FErrorCode;

public:
    EMStreamError(int code, std::string msg) : EStreamError(std::move(msg)), FErrorCode(code) {}
    int ErrorCode() const noexcept { return FErrorCode; }
    const char* ClassName() const noexcept override { return "EMStreamError"; }
};

// A file-handle stream that reports open failures as EMStreamError.
class TMirrorStream : public vcl::THandleStream {
    VCL_DECLARE_CLASS(TMirrorStream, vcl::THandleStream)
public:
    // Mode vcl::fmCreate creates or truncates; any other value opens with that access.
    TMirrorStream(std::string_view name, uint16_t mode);
    ~TMirrorStream() override;
};

enum TArchiveMode : uint8_t { amLoad = 1, amStore = 2 };

class TArchive : public vcl::TObject {
    VCL_DECLARE_CLASS(TArchive, vcl::TObject)
public:
    TArchive(vcl::TStream* stream, TArchiveMode mode);
    vcl::TStream* Stream() const { return FStream; }
    bool IsLoading() const { return FLoading; }
    bool IsStoring() const { return FStoring; }
    void Close() {}

private:
    vcl::TStream* FStream;
    bool FStoring;
    bool FLoading;
};

using vcl::IDCANCEL, vcl::IDNO, vcl::IDOK, vcl::IDYES;
using vcl::MB_ICONERROR, vcl::MB_ICONINFORMATION, vcl::MB_ICONQUESTION, vcl::MB_ICONWARNING;
using vcl::MB_OK, vcl::MB_OKCANCEL, vcl::MB_YESNO, vcl::MB_YESNOCANCEL;
using vcl::MB_RESTOREDISCARDLATER, vcl::IDRESTORE, vcl::IDDISCARD, vcl::IDLATER;

enum TFileDialogKind : uint8_t { fdOpen, fdSaveAs, fdSaveCopyAs };

// What documents ask of the document manager. The application's manager
// implements it; tests install their own.
class TDocServices {
public:
    virtual ~TDocServices() = default;
    // A message box with the application title as caption; returns IDOK, IDYES, ...
    virtual int MessageBox(std::string_view text, uint32_t flags) = 0;
    // Asks for a file name; false on Cancel.
    virtual bool DoPromptFileName(std::string& fileName, TFileDialogKind kind, TCustomDocument* doc,
                                  TCustomDocTemplate* templ) = 0;
    virtual void AddToRecentFileList(std::string_view fileName) {}
    virtual bool CreateBackupFiles() const { return false; }
    // File-change monitor registration for a document's file.
    virtual void WatchFile(TCustomDocument* doc, std::string_view fileName) {}
    virtual void UnwatchFile(TCustomDocument* doc, std::string_view fileName) {}
    // The wait cursor, nested.
    virtual void BeginWaitCursor() {}
    virtual void EndWaitCursor() {}
    // Runs the window events that are waiting. A save calls it every few
    // milliseconds while its writes run on a worker thread, so the windows
    // stay responsive (the document being saved refuses edits meanwhile).
    virtual void ProcessMessages() {}
    // A save under way: Done of Total bytes written (Total 0: not known).
    // Done -1: the save ended (Ok: whether it succeeded).
    virtual void SaveProgress(TCustomDocument* doc, int64_t done, int64_t total, bool ok) {}
    // A short note for the status bar: an edit or a close refused while a
    // save runs.
    virtual void ShowStatus(std::string_view text) {}
};

// The services in force; never null (a default that answers boxes with the
// default button and refuses file dialogs stands in until one is installed).
TDocServices& DocServices();
TDocServices* SetDocServices(TDocServices* services);

// Shows the wait cursor for the lifetime of the guard.
class TWaitCursor {
public:
    TWaitCursor() { DocServices().BeginWaitCursor(); }
    ~TWaitCursor() { DocServices().EndWaitCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// Document-facing side of a view.
class TView {
public:
    TView() = default;
    TView(const TView&) = delete;
    TView& operator=(const TView&) = delete;
    virtual ~TView();

    using TViewUpdateEvent = std::function<void(TView* Sender, TView* Source,
                                                TUpdateContext* Context, uint32_t UpdateFlags)>;

    virtual void SetDocument(TCustomDocument* doc);
    virtual TCustomDocument* GetDocument() const { return FDocument; }
    void UpdateView(TView* Source, TUpdateContext* Context, uint32_t Flags) {
        DoUpdateView(Source, Context, Flags);
    }
    void InitialUpdate() { UpdateView(nullptr, nullptr, 0); }
    virtual void DoUpdateView(TView* Source, TUpdateContext* Context, uint32_t Flags);

    // Window side, answered by window views: whether the view is visible, and
    // a message to its parent frame (0 when it has none).
    virtual bool IsViewVisible() const { return false; }
    virtual const void* ParentFrameId() const { return nullptr; }
    virtual intptr_t PerformFrame(uint32_t msg, intptr_t wparam, intptr_t lparam) { return 0; }
    // Closes and frees the view's frame (and so the view). false: the view has
    // no frame; the document then detaches it.
    virtual bool ReleaseFrame() { return false; }
    virtual void PreCloseFrame();

    TViewUpdateEvent OnUpdateView;

private:
    friend class TCustomDocument;
    TCustomDocument* FDocument = nullptr;
};

// A template as the document needs it; the GUI layer's templates derive from it.
class TCustomDocTemplate : public vcl::TComponent {
    VCL_DECLARE_CLASS(TCustomDocTemplate, vcl::TComponent)
public:
    using TComponent::TComponent;
    virtual void AddDocument(TCustomDocument* doc) = 0;
    virtual void RemoveDocument(TCustomDocument* doc) = 0;
    const std::string& FilterExtensions() const { return FFilterExtensions; }
    void SetFilterExtensions(std::string_view e) { FFilterExtensions = e; }
    int FilterExtensionCount() const;
    std::string GetFilterExtension(int index) const; // i-th "|"-separated entry, from 0

private:
    std::string FFilterExtensions;
};

enum TDocumentState : uint8_t { dsLoading = 1, dsSaving = 2, dsClosing = 4 };
enum TDocumentOption : uint8_t { doWatchFile = 1, doAllowMultipleViews = 2 };

class TCustomDocument : public vcl::TComponent {
    VCL_DECLARE_CLASS(TCustomDocument, vcl::TComponent)
public:
    explicit TCustomDocument(vcl::TComponent* AOwner = nullptr);
    ~TCustomDocument() override;
    void AfterConstruction() override;
    void BeforeDestruction() override;

    // Views.
    int GetViewCount() const { return int(FViews.size()); }
    TView* GetViews(int i) const { return FViews.at(size_t(i)); }
    virtual void AddView(TView* view);
    virtual void RemoveView(TView* view);
    void DisconnectViews();
    virtual void UpdateAllViews(TView* Source, TUpdateContext* Context, uint32_t Flags);
    void UpdateFrameCounts();

    // Update counter: hints sent while it is above 0 are dropped.
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate() {
        if (FUpdateCount > 0) --FUpdateCount;
    }
    bool Updateting() const { return FUpdateCount > 0; }

    bool Modified() const { return FModified; }
    virtual void SetModified(bool value);
    bool Untouched() const { return FUntouched; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool v) { FReadOnly = v; }
    bool AutoDelete() const { return FAutoDelete; }
    void SetAutoDelete(bool v) { FAutoDelete = v; }
    const std::string& PathName() const { return FPathName; }
    const std::string& Filename() const { return FFilename; }
    const std::string& Title() const { return FTitle; }
    virtual void SetFilename(std::string_view name, bool addToRecentFiles);
    virtual void SetTitle(std::string_view title);
    TCustomDocTemplate* Template() const { return FTemplate; }
    void SetTemplate(TCustomDocTemplate* t) { FTemplate = t; }
    uint8_t State() const { return FState; }
    bool IsLoading() const { return FState & dsLoading; }
    bool Saving() const { return FState & dsSaving; }
    // Whether any document is being saved (its writes run on a worker while
    // the windows go on; a second save, a close or the end waits for it).
    static bool AnySaving();
    // While the document is being saved: tells the user that the edit has to
    // wait (status bar) and returns true; the edit is then not made.
    bool RefuseWhileSaving();
    // The bytes handed to the writer thread in one piece, and the most the
    // window thread waits or works between two rounds of window events.
    // Smaller in tests, so that a small document is saved in many steps
    // (pumpMs 0: the window events run after every write).
    static void SetSaveStep(size_t bytes, int pumpMs);
    // About how many bytes Serialize will write (for the progress shown);
    // 0 when not known.
    virtual int64_t SaveSizeHint() { return 0; }
    uint8_t Options() const { return FOptions; }
    void SetOptions(uint8_t o) { FOptions = o; }

    // Streams and serialisation.
    virtual vcl::TStream* GetStream(std::string_view name, uint16_t mode);
    virtual void ReleaseStream(vcl::TStream* stream);
    virtual void Serialize(TArchive& archive) {}
    virtual void DeleteContents() {}

    // Life cycle.
    virtual bool DoOpenDocument(std::string_view name);
    virtual bool DoSaveDocument(std::string_view name);
    virtual bool DoSave(std::string_view name, bool replace);
    bool DoFileSave();
    virtual bool FileSave();
    virtual bool FileSaveAs();
    virtual void FileClose();
    virtual bool DoNewDocument();
    virtual void DoCloseDocument();
    void CloseDocument() { DoCloseDocument(); }
    virtual bool SaveModified();
    virtual bool CanCloseFrame(const void* frameId);
    virtual void PreCloseFrame(const void* frameId) {}
    virtual void DoFileEvent() {}
    virtual void Idle() {}
    // Whether Idle has work left (the idle loop then comes back without
    // waiting for the next event).
    virtual bool IdleWorkLeft() const { return false; }
    // Reports the exception being handled, for a file that could not be read or written.
    void ReportSaveLoadException(std::string_view name, bool saving, std::string_view defaultFormat,
                                 const std::exception& e);

    // Backup name: "a.pas" -> "a.~pas", "Makefile" -> "Makefile~".
    static std::string BackupFileName(std::string_view name);
    // "<name>\r\nDiese Datei ist ein Verzeichnis. ..." for a name that is no
    // regular file, when opening or saving.
    static std::string NotRegularText(std::string_view name, vcl::TFileKind kind, bool saving);

    // Crash recovery. A document that can journal its unsaved text answers
    // GetRecoveryText with its whole contents as they would be saved (without
    // side effects), replacing what text held (its capacity may be reused);
    // the base class cannot and answers false.
    virtual bool GetRecoveryText(std::string& text) { return false; }
    // The same text in pieces, for a large document: appends the text from
    // Pos on (0: the start) until Out has grown by about MaxBytes, moves Pos
    // on and returns true when the end was reached. The base class hands the
    // whole text at once.
    virtual bool GetRecoveryPiece(int64_t& Pos, std::string& Out, size_t MaxBytes);
    // The bytes of that text; -1 when not known (the text is then copied whole).
    virtual int64_t RecoverySize() { return -1; }
    // Replaces the contents with text read back from a journal; the document
    // is then modified. false (contents as DeleteContents makes them) when
    // the text cannot be read.
    bool LoadRecoveryText(std::string_view text);
    // Counts SetModified(true) calls: every edit makes one. With the time of
    // the last, the journal knows what changed and when typing paused.
    uint64_t ChangeStamp() const { return FChangeStamp; }
    int64_t LastChangeMs() const { return FLastChangeMs; }
    // The journal that holds this document's unsaved text ("" when none).
    const std::string& RecoveryJournal() const { return FRecoveryJournal; }
    void SetRecoveryJournal(std::string name, uint64_t stamp) {
        FRecoveryJournal = std::move(name);
        FRecoveryStamp = stamp;
    }
    uint64_t RecoveryStamp() const { return FRecoveryStamp; }
    // Removes the journal (after a save, or when the document closes unsaved).
    void DiscardRecoveryJournal();

    vcl::TNotifyEvent OnViewListChanged;

protected:
    virtual void DoViewListChanged();

private:
    bool FUntouched = true;
    std::vector<TView*> FViews;
    bool FModified = false;
    bool FAutoDelete = true;
    TCustomDocTemplate* FTemplate = nullptr;
    int FUpdateCount = 0;
    bool FReadOnly = false;
    std::string FPathName;
    std::string FFilename;
    std::string FTitle;
    uint8_t FState = 0;
    uint8_t FOptions = doWatchFile | doAllowMultipleViews;
    bool FDestroying = false;
    uint64_t FChangeStamp = 0;
    int64_t FLastChangeMs = 0;
    std::string FRecoveryJournal;
    uint64_t FRecoveryStamp = 0;
    bool FWritten = false; // the last save's serialisation completed
    int64_t FSaveTotal = 0;
    int64_t FSaveDone = 0; // bytes of the save under way written so far

    bool SaveThroughTemporary(std::string_view name, const std::string& target,
                              const vcl::TFileAttr& old);
    bool SaveInPlace(std::string_view name, const std::string& target, const vcl::TFileAttr& old);
    bool MakeBackup(std::string_view name, const std::string& target);
    // Serialises into stream and makes it durable; throws on failure. The
    // writes and the fsync run on a worker; this thread runs the window
    // events meanwhile.
    void WriteContents(vcl::TStream* stream);
    // Runs a file operation (a copy of the old contents, a restore) on a
    // worker while this thread runs the window events; its result.
    vcl::TFileResult RunAside(const std::function<vcl::TFileResult()>& work);
    void PumpSave(int64_t done);
};

using TDocument = TCustomDocument;

} // namespace dv
