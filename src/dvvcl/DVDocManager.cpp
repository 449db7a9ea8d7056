/*
 * Runs an application around its document templates: it opens, creates, saves and closes documents
 * through them, tracks the frames and the active form, and takes commands from the command line,
 * the desktop channel and session messages. A global pointer leads to the manager from its
 * constructor to the end of its destructor. Event classes are registered first; Initialize then
 * creates their holders, and Run asks the holders and enters the message loop. The idle handler
 * serves templates and recovery journals, a timer the journals alone. File events wait in a queue
 * while the application is inactive.
 */
#include "dvvcl/DVDocManager.h"

#include "dvvcl/DVForms.h"
#include "dvvcl/DVPlatform.h"
#include "dvvcl/DVPreferences.h"
#include "dvvcl/DVRecovery.h"
#include "dvvcl/DVUtils.h"
#include "dvvcl/DVViews.h"
#include "platform/core/Debug.h"
#include "platform/core/Files.h"
#include "platform/gui/ExtCtrls.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace dv {

using vcl::Format;

VCL_IMPLEMENT_CLASS(TDocManagerEvents, vcl::TComponent)
VCL_IMPLEMENT_CLASS(TCustomDVFileNewDialog, vcl::TComponent)
VCL_IMPLEMENT_ABSTRACT_CLASS(TDocManager, vcl::TComponent)

namespace {

// A function-local static is built on first use, so classes can be registered from static
// initialisers of other units whatever their order.
std::vector<vcl::TClass>& EventClasses() {
    static std::vector<vcl::TClass> list;
    return list;
}

// Starts with the stock dialog class, which picks the first template without asking. The
// save-changes class below starts as null, which means that the templates ask for their own
// documents.
vcl::TClass& FileNewDialogClass() {
    static vcl::TClass cls = TCustomDVFileNewDialog::StaticClass();
    return cls;
}

vcl::TClass& SaveChangesClass() {
    static vcl::TClass cls = nullptr;
    return cls;
}

// Set while the manager lives (from its constructor to the end of its
// destructor), so that objects going with it can still reach it.
TDocManager* gManager = nullptr;

void Diagnostic(const vcl::TObject* who, std::string_view text) {
    vcl::OutputDebugString(who->ClassName() + " " + std::string(text));
}

// A name that does not exist (and is no broken link loop): opened as a new
// document that bears it.
bool IsNewFileName(std::string_view name) {
    vcl::TFileAttr a = vcl::GetFileAttr(name);
    return !a.Exists && a.Error == ENOENT;
}

} // namespace

void RegisterDocManagerEvents(vcl::TClass EventsClass) {
    auto& l = EventClasses();
    if (EventsClass && std::find(l.begin(), l.end(), EventsClass) == l.end())
        l.push_back(EventsClass);
}

void UnregisterDocManagerEvents(vcl::TClass EventsClass) {
    auto& l = EventClasses();
    l.erase(std::remove(l.begin(), l.end(), EventsClass), l.end());
}

void RegisterFileNewDialog(vcl::TClass DialogClass) {
    FileNewDialogClass() = DialogClass;
}

void RegisterSaveChangesDialog(vcl::TClass DialogClass) {
    SaveChangesClass() = DialogClass;
}

vcl::TClass SaveChangesDialogClass() {
    return SaveChangesClass();
}

bool TCustomDVFileNewDialog::Execute() {
    if (!FTemplate && DocManager().DocTemplateCount() > 0) FTemplate = DocManager().DocTemplates(0);
    return FTemplate != nullptr;
}

TDocManager& DocManager() {
    if (!gManager) vcl::NewObject<TDocManager>();
    return *gManager;
}

TDocManager* DocManagerInstance() {
    return gManager;
}

void FreeDocManager() {
    if (gManager) vcl::Free(gManager);
}

TDVPreferences& TDocManager::Preferences() {
    if (!FPreferences) FPreferences = std::make_unique<TDVPreferences>();
    return *FPreferences;
}

namespace {
constexpr TDVPreferenceDef kCommonPreferences[] = {
    {"CreateBackupFiles", pvtBoolean, 1, nullptr},
};
} // namespace

void RegisterDocManagerPreferences(TDVPreferenceNode& Root) {
    RegisterPreferenceTable(Root, "Common", pvtNone, psLocalOnly, kCommonPreferences);
}

// ---- construction

TDocManager::TDocManager() : TComponent(nullptr) {
    // Set before the rest, so that code called during construction which asks for the manager gets
    // this one and does not create a second.
    gManager = this;
    FPreviousServices = SetDocServices(this);
    FHookId =
        vcl::Application()->HookMainWindow([this](vcl::TMessage& m) { return AppWindowHook(m); });
    FPreviousIdle = vcl::Application()->OnIdle;
    // Chains the idle handlers: the manager's own work, then its wish for more idle time, then the
    // handler found at construction, which comes last and may change done again.
    vcl::Application()->OnIdle = [this](vcl::TObject* sender, bool& done) {
        Idle();
        // A document with work left (a re-parse in slices) is called again
        // without waiting for the next event.
        if (IdleWorkLeft()) done = false;
        if (FPreviousIdle) FPreviousIdle(sender, done);
    };
    FTitle = plat::AppTitle();
    // A damaged or unreadable settings store is told to the user: at once
    // while the loop runs, else when it starts.
    plat::SetSettingsProblemHandler([this](const std::string& text) {
        vcl::OutputDebugString(text);
        if (FRunning)
            ErrorBox(text);
        else
            FSettingsProblems.push_back(text);
    });
}

