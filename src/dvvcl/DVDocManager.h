// The document manager: the framework's application object. It keeps the
// document templates and the frame windows, runs the start-up (event modules,
// command line, message loop), opens, creates, saves and closes documents
// through the templates, builds the file dialogs, registers file types with
// the desktop, answers the single-instance channel's commands, shows every
// framework message box and knows the active frame, document and view.
//
// There is one manager: DocManager() creates it on first use. It is the
// TDocServices of the documents (installed on construction).
#pragma once

#include "dvvcl/DVCommandLine.h"
#include "dvvcl/DVDocTemplates.h"
#include "dvvcl/DVDocuments.h"
#include "dvvcl/DVGuiBase.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {
class TStrings;
class TTimer;
}

namespace dv {

class TDVPreferenceNode;
class TDVPreferences;

namespace plat {
class TClassesRoot;
}
class TCustomDVForm;
class TCustomView;
class TDocManager;

// A data module whose two events take part in the start-up; the application
// registers its descendant with RegisterDocManagerEvents.
class TDocManagerEvents : public vcl::TComponent {
    VCL_DECLARE_CLASS(TDocManagerEvents, vcl::TComponent)
public:
    using TRunEvent = std::function<void(vcl::TObject* Sender, bool& DoRun)>;
    explicit TDocManagerEvents(vcl::TComponent* AOwner = nullptr) : TComponent(AOwner) {}
    vcl::TNotifyEvent OnInitialize;
    TRunEvent OnRun;
};

void RegisterDocManagerEvents(vcl::TClass EventsClass);
void UnregisterDocManagerEvents(vcl::TClass EventsClass);

// The file-new dialog the manager shows when several templates could make a
// new document; the application registers its own descendant.
class TCustomDVFileNewDialog : public vcl::TComponent {
    VCL_DECLARE_CLASS(TCustomDVFileNewDialog, vcl::TComponent)
public:
    explicit TCustomDVFileNewDialog(vcl::TComponent* AOwner = nullptr) : TComponent(AOwner) {}
    virtual void SetTemplate(TDocTemplate* t) { FTemplate = t; }
    virtual TDocTemplate* GetTemplate() const { return FTemplate; }
    // true on OK. The base class has no window and chooses the first template.
    virtual bool Execute();

private:
    TDocTemplate* FTemplate = nullptr;
};
void RegisterFileNewDialog(vcl::TClass DialogClass); // nullptr: none

// A list of recently used files; Add returns whether it took the name.
class TCustomDVMRUList {
public:
    virtual ~TCustomDVMRUList() = default;
    virtual bool Add(std::string_view FileName) = 0;
};

// The save-changes question for several documents at once. The registered
// class is a form that also implements this interface: the manager adds each
// modified document, shows it modally and gets mrYes (Selected then holds the
// documents to save, in list order), mrNo or mrCancel.
class TDVSaveChangesDialogBase {
public:
    virtual ~TDVSaveChangesDialogBase() = default;
    virtual void AddDocument(TCustomDocument* Document) = 0;
    virtual int ShowModal() = 0;
    virtual std::vector<TCustomDocument*> Selected() const = 0;
};
// Empty at first; the dialog's unit fills it (nullptr: none again).
void RegisterSaveChangesDialog(vcl::TClass DialogClass);
vcl::TClass SaveChangesDialogClass();

enum TPromptKind : uint8_t { pkOpen = 0, pkSave = 1, pkSaveAs = 2, pkSaveCopyAs = 3 };

class TDocManager : public vcl::TComponent, public TDocServices {
    VCL_DECLARE_CLASS(TDocManager, vcl::TComponent)
public:
    TDocManager();
    ~TDocManager() override;

    // Template registry.
    virtual void AddDocTemplate(TDocTemplate* T);
    virtual void RemoveDocTemplate(TDocTemplate* T);
    virtual void DeleteDocTemplate(int Index);
    int DocTemplateCount() const { return int(FTemplates.size()); }
    TDocTemplate* DocTemplates(int i) const { return FTemplates.at(size_t(i)); }
    int GetOpenDocumentCount() const;
    int GetModifiedDocumentCount() const;

