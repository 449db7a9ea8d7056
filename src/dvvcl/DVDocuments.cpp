#include "dvvcl/DVDocuments.h"

#include "platform/core/Debug.h"
#include "platform/core/Files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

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

std::string TCustomDocument::BackupFileName(std::string_view name) {
    std::string ext = vcl::ExtractFileExt(name);
    if (ext.empty()) return std::string(name) + "~";
    return std::string(name.substr(0, name.size() - ext.size())) + ".~" + ext.substr(1);
}

bool TCustomDocument::DoOpenDocument(std::string_view name) {
    if (FModified)
        Diagnostic(this, "Warnung: DoOpenDocument ersetzt ein ungespeichertes Document.");
    struct StateGuard {
        uint8_t& s;
        ~StateGuard() { s &= uint8_t(~dsLoading); }
    } guard{FState};
    FState |= dsLoading;
    TWaitCursor wait;
    const std::string_view openFailed = "Kann Dokument %s nicht öffnen.";

    vcl::TStream* raw = nullptr;
    try {
        raw = GetStream(name, vcl::fmOpenRead | vcl::fmShareDenyNone);
    } catch (const std::exception& e) {
        ReportSaveLoadException(name, false, openFailed, e);
        return false;
    }
    DeleteContents();
    SetModified(false);
    FReadOnly = vcl::GetFileAttr(name).ReadOnly;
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

bool TCustomDocument::DoSaveDocument(std::string_view name) {
    if (FOptions & doWatchFile) DocServices().UnwatchFile(this, FFilename);
    TWaitCursor wait;
    struct StateGuard {
        uint8_t& s;
        ~StateGuard() { s &= uint8_t(~dsSaving); }
    } guard{FState};
    FState |= dsSaving;

    auto errorBox = [](int code) {
        DocServices().MessageBox(vcl::SysErrorMessage(code), MB_OK | MB_ICONERROR);
    };
    // Saving through a symbolic link writes the file it points to.
    const std::string target = vcl::CanonicalTarget(name);
    const std::string dir = vcl::ExtractFileDir(target);
    const std::string temp = vcl::GetTempFileName(dir.empty() ? "." : dir, "DVW");
    if (temp.empty()) {
        int code = errno;
        ReportSaveLoadException(name, true, "Ungültiger Dateiname",
                                EMStreamError(code, vcl::SysErrorMessage(code)));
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
        TArchive archive(stream, amStore);
        Serialize(archive);
        archive.Close();
        // The new contents must be on disk before they replace the old ones.
        if (!stream->Flush()) {
            int code = errno;
            throw EMStreamError(code, vcl::SysErrorMessage(code));
        }
    } catch (const std::exception& e) {
        ReleaseStream(stream);
        vcl::DeleteFile(temp);
        ReportSaveLoadException(name, true, "Kann Document %s nicht speichern.", e);
        return false;
    }
    ReleaseStream(stream);

    bool result = false;
    const vcl::TFileAttr old = vcl::GetFileAttr(target);
    do {
        if (DocServices().CreateBackupFiles() && old.Exists) {
            std::string backup = BackupFileName(name);
            vcl::DeleteFile(backup);
            if (auto r = vcl::CopyFile(target, backup, false); !r) {
                errorBox(r.Error);
                break;
            }
        }
        // The saved file keeps its permission bits (made writable by its
        // owner) and, where we may, its owner; a new file gets 0666 less umask.
        mode_t mode;
        if (old.Exists) {
            mode = (old.Mode & 07777) | S_IWUSR;
            if (::chown(temp.c_str(), old.Owner, old.Group) != 0) {
                // Not permitted for other users' files: the group alone may still work.
                if (::chown(temp.c_str(), uid_t(-1), old.Group) != 0) {
                }
            }
        } else {
            mode_t mask = ::umask(0);
            ::umask(mask);
            mode = 0666 & ~mask;
        }
        if (auto r = vcl::SetFileMode(temp, mode); !r) {
            errorBox(r.Error);
            break;
        }
        // rename() replaces the target atomically: at every moment either the
        // old or the new contents stand under the name.
        if (auto r = vcl::ReplaceFile(temp, target); !r) {
            errorBox(r.Error);
            break;
        }
        FReadOnly = false;
        result = true;
    } while (false);
    if (!result) vcl::DeleteFile(temp);
    SetModified(!result);
    return result;
}

bool TCustomDocument::DoSave(std::string_view name, bool replace) {
    std::string target(name);
    if (target.empty()) {
        target = FFilename;
        if (target.empty() && replace) {
            target = FTitle;
            if (FTemplate && FTemplate->FilterExtensionCount() > 0)
                target += "." + FTemplate->GetFilterExtension(0);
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