// Undoes what the constructor hooked in. The callbacks that capture this are taken out early,
// since a settings problem or an idle call would otherwise reach a manager that is half gone.
// gManager is cleared last, because holders, templates and documents may still ask for the manager
// while they are destroyed.
TDocManager::~TDocManager() {
    plat::SetSettingsProblemHandler(nullptr);
    plat::StopShellServer();
    if (FRecoveryEnabled) RecoveryJournals().Disable();
    vcl::Application()->OnIdle = FPreviousIdle;
    vcl::Application()->UnhookMainWindow(FHookId);
    // Event holders first (the application's writes its settings then), then
    // the templates, which take their documents with them.
    for (TDocManagerEvents* e : FEventHolders) vcl::Free(e);
    FEventHolders.clear();
    DestroyComponents();
    FWaitCursors.clear();
    SetDocServices(FPreviousServices == this ? nullptr : FPreviousServices);
    gManager = nullptr;
}

// ---- templates

void TDocManager::AddDocTemplate(TDocTemplate* T) {
    if (!T || std::find(FTemplates.begin(), FTemplates.end(), T) != FTemplates.end())
        throw vcl::EAssertionFailed("AddDocTemplate: template is nil or registered already");
    FTemplates.push_back(T);
}

void TDocManager::RemoveDocTemplate(TDocTemplate* T) {
    auto it = std::find(FTemplates.begin(), FTemplates.end(), T);
    if (it != FTemplates.end()) FTemplates.erase(it);
}

void TDocManager::DeleteDocTemplate(int Index) {
    // Takes the entry out of the list without freeing the template; an index outside the list is
    // ignored.
    if (Index >= 0 && Index < DocTemplateCount()) FTemplates.erase(FTemplates.begin() + Index);
}

int TDocManager::GetOpenDocumentCount() const {
    int n = 0;
    for (TDocTemplate* t : FTemplates) n += t->GetDocumentCount();
    return n;
}

int TDocManager::GetModifiedDocumentCount() const {
    int n = 0;
    for (TDocTemplate* t : FTemplates) n += t->GetModifiedDocumentCount();
    return n;
}

// ---- opening

TCustomDocument* TDocManager::OpenDocumentFile(std::string_view FileName, bool AsNew) {
    std::string name(FileName);
    // The name of a new document is used as given. For an existing file it is made absolute and a
    // shell link is resolved first, so that the comparison with open documents sees the real path.
    if (!AsNew) {
        name = vcl::ExpandFileName(name);
        name = ExpandShellLink(nullptr, name);
    }
    TDocTemplate* best = nullptr;
    TDocTemplateMatch bestMatch = mcNone;
    TCustomDocument* open = nullptr;
    for (TDocTemplate* t : FTemplates) {
        TCustomDocument* d = nullptr;
        TDocTemplateMatch m = t->MatchDocType(name, d);
        // Strictly greater, so among equal matches the template registered first wins. When every
        // template answers mcNone, best stays null and the user gets an error.
        if (m > bestMatch) {
            bestMatch = m;
            best = t;
            if (m == mcAlreadyOpen) {
                open = d;
                break;
            }
        }
    }
    // The document is returned even when it has no view or frame to show; those cases are only
    // logged. The recent list gets the name as the caller wrote it, not the expanded one.
    if (open) {
        if (open->GetViewCount() == 0) {
            vcl::OutputDebugString(
                "FEHLER: Kann keine View für ein Dokument zum aktivieren finden");
        } else if (TCustomDVForm* f = FrameOfView(open->GetViews(0))) {
            f->ShowFrame();
            AddToRecentFileList(FileName);
        } else {
            vcl::OutputDebugString(
                "FEHLER: Kann kein Frame für ein Dokument zum aktivieren finden");
        }
        return open;
    }
    if (!best) {
        ErrorBox(Format("Kann Dokument %s nicht öffnen.", name));
        return nullptr;
    }
    if (AsNew) {
        // The name has only served to choose the template. The document is created empty, as there
        // is no file to load, and gets its name afterwards.
        TCustomDocument* d = best->OpenDocumentFile("", true);
        // The new document bears the name and is saved under it.
        if (d) {
            d->SetFilename(name, false);
            d->SetTitle(name);
        }
        return d;
    }
    return best->OpenDocumentFile(name, true);
}

// Chooses a template when none is given: with none registered it throws, a single one is taken
// without asking, and several bring up the registered dialog. A cancelled dialog, or a class that
// is no new-file dialog, leaves Template null and gives false. With a null dialog class the first
// template is taken.
bool TDocManager::FileNew(TDocTemplate* Template) {
    if (!Template) {
        if (FTemplates.empty()) throw vcl::Exception("Keine Dokumente definiert");
        if (FTemplates.size() == 1)
            Template = FTemplates.front();
        else if (vcl::TClass cls = FileNewDialogClass()) {
            vcl::TObject* obj = cls->Create(nullptr);
            struct FreeGuard {
                vcl::TObject* o;
                ~FreeGuard() { vcl::Free(o); }
            } guard{obj};
            if (auto* dlg = dynamic_cast<TCustomDVFileNewDialog*>(obj)) {
                dlg->SetTemplate(nullptr);
                if (dlg->Execute()) Template = dlg->GetTemplate();
            }
        } else
            Template = FTemplates.front();
    }
    return Template && Template->OpenDocumentFile("", true) != nullptr;
}

void TDocManager::FileOpen(bool MultiSelect, TDocTemplate* Template) {
    std::string name;
    vcl::TOpenOptions options{vcl::ofHideReadOnly, vcl::ofFileMustExist, vcl::ofEnableSizing};
    vcl::TStringList files;
    if (MultiSelect) options.Include(vcl::ofAllowMultiSelect);
    if (!DoPromptFileName(this, name, "", "", options, MultiSelect ? &files : nullptr, Template,
                          pkOpen))
        return;
    if (MultiSelect) {
        // A file that gives no document does not stop the ones after it.
        for (int i = 0; i < files.Count(); ++i) OpenDocumentFile(files[i], false);
    } else {
        OpenDocumentFile(name, false);
    }
}