    // Documents.
    virtual bool RegisterShellFileTypes(bool Compat);
    bool RegisterShellFileTypeTemplate(plat::TClassesRoot& Root, TDocTemplate* T, bool Compat);
    virtual void UnregisterShellFileTypes() {}
    virtual void EnableShellOpen();
    virtual bool DoDDECommand(std::string_view Command);
    virtual TCustomDocument* OpenDocumentFile(std::string_view FileName, bool AsNew);
    virtual bool SaveAllModified();
    virtual void SaveAll();
    virtual void CloseAllDocuments(bool EndSession);
    virtual bool DoPromptFileName(vcl::TObject* Owner, std::string& FileName,
                                  std::string_view InitialDir, std::string_view Title,
                                  vcl::TOpenOptions Options, vcl::TStrings* FileList,
                                  TDocTemplate* Template, TPromptKind Kind);
    virtual bool FileNew(TDocTemplate* Template);
    virtual void FileOpen(bool MultiSelect, TDocTemplate* Template);
    // The open/save dialog filter for Template (nullptr: all templates).
    std::string BuildFilter(TDocTemplate* Template) const;
    // The checks run when a save dialog is confirmed with name N; false refuses.
    bool DoSaveDialogClose(vcl::TObject* DialogOwner, std::string_view N);

    // Start-up.
    void Initialize();
    void Run();
    // Creates a frame of FrameClass (nullptr when it is no frame class or fails).
    TCustomDVForm* CreateFrame(vcl::TClass FrameClass);
    const std::string& Title() const { return FTitle; }
    void SetTitle(std::string_view t);
    TCustomDVForm* GetMainForm() const;
    std::string GetExeName() const;
    bool Active() const;
    void Terminate();
    // Also what documents call while a save runs (TDocServices).
    void ProcessMessages() override;
    void BringToFront();
    void Restore();
    void RefreshAppTitle();
    // The program arguments without the program name (set by main()).
    void SetCommandLine(std::vector<std::string> Args) { FArgs = std::move(Args); }
    void ParseCommandLine(TCommandLineInfo& Info);
    bool ProcessShellCommand(TCommandLineInfo& Info);
    bool Running() const { return FRunning; }
    bool TopLevelFrames() const { return FTopLevelFrames; }
    void SetTopLevelFrames(bool v) { FTopLevelFrames = v; }
    bool StayResident() const { return FStayResident; }
    void SetStayResident(bool v) { FStayResident = v; }
    bool ShortCutsEnabled() const { return FShortCutsEnabled; }
    void SetShortCutsEnabled(bool v) { FShortCutsEnabled = v; }
    void SetCreateBackupFiles(bool v) { FCreateBackupFiles = v; }
    // The channel's application name and topic; empty until EnableShellOpen.
    const std::string& DdeAppName() const { return FDdeApp; }
    const std::string& DdeTopic() const { return FDdeTopic; }

    // Frames and activity.
    void AddForm(TCustomDVForm* F);
    void RemoveForm(TCustomDVForm* F);
    int GetFormCount() const;
    TCustomDVForm* FirstFrame() const { return FFrames.empty() ? nullptr : FFrames.front(); }
    const std::vector<TCustomDVForm*>& Frames() const { return FFrames; }
    void SetActiveForm(TCustomDVForm* F);
    TCustomDVForm* ActiveForm() const { return FActiveForm; }
    TCustomDocument* GetActiveDocument() const;
    TCustomView* GetActiveView() const;
    void WindowNew();

    // The root of the preference tree, created on first access and freed
    // with the manager (after the event modules, which write it back).
    TDVPreferences& Preferences();

    // Messages.
    int DoMessageBox(std::string_view Text, uint32_t Flags);
    int ErrorBox(std::string_view Text) { return DoMessageBox(Text, MB_OK | MB_ICONERROR); }

    // Recent files.
    void RegisterMRUList(TCustomDVMRUList* L);
    void UnregisterMRUList(TCustomDVMRUList* L);

    // File events (from the file-change monitor, a unit of its own): held
    // back while the application is in the background or the hold flag is
    // set, merged per file name and document, and delivered on activation.
    struct TPendingFileEvent {
        TCustomDocument* Document;
        uint8_t EventTypes;
        std::string FileName;
    };
    using TFileEventDelivery = std::function<void(TCustomDocument* Document, uint8_t EventTypes,
                                                  const std::string& FileName)>;
    void DoFileEvent(vcl::TObject* Sender, uint8_t EventTypes, std::string_view FileName,
                     TCustomDocument* Document);
    void AddPendingFileEvent(TCustomDocument* Document, uint8_t EventTypes,
                             std::string_view FileName);
    void SendPendingFileEvents();
    void FreePendingFileEvents() { FPendingFileEvents.clear(); }
    void SetPendingFileEvents(bool Hold);
    const std::vector<TPendingFileEvent>& PendingFileEvents() const { return FPendingFileEvents; }
    // How a document receives an event; the monitor's unit sets it (the
    // default calls the document's DoFileEvent).
    TFileEventDelivery OnDeliverFileEvent;

