#include "dvvcl/DVDocuments.h"

#include "dvvcl/DVRecovery.h"
#include "platform/core/Debug.h"
#include "platform/core/Files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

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

void TCustomDocument::BeforeDestruction() {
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

} // namespace

bool TCustomDocument::DoOpenDocument(std::string_view name) {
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
    TArchive archive(stream, amStore);
    Serialize(archive);
    archive.Close();
    // The new contents must be on disk before they count as saved.
    if (!stream->Flush()) throw SystemError(errno);
    FWritten = true;
}

bool TCustomDocument::MakeBackup(std::string_view name, const std::string& target) {
    if (!DocServices().CreateBackupFiles()) return true;
    std::string backup = BackupFileName(name);
    vcl::DeleteFile(backup);
    if (auto r = vcl::CopyFile(target, backup, false); !r) {
        DocServices().MessageBox(
            Format("%s\r\nDie Sicherungsdatei %s kann nicht angelegt werden: %s", name, backup,
                   vcl::SysErrorMessage(r.Error)),
            MB_OK | MB_ICONERROR);
        return false;
    }
    return true;
}

bool TCustomDocument::DoSaveDocument(std::string_view name) {
    // A write beyond the file-size limit must fail, not end the program.
    vcl::IgnoreFileSizeSignal();
    if (FOptions & doWatchFile) DocServices().UnwatchFile(this, FFilename);
    TWaitCursor wait;
    TStateBit saving(FState, dsSaving);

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
    if (auto r = vcl::ReplaceFile(temp, target); !r) return fail(r.Error);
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
    if (auto r = vcl::CopyFile(target, copy, false); !r) {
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
        stream->SetSize(0);
        stream->SetPosition(0);
        WriteContents(stream);
    } catch (const std::exception& e) {
        ReleaseStream(stream);
        // Part of the new text may stand in the file: the old comes back.
        if (auto r = vcl::RewriteFile(copy, target); !r) {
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
    vcl::DeleteFile(copy);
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
    for (TView* v : FViews)
        if (v->ParentFrameId() && v->PerformFrame(DVGetNFrame, 0, 0) > 0) return true;
    return SaveModified();
}

} // namespace dv