// ---- file dialogs

std::string TDocManager::BuildFilter(TDocTemplate* Template) const {
    // Alternates label and pattern, divided by bars. Two templates with the patterns *.txt and
    // *.c;*.h first give "Alle bekannten Dateien(*.txt;*.c;*.h)|*.txt;*.c;*.h|", then their own
    // filters, then the entry for all files. For a single template the joint entry would add
    // nothing and is left out.
    std::string filter;
    if (Template) {
        filter = Template->GetFilter() + "|";
    } else {
        if (FTemplates.size() > 1) {
            std::string all;
            for (TDocTemplate* t : FTemplates) {
                if (!all.empty()) all += ";";
                all += ConvertExtension(t->FilterExtensions());
            }
            filter += "Alle bekannten Dateien(" + all + ")|" + all + "|";
        }
        for (TDocTemplate* t : FTemplates) {
            std::string f = t->GetFilter();
            // An empty filter is skipped, since a lone bar would shift all later pairs of label
            // and pattern.
            if (!f.empty()) filter += f + "|";
        }
    }
    filter += "Alle Dateien(*.*)|*.*";
    return filter;
}

// Fills a request for the platform's file dialog, with a title made from the kind and, when a
// template is given, the type or file name. FileName and FileList are overwritten whether or not
// the user confirmed, so a caller must look at the result before using them.
bool TDocManager::DoPromptFileName(vcl::TObject* Owner, std::string& FileName,
                                   std::string_view InitialDir, std::string_view Title,
                                   vcl::TOpenOptions Options, vcl::TStrings* FileList,
                                   TDocTemplate* Template, TPromptKind Kind) {
    std::string title(Title);
    if (title.empty()) {
        if (Template) {
            std::string part = vcl::ExtractFileName(FileName);
            switch (Kind) {
            case pkOpen:
                title = Format("%s öffnen", Template->DocTypeName());
                break;
            case pkSave:
                title = Format("%s speichern", part);
                break;
            case pkSaveAs:
                title = Format("%s speichern unter", part);
                break;
            case pkSaveCopyAs:
                title = Format("Kopie von %s speichern unter", part);
                break;
            }
        } else {
            switch (Kind) {
            case pkOpen:
                title = "Öffnen";
                break;
            case pkSave:
                title = "Speichern";
                break;
            case pkSaveAs:
                title = "Speichern unter";
                break;
            case pkSaveCopyAs:
                title = "Kopie speichern unter";
                break;
            }
        }
    }
    plat::TFileDialogRequest req;
    req.Save = Kind != pkOpen;
    req.Title = title;
    req.Filter = BuildFilter(Template);
    req.FileName = FileName;
    req.InitialDir = InitialDir;
    req.Options = Options;
    if (req.Save) {
        // Owner goes along so that the check can tell the document being saved from another one
        // that has the chosen file open.
        req.CanClose = [this, Owner](const std::string& n) { return DoSaveDialogClose(Owner, n); };
    }
    bool ok = plat::ExecuteFileDialog(req);
    FileName = req.FileName;
    if (FileList) {
        FileList->Clear();
        for (const std::string& f : req.Files) FileList->Add(f);
    }
    return ok;
}

bool TDocManager::DoPromptFileName(std::string& fileName, TFileDialogKind kind,
                                   TCustomDocument* doc, TCustomDocTemplate* templ) {
    // The document acts as owner in the save check. A template that is no TDocTemplate becomes
    // null here, which gives the general titles and the filters of all templates.
    return DoPromptFileName(doc, fileName, "", "",
                            {vcl::ofHideReadOnly, vcl::ofFileMustExist, vcl::ofEnableSizing},
                            nullptr, dynamic_cast<TDocTemplate*>(templ),
                            kind == fdSaveCopyAs ? pkSaveCopyAs
                            : kind == fdOpen     ? pkOpen
                                                 : pkSaveAs);
}

// True lets the dialog close with this name. The checks go from refusals to a question: a file
// open in another document, something other than a regular file, a read-only file, and last the
// overwrite question, where Yes alone accepts. A name that does not exist passes at once.
bool TDocManager::DoSaveDialogClose(vcl::TObject* DialogOwner, std::string_view N) {
    std::string name(N);
    vcl::TFileAttr attr = vcl::GetFileAttr(name);
    if (!attr.Exists) return true;
    std::string full = vcl::ExpandFileName(name);
    for (TDocTemplate* t : FTemplates) {
        TCustomDocument* d = nullptr;
        // The document's own file is no conflict, but it still goes through the checks below, the
        // overwrite question included.
        if (t->MatchDocType(full, d) == mcAlreadyOpen) {
            if (d != DialogOwner) {
                DoMessageBox(Format("%s\r\nDiese Datei ist schon zur Bearbeitung geöffnet und kann "
                                    "nicht überschrieben werden.\r\nDatei unter einem anderen "
                                    "Namen oder Speicherort speichern.",
                                    name),
                             MB_OK);
                return false;
            }
            break;
        }
    }
    // A FIFO, device or folder is never replaced by a file.
    if (attr.Kind != vcl::fkRegular) {
        DoMessageBox(TCustomDocument::NotRegularText(name, attr.Kind, true), MB_OK);
        return false;
    }
    if (attr.ReadOnly) {
        DoMessageBox(Format("%s konnte nicht gespeichert werden. Die Datei besteht bereits und ist "
                            "schreibgeschützt.\r\nDatei unter einem anderen Namen oder Speicherort "
                            "speichern.",
                            name),
                     MB_OK);
        return false;
    }
    return DoMessageBox(
               Format("%s\r\nDiese Datei ist bereits vorhanden.\r\nDatei überschreiben?", name),
               MB_YESNO) == IDYES;
}