    // Every open document, template by template.
    std::vector<TCustomDocument*> AllDocuments() const;

    // Crash recovery: journals of the unsaved text of modified documents
    // (see DVRecovery.h), written from the idle loop; a timer wakes the loop
    // while typing pauses. Dir empty: the user's state folder. false (after
    // telling the user) when journals cannot be kept.
    bool EnableRecovery(const std::string& Dir = {});
    void RecoveryTick();
    // At start: offers the journals that an instance no longer running left
    // behind, in one dialog (Wiederherstellen / Verwerfen / Später); damaged
    // ones are reported and set aside. Returns the documents recovered.
    int OfferRecovery();
    // Opens the journalled document, modified with the journalled text.
    TCustomDocument* RecoverDocument(const struct TRecoveryEntry& Entry);
    // SIGTERM or SIGINT: journals every modified document, keeps the journals
    // while the documents close, closes the channel and ends the loop.
    void EndOnSignal();
    // 0, or 1 when the command line could not be carried out (Run ended at once).
    int ExitCode() const { return FExitCode; }

    // Idle: templates, then the own idle event (chained before the platform
    // application's previous idle handler).
    void Idle();
    // Whether a document has idle work left (IdleWorkLeft).
    bool IdleWorkLeft() const;
    // The hook on the platform application's window: the end of the session
    // asks SaveAllModified and closes the documents. true when handled.
    bool AppWindowHook(vcl::TMessage& Message);
    vcl::TNotifyEvent OnIdle;

    // TDocServices.
    int MessageBox(std::string_view text, uint32_t flags) override {
        return DoMessageBox(text, flags);
    }
    bool DoPromptFileName(std::string& fileName, TFileDialogKind kind, TCustomDocument* doc,
                          TCustomDocTemplate* templ) override;
    void AddToRecentFileList(std::string_view fileName) override;
    bool CreateBackupFiles() const override { return FCreateBackupFiles; }
    // The file-change monitor arrives with its own unit; until then files are
    // not watched.
    void WatchFile(TCustomDocument*, std::string_view) override {}
    void UnwatchFile(TCustomDocument*, std::string_view) override {}
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    void SaveProgress(TCustomDocument* doc, int64_t done, int64_t total, bool ok) override;
    void ShowStatus(std::string_view text) override;
    // Where the status notes and the progress of a save are shown (the main
    // window sets them); unset, notes go to the debug channel.
    std::function<void(std::string_view Text)> OnStatusText;
    std::function<void(TCustomDocument* Doc, int64_t Done, int64_t Total, bool Ok)>
        OnSaveProgress;

private:
    bool FRunning = false;
    std::vector<TDocTemplate*> FTemplates;
    bool FTopLevelFrames = false;
    std::vector<TDocManagerEvents*> FEventHolders;
    std::vector<TCustomDVForm*> FFrames;
    TCustomDVForm* FActiveForm = nullptr;
    std::string FDdeApp;
    std::string FDdeTopic;
    bool FCreateBackupFiles = false;
    bool FShortCutsEnabled = true;
    std::string FTitle;
    std::vector<TCustomDVMRUList*> FMRULists;
    bool FStayResident = true;
    std::vector<std::string> FArgs;
    std::vector<std::unique_ptr<vcl::THourGlass>> FWaitCursors;
    TDocServices* FPreviousServices = nullptr;
    int FHookId = -1;
    std::vector<TPendingFileEvent> FPendingFileEvents;
    bool FSending = false;
    bool FHold = false;
    vcl::TIdleEvent FPreviousIdle;
    std::unique_ptr<TDVPreferences> FPreferences;
    vcl::TTimer* FRecoveryTimer = nullptr;
    bool FRecoveryEnabled = false;
    int FExitCode = 0;
    std::vector<std::string> FSettingsProblems; // reported before the loop ran
    bool FShellFolderReported = false;
};

// The manager's own settings: "Common" with "CreateBackupFiles".
void RegisterDocManagerPreferences(TDVPreferenceNode& Root);

// The one manager, created on first call.
TDocManager& DocManager();
// The manager when one exists, else nullptr (for objects that may outlive it).
TDocManager* DocManagerInstance();
// Frees the manager (at program end, and between tests).
void FreeDocManager();

} // namespace dv