// ---- saving and closing

bool TDocManager::SaveAllModified() {
    // Ending (or closing everything) waits until a save under way is done.
    if (TCustomDocument::AnySaving()) {
        for (TCustomDocument* d : AllDocuments())
            if (d->Saving()) ShowStatus(Format("Bitte warten: %s wird gerade gespeichert.", d->Title()));
        return false;
    }
    auto askEach = [this] {
        // Each document asks its own question.
        for (TDocTemplate* t : FTemplates)
            if (!t->SaveAllModified()) return false;
        return true;
    };
    // Without a registered dialog, or with a class that is no save dialog, each template asks for
    // its own documents. Either way the result tells the callers whether closing may go on.
    vcl::TClass cls = SaveChangesClass();
    if (!cls) return askEach();
    if (GetModifiedDocumentCount() == 0) return true;
    vcl::TObject* obj = cls->Create(nullptr);
    struct FreeGuard {
        vcl::TObject* o;
        ~FreeGuard() { vcl::Free(o); }
    } guard{obj};
    auto* dlg = dynamic_cast<TDVSaveChangesDialogBase*>(obj);
    if (!dlg) return askEach();
    for (TDocTemplate* t : FTemplates)
        for (int i = 0; i < t->GetDocumentCount(); ++i)
            if (t->GetDocument(i)->Modified()) dlg->AddDocument(t->GetDocument(i));
    switch (dlg->ShowModal()) {
    // No gives the changes up and lets closing go on; an answer other than Yes or No stops it.
    case vcl::mrNo:
        return true;
    case vcl::mrYes:
        for (TCustomDocument* d : dlg->Selected()) {
            if (d->GetViewCount() > 0) {
                // The user sees which document is being saved (and asked for a name).
                if (auto* v = dynamic_cast<TCustomView*>(d->GetViews(0)))
                    if (vcl::TCustomForm* form = v->GetParentForm()) form->BringToFront();
                if (TCustomDVForm* f = FrameOfView(d->GetViews(0))) f->ShowFrame();
            }
            // The first save that does not succeed stops the whole operation. Documents saved
            // before it stay saved, and nothing has been closed yet.
            if (!d->DoFileSave()) return false;
        }
        return true;
    default:
        return false;
    }
}

void TDocManager::SaveAll() {
    for (TDocTemplate* t : FTemplates) t->SaveAll();
}

void TDocManager::CloseAllDocuments(bool EndSession) {
    // A template may go while its documents close; walk a copy.
    std::vector<TDocTemplate*> templates = FTemplates;
    // The list is searched again before each call, because an earlier close may have removed the
    // template; until it is found its pointer is compared but not followed.
    for (TDocTemplate* t : templates)
        if (std::find(FTemplates.begin(), FTemplates.end(), t) != FTemplates.end())
            t->CloseAllDocuments(EndSession);
}

// ---- start-up

void TDocManager::SetTitle(std::string_view t) {
    FTitle = t;
    plat::SetAppTitle(FTitle);
}

// Creates a holder for each registered class, owned by the manager, and calls OnInitialize in a
// second pass, so that each handler runs with all holders in place. An object that is no
// TDocManagerEvents is freed again and skipped.
void TDocManager::Initialize() {
    for (vcl::TClass cls : EventClasses()) {
        vcl::TObject* obj = cls->Create(this);
        auto* holder = dynamic_cast<TDocManagerEvents*>(obj);
        if (!holder) {
            vcl::Free(obj);
            continue;
        }
        FEventHolders.push_back(holder);
    }
    // No splash bitmap is carried, so there is no splash window.
    for (TDocManagerEvents* e : FEventHolders)
        if (e->OnInitialize) e->OnInitialize(this);
    vcl::Application()->Initialize();
}

// FRunning is set first: from here on the settings handler shows problems itself, and those kept
// from start-up are shown now. Each holder may clear doRun, and the ones after it are then not
// asked. A refused run sets exit code 1 and closes the documents without entering the loop.
void TDocManager::Run() {
    FRunning = true;
    for (const std::string& text : FSettingsProblems) ErrorBox(text);
    FSettingsProblems.clear();
    bool doRun = true;
    for (TDocManagerEvents* e : FEventHolders) {
        if (!doRun) break;
        if (e->OnRun) e->OnRun(this, doRun);
    }
    ProcessMessages();
    if (doRun) {
        plat::RunMessageLoop();
    } else {
        FExitCode = 1;
        CloseAllDocuments(true);
    }
}

TCustomDVForm* TDocManager::CreateFrame(vcl::TClass FrameClass) {
    if (!FrameClass || !FrameClass->InheritsFrom(TCustomDVForm::StaticClass())) return nullptr;
    vcl::TObject* obj = FrameClass->Create(nullptr);
    auto* f = dynamic_cast<TCustomDVForm*>(obj);
    if (!f) {
        vcl::Free(obj);
        return nullptr;
    }
    return f;
}

TCustomDVForm* TDocManager::GetMainForm() const {
    return dynamic_cast<TCustomDVForm*>(plat::AppMainForm());
}

std::string TDocManager::GetExeName() const {
    return plat::ExeName();
}

bool TDocManager::Active() const {
    return plat::AppActive();
}

void TDocManager::Terminate() {
    plat::AppTerminate();
}

void TDocManager::ProcessMessages() {
    plat::AppProcessMessages();
}

void TDocManager::SaveProgress(TCustomDocument* doc, int64_t done, int64_t total, bool ok) {
    if (OnSaveProgress) OnSaveProgress(doc, done, total, ok);
}

void TDocManager::ShowStatus(std::string_view text) {
    if (OnStatusText)
        OnStatusText(text);
    else
        vcl::OutputDebugString(text);
}

void TDocManager::BringToFront() {
    vcl::Application()->BringToFront();
}

void TDocManager::Restore() {
    vcl::Application()->Restore();
}

void TDocManager::RefreshAppTitle() {
    if (TCustomDVForm* m = GetMainForm(); m && m->IsMDIContainer()) plat::SetAppTitle(m->Caption());
}

void TDocManager::ParseCommandLine(TCommandLineInfo& Info) {
    ParseCommandLineArgs(Info, FArgs);
    // Only cleared here; an open command from the desktop sets it again.
    if (!Info.StayResident) FStayResident = false;
}

// False tells the caller that an exception was caught or no document came up. For a new document
// the number of frames decides and not the result of FileNew, so without top-level frames a
// cancelled choice of template still counts as success. Start actions without a case of their own
// do nothing and return true.
bool TDocManager::ProcessShellCommand(TCommandLineInfo& Info) {
    try {
        switch (Info.StartAction) {
        case saFileNew:
            FileNew(nullptr);
            return GetFormCount() != 0;
        case saFileOpen:
            return OpenDocumentFile(Info.FileName, IsNewFileName(Info.FileName)) != nullptr;
        case saRegisterShellTypes:
            RegisterShellFileTypes(true);
            return true;
        default:
            return true;
        }
    } catch (const std::exception& e) {
        vcl::OutputDebugString(e.what());
        return false;
    }
}

// ---- frames and activity

void TDocManager::AddForm(TCustomDVForm* F) {
    if (F && std::find(FFrames.begin(), FFrames.end(), F) == FFrames.end()) FFrames.push_back(F);
}

void TDocManager::RemoveForm(TCustomDVForm* F) {
    // Done before the search, so that the active form does not go on pointing at a frame that is
    // leaving, whether it was listed or not.
    if (FActiveForm == F) FActiveForm = nullptr;
    auto it = std::find(FFrames.begin(), FFrames.end(), F);
    if (it == FFrames.end()) return;
    FFrames.erase(it);
    // With top-level frames the last one to go ends the program; otherwise GetFormCount gives 1
    // and the program goes on.
    if (GetFormCount() == 0) Terminate();
}

int TDocManager::GetFormCount() const {
    return FTopLevelFrames ? int(FFrames.size()) : 1;
}

// The main form stands for what is inside it: null or the main form selects the active MDI child,
// or the main form itself when there is none. Without a main form, null leaves no active form.
void TDocManager::SetActiveForm(TCustomDVForm* F) {
    TCustomDVForm* main = GetMainForm();
    if (!F || F == main) {
        TCustomDVForm* child = main && main->IsMDIContainer() ? main->ActiveMDIFrame() : nullptr;
        FActiveForm = child ? child : main;
    } else {
        FActiveForm = F;
    }
}

TCustomDocument* TDocManager::GetActiveDocument() const {
    if (!FActiveForm) return nullptr;
    // The form answers with the pointer as an integer. It must have been converted from exactly a
    // TCustomDocument pointer, because the cast back adjusts nothing; 0 means none.
    return reinterpret_cast<TCustomDocument*>(FActiveForm->Perform(DVGetActiveDocument, 0, 0));
}

TCustomView* TDocManager::GetActiveView() const {
    if (!FActiveForm) return nullptr;
    return reinterpret_cast<TCustomView*>(FActiveForm->Perform(DVGetActiveView, 0, 0));
}

void TDocManager::WindowNew() {
    TCustomDocument* doc = GetActiveDocument();
    if (!doc) {
        Diagnostic(this, "Warnung: Kein aktives Dokument für WindowNew");
        return;
    }
    if (!(doc->Options() & doAllowMultipleViews)) {
        Diagnostic(this,
                   "Warnung: Versuch eine neues Frame zu erzeugen, bei einem Document das nur "
                   "eine View unterstützt");
        return;
    }
    auto* t = dynamic_cast<TDocTemplate*>(doc->Template());
    TCustomDVForm* frame = t ? t->CreateNewFrame(doc, FActiveForm) : nullptr;
    if (!frame) {
        Diagnostic(this, "Warnung: erzeugen eines neuen Frames fehlgeschlagen");
        return;
    }
    t->InitalUpdateFrame(frame, doc, true);
}

// ---- messages

int TDocManager::DoMessageBox(std::string_view Text, uint32_t Flags) {
    // Bits 0 to 3 choose the buttons and bits 4 to 7 the icon. MB_OK or MB_YESNO without an icon
    // gets the warning icon; a button set outside the four named here is shown without one and
    // logged.
    uint32_t buttons = Flags & 0xF;
    if ((Flags & 0xF0) == 0 && (buttons == MB_OK || buttons == MB_OKCANCEL ||
                                buttons == MB_YESNOCANCEL || buttons == MB_YESNO))
        Flags |= MB_ICONWARNING;
    if ((Flags & 0xF0) == 0) Diagnostic(this, "Warnung: kein Icon angegeben für MessageBox.");
    return plat::ShowMessageBox(Text, FTitle, Flags);
}

// ---- recent files

void TDocManager::RegisterMRUList(TCustomDVMRUList* L) {
    if (L && std::find(FMRULists.begin(), FMRULists.end(), L) == FMRULists.end())
        FMRULists.push_back(L);
}

void TDocManager::UnregisterMRUList(TCustomDVMRUList* L) {
    FMRULists.erase(std::remove(FMRULists.begin(), FMRULists.end(), L), FMRULists.end());
}

void TDocManager::AddToRecentFileList(std::string_view fileName) {
    // The first list that accepts the name ends the walk, so the order of registration decides
    // which list gets it.
    for (TCustomDVMRUList* l : FMRULists)
        if (l->Add(fileName)) break;
}

void TDocManager::Idle() {
    for (TDocTemplate* t : FTemplates) t->Idle();
    RecoveryTick();
    if (OnIdle) OnIdle(this);
}

bool TDocManager::IdleWorkLeft() const {
    // A journal written in pieces goes on from tick to tick.
    if (FRecoveryEnabled && RecoveryJournals().Streaming()) return true;
    for (TDocTemplate* t : FTemplates)
        for (int i = 0; i < t->GetDocumentCount(); ++i)
            if (t->GetDocument(i)->IdleWorkLeft()) return true;
    return false;
}

std::vector<TCustomDocument*> TDocManager::AllDocuments() const {
    std::vector<TCustomDocument*> docs;
    for (TDocTemplate* t : FTemplates)
        for (int i = 0; i < t->GetDocumentCount(); ++i) docs.push_back(t->GetDocument(i));
    return docs;
}

// ---- crash recovery

bool TDocManager::EnableRecovery(const std::string& Dir) {
    if (!RecoveryJournals().Enable(Dir)) {
        ErrorBox("Ungespeicherte Änderungen können nicht gesichert werden: " +
                 RecoveryJournals().LastError);
        return false;
    }
    FRecoveryEnabled = true;
    if (!FRecoveryTimer) {
        // Created once and owned by the manager, so that DestroyComponents frees it. Its tick
        // serves the journals even while no idle call comes.
        FRecoveryTimer = new vcl::TTimer(this);
        FRecoveryTimer->SetInterval(1000);
        FRecoveryTimer->SetOnTimer([this](vcl::TObject*) { RecoveryTick(); });
    }
    return true;
}

void TDocManager::RecoveryTick() {
    if (FRecoveryEnabled) RecoveryJournals().Tick(AllDocuments());
}

// Ends the program without asking anybody. The journals are written and switched to keep on
// discard before Terminate, because once the shutdown runs the documents may already be going.
void TDocManager::EndOnSignal() {
    if (FRecoveryEnabled) {
        RecoveryJournals().WriteAll(AllDocuments());
        RecoveryJournals().SetKeepOnDiscard(true);
    }
    plat::StopShellServer();
    Terminate();
}

// Rebuilds a document from a journal entry. One with a file name is opened the usual way, as a new
// document if the file is gone; an untitled one is created by the template of the stored name, or
// by the first template if that name is unknown. The journalled text is then loaded into it. Null
// tells OfferRecovery to leave the journal where it is.
TCustomDocument* TDocManager::RecoverDocument(const TRecoveryEntry& Entry) {
    TCustomDocument* doc = nullptr;
    if (!Entry.FileName.empty()) {
        doc = OpenDocumentFile(Entry.FileName, IsNewFileName(Entry.FileName));
    } else {
        TDocTemplate* templ = nullptr;
        for (TDocTemplate* t : FTemplates)
            if (t->Name() == Entry.TemplateName) templ = t;
        if (!templ && !FTemplates.empty()) templ = FTemplates.front();
        doc = templ ? templ->OpenDocumentFile("", true) : nullptr;
        if (doc) doc->SetTitle(Entry.Title);
    }
    if (!doc) return nullptr;
    if (!doc->LoadRecoveryText(Entry.Text)) {
        ErrorBox(Format("Der gesicherte Text von %s kann nicht geladen werden; das Journal %s "
                        "bleibt erhalten.",
                        Entry.FileName.empty() ? Entry.Title : Entry.FileName, Entry.Journal));
        return nullptr;
    }
    return doc;
}

// Handles the journals left behind in three steps: damaged ones are set aside with a message, the
// rest are listed with time and size in one question, and the answer is applied to all of them.
// Any answer other than restore or discard leaves the journals alone. The result counts the
// documents recovered.
int TDocManager::OfferRecovery() {
    if (!FRecoveryEnabled) return 0;
    std::vector<TRecoveryEntry> entries = RecoveryJournals().Orphans();
    std::vector<TRecoveryEntry> good;
    for (TRecoveryEntry& e : entries) {
        if (e.Error.empty()) {
            good.push_back(std::move(e));
            continue;
        }
        std::string aside = RecoveryJournals().SetAside(e.Journal);
        ErrorBox(Format("Das Wiederherstellungsjournal %s ist beschädigt (%s) und wird nicht "
                        "angewendet. Es liegt jetzt in %s.",
                        e.Journal, e.Error, aside));
    }
    if (good.empty()) return 0;
    std::string text = "Beim letzten Mal wurde das Programm beendet, bevor diese Änderungen "
                       "gespeichert waren:\r\n";
    for (const TRecoveryEntry& e : good) {
        char when[64] = "";
        std::time_t t = std::time_t(e.Time);
        // A time that cannot be converted leaves the text empty.
        if (std::tm tm{}; localtime_r(&t, &tm)) std::strftime(when, sizeof when, "%d.%m.%Y %H:%M:%S", &tm);
        text += Format("\r\n%s (%s, %s Bytes)", e.FileName.empty() ? e.Title : e.FileName, when,
                       std::to_string(e.Text.size()));
    }
    text += "\r\n\r\nWiederherstellen öffnet die Dokumente mit dem ungespeicherten Text, "
            "Verwerfen löscht ihn, Später fragt beim nächsten Start wieder.";
    int recovered = 0;
    switch (DoMessageBox(text, MB_RESTOREDISCARDLATER | MB_ICONQUESTION)) {
    case IDRESTORE:
        for (const TRecoveryEntry& e : good) {
            TCustomDocument* doc = RecoverDocument(e);
            // A failed recovery skips the removal below, so its journal stays.
            if (!doc) continue;
            ++recovered;
            // The recovered text is journalled again before the old journal goes.
            RecoveryJournals().WriteAll({doc});
            RecoveryJournals().Remove(e.Journal);
        }
        break;
    case IDDISCARD:
        for (const TRecoveryEntry& e : good) RecoveryJournals().Remove(e.Journal);
        break;
    default:
        break;
    }
    return recovered;
}

// True ends the handling with Result as the answer; false passes the message on. The query asks
// about unsaved documents and answers 0 to refuse the end of the session. The end message carries
// a nonzero WParam when the session really ends, and only then are the documents closed.
bool TDocManager::AppWindowHook(vcl::TMessage& Message) {
    switch (Message.Msg) {
    case vcl::WM_QUERYENDSESSION:
        Message.Result = SaveAllModified() ? 1 : 0;
        return true;
    case vcl::WM_ENDSESSION:
        if (Message.WParam) CloseAllDocuments(true);
        return false;
    case vcl::WM_ACTIVATEAPP:
        SendPendingFileEvents();
        return false;
    default:
        return false;
    }
}

// ---- file events

void TDocManager::DoFileEvent(vcl::TObject*, uint8_t EventTypes, std::string_view FileName,
                              TCustomDocument* Document) {
    if (!Document) return;
    // An event waits while the application is inactive or a hold is on; the next activation
    // message or the end of the hold sends it.
    if (!Active() || FHold) {
        AddPendingFileEvent(Document, EventTypes, FileName);
        return;
    }
    if (OnDeliverFileEvent)
        OnDeliverFileEvent(Document, EventTypes, std::string(FileName));
    else
        Document->DoFileEvent();
}

void TDocManager::AddPendingFileEvent(TCustomDocument* Document, uint8_t EventTypes,
                                      std::string_view FileName) {
    // Events for the same document and file are merged: types 1 and 4 become one entry with 5, at
    // the place of the first. The document is thus told once, however often the file changed in
    // the meantime.
    for (TPendingFileEvent& e : FPendingFileEvents)
        if (e.Document == Document && e.FileName == FileName) {
            e.EventTypes |= EventTypes;
            return;
        }
    FPendingFileEvents.push_back({Document, EventTypes, std::string(FileName)});
}

void TDocManager::SendPendingFileEvents() {
    // Delivery may run a message loop, and an activation in it would call this again. FSending
    // makes the inner call return at once and leaves the rest to the outer loop.
    if (FSending || FHold) return;
    FSending = true;
    struct Reset {
        bool& f;
        ~Reset() { f = false; }
    } reset{FSending};
    while (!FPendingFileEvents.empty()) {
        // The entry is copied and removed before delivery, so a handler may queue new events; the
        // loop picks them up as well.
        TPendingFileEvent e = FPendingFileEvents.front();
        FPendingFileEvents.erase(FPendingFileEvents.begin());
        if (OnDeliverFileEvent)
            OnDeliverFileEvent(e.Document, e.EventTypes, e.FileName);
        else
            e.Document->DoFileEvent();
    }
}

void TDocManager::SetPendingFileEvents(bool Hold) {
    // A switch, not a counter: after two calls with true, a single false releases the queue.
    if (FHold == Hold) return;
    FHold = Hold;
    if (!Hold) SendPendingFileEvents();
}

void TDocManager::BeginWaitCursor() {
    // Wait cursors are stacked: each call adds one and each EndWaitCursor destroys the latest, so
    // nested calls must pair. An end without a beginning is ignored.
    FWaitCursors.push_back(std::make_unique<vcl::THourGlass>());
}

void TDocManager::EndWaitCursor() {
    if (!FWaitCursors.empty()) FWaitCursors.pop_back();
}

// ---- the desktop

void TDocManager::EnableShellOpen() {
    // FDdeApp doubles as the mark that the channel was set up. It is filled before the start, so a
    // start that failed is not tried again.
    if (!FDdeApp.empty()) return;
    FDdeApp = plat::DdeApplicationName();
    FDdeTopic = "system";
    std::string folderError;
    bool started = plat::StartShellServer(
        FDdeApp, FDdeTopic,
        [this](const std::string& command) {
            // The main frame answers the channel: a disabled window runs nothing.
            if (TCustomDVForm* m = GetMainForm()) return m->DoDDEExecute(command);
            return DoDDECommand(command);
        },
        &folderError);
    // Without its folder the channel is off: files opened from other programs
    // would start further instances. The user hears of it once.
    if (!started && !folderError.empty() && !FShellFolderReported) {
        FShellFolderReported = true;
        DoMessageBox("Dateien aus anderen Programmen können nicht an dieses Fenster übergeben "
                     "werden: " +
                         folderError,
                     MB_OK | MB_ICONWARNING);
    }
}

// Reads commands of the form [open("name")], [print("name")] and [printto("name",...)]. The name
// runs to the next double quote, and what follows it, printer arguments included, is not read.
// False means the command was not understood; a document that does not open still gives true.
bool TDocManager::DoDDECommand(std::string_view Command) {
    enum { kOpen, kPrint, kPrintTo } kind;
    std::string_view rest;
    auto starts = [&](std::string_view p) {
        if (Command.substr(0, p.size()) != p) return false;
        rest = Command.substr(p.size());
        return true;
    };
    if (starts("[open(\""))
        kind = kOpen;
    else if (starts("[print(\""))
        kind = kPrint;
    else if (starts("[printto(\""))
        kind = kPrintTo;
    else
        return false;
    size_t quote = rest.find('"');
    if (quote == std::string_view::npos) return false;
    std::string name(rest.substr(0, quote));
    // A NUL or another control byte is no part of a file name we open.
    for (unsigned char ch : name)
        if (ch < 0x20 || ch == 0x7F) return false;
    if (kind == kOpen) {
        if (TCustomDVForm* m = GetMainForm(); m && m->WindowState() == vcl::wsMinimized)
            Restore();
        else
            BringToFront();
        // The program now holds a document the user asked for, so a later print command must not
        // end it.
        FStayResident = true;
        // A missing file opens as a new document bearing the name, as on the command line.
        OpenDocumentFile(name, IsNewFileName(name));
    } else {
        // The count before and after shows whether this command opened the document; one that was
        // already open stays open.
        int before = GetOpenDocumentCount();
        TCustomDocument* doc = OpenDocumentFile(name, false);
        // Printing arrives with the printing unit; the document is opened and,
        // when the command opened it, closed again as the shell expects.
        if (doc && GetOpenDocumentCount() > before) doc->CloseDocument();
        if (!FStayResident) Terminate();
    }
    return true;
}

// Writes the keys of one file type, then ties its extensions to it. The chain stops at the first
// key that fails, and extensions are linked only after the whole type has been written. Compat
// adds icon, print and printto and starts the program with /dde, leaving the file name to the
// ddeexec text; without it the command line itself carries "%1".
bool TDocManager::RegisterShellFileTypeTemplate(plat::TClassesRoot& Root, TDocTemplate* T,
                                                bool Compat) {
    const std::string exe = GetExeName();
    // The stored commands name the executable in double quotes, so that a path
    // with a blank starts this program and not a shorter one; a path holding a
    // double quote cannot be written that way and is not registered.
    if (exe.find('"') != std::string::npos) return false;
    const std::string X = vcl::ExtractFileName(exe);
    const std::string Id = T->FileTypeId();
    bool ok = true;
    // Logs at once, while the last error still belongs to the failed call, and returns false so
    // that it can stand at the end of an || expression.
    auto fail = [&](const std::string& key) {
        Diagnostic(this, Format("Warnung: Registrierungsdatenbank Update fehlgeschlagen für "
                                "Schlüssel \"%s\" (%s).",
                                key, GetLastErrorMessage()));
        ok = false;
        return false;
    };
    auto set = [&](const std::string& key, const std::string& value) {
        return Root.SetDefault(key, value) || fail(key);
    };
    const std::string dde = plat::QuotedCommand(exe, "/dde");
    const std::string openCommand = Compat ? dde : plat::QuotedCommand(exe, "\"%1\"");
    const std::string openWith = Format("%s\\shell\\&Open with %s\\%s", Id, X, "");
    bool done =
        set(Id, T->FileTypeName().empty() ? Id : T->FileTypeName()) &&
        (!Compat || set(Format("%s\\DefaultIcon", Id),
                        T->IconId() >= 0 ? exe + "," + vcl::IntToStr(T->IconId()) : exe + ",0")) &&
        set(Format("%s\\shell\\open\\%s", Id, "ddeexec"), "[open(\"%1\")]") &&
        set(Format("%s\\shell\\&Open with %s\\%s", Id, X, "ddeexec"), "[open(\"%1\")]") &&
        set(openWith, Format("Mit %s öffnen", FTitle)) &&
        (!Compat || set(Format("%s\\shell\\print\\%s", Id, "ddeexec"), "[print(\"%1\")]")) &&
        (!Compat || set(Format("%s\\shell\\printto\\%s", Id, "ddeexec"),
                        "[printto(\"%1\",\"%2\",\"%3\",\"%4\")]")) &&
        set(Format("%s\\shell\\open\\%s", Id, "command"), openCommand) &&
        set(Format("%s\\shell\\&Open with %s\\%s", Id, X, "command"), openCommand) &&
        (!Compat || set(Format("%s\\shell\\print\\%s", Id, "command"), dde)) &&
        (!Compat || set(Format("%s\\shell\\printto\\%s", Id, "command"), dde));
    if (!done) return false;
    const std::string& exts = T->FilterExtensions();
    for (int i = 0; i < ExtCount(exts); ++i) {
        const std::string key = "." + GetExt(exts, i);
        // Another application owns the extension: leave it alone.
        if (Root.KeyExists(key) && Root.ReadDefault(key) != Id) continue;
        if (!set(key, Id)) break;
        if (Compat) {
            const std::string shellNew = Format("%s\\ShellNew", key);
            // Deleting the key first keeps a former NullFile or FileName value from standing
            // beside the new one.
            Root.DeleteKey(shellNew);
            bool w = T->ShellNewFilename().empty()
                         ? Root.SetString(shellNew, "NullFile", "")
                         : Root.SetString(shellNew, "FileName", T->ShellNewFilename());
            if (!w) {
                fail(shellNew);
                break;
            }
        }
    }
    return ok;
}

bool TDocManager::RegisterShellFileTypes(bool Compat) {
    if (FTemplates.empty()) throw vcl::EAssertionFailed("RegisterShellFileTypes: no templates");
    std::unique_ptr<plat::TClassesRoot> root = plat::OpenClassesRoot();
    if (!root) return false;
    bool ok = true;
    // A type that fails does not stop the ones after it; it only turns the result to false.
    for (TDocTemplate* t : FTemplates) {
        if (!t->ShellRegister() || t->FileTypeId().empty()) continue;
        if (!RegisterShellFileTypeTemplate(*root, t, Compat)) ok = false;
    }
    if (!root->Flush()) ok = false;
    // The desktop reads its own files: the entry and MIME types made from the store.
    if (!plat::InstallDesktopEntry(GetExeName(), FTitle)) {
        Diagnostic(this, Format("Warnung: Desktop-Eintrag konnte nicht geschrieben werden (%s).",
                                GetLastErrorMessage()));
        ok = false;
    }
    return ok;
}

} // namespace dv
