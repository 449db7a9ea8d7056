/*
 * Creates the document, view and frame for a kind of file and keeps the list of documents made
 * this way. OpenDocumentFile drives the process: it picks or creates a document, finds it a frame,
 * loads the file or starts an empty document, and then tells the frame to show it. Views are made
 * by the frame itself, in answer to a message. The document list is shared state: closing a
 * document can remove it from the list during a loop, so loops read the count afresh on each pass.
 */
#include "dvvcl/DVDocTemplates.h"

#include "dvvcl/DVDocManager.h"
#include "dvvcl/DVForms.h"
#include "dvvcl/DVUtils.h"
#include "dvvcl/DVViews.h"
#include "platform/core/Debug.h"

#include <algorithm>

namespace dv {

VCL_IMPLEMENT_ABSTRACT_CLASS(TDocTemplate, TCustomDocTemplate)
VCL_IMPLEMENT_CLASS(TMultiDocTemplate, TDocTemplate)

namespace {
// Puts no separator after the class name, so callers pass text that starts with a dot, giving
// "TMultiDocTemplate.DoOpenDocument ...".
void Diagnostic(const vcl::TObject* who, std::string_view text) {
    vcl::OutputDebugString(who->ClassName() + std::string(text));
}
} // namespace

// ---- TDocTemplate

TDocTemplate::TDocTemplate(vcl::TComponent* AOwner) : TCustomDocTemplate(AOwner) {}

TDocTemplate::~TDocTemplate() {
    // Asks DocManagerInstance, not DocManager, because the latter would create a new manager if
    // the old one is already gone.
    if (TDocManager* m = DocManagerInstance(); m && FRegistered) m->RemoveDocTemplate(this);
}

void TDocTemplate::Loaded() {
    // FRegistered keeps a second call from adding the template twice.
    if (FAutoRegister && !FRegistered) {
        DocManager().AddDocTemplate(this);
        FRegistered = true;
    }
}

TCustomDocument* TDocTemplate::CreateNewDocument() {
    if (!FDocumentClass)
        throw vcl::EAssertionFailed(
            "Keine Dokumentklasse definiert, entweder Dokumentenklasse definieren oder "
            "TCustomDocTemplate.CreateNewDocument überschreiben");
    vcl::TObject* obj = FDocumentClass->Create(this);
    auto* doc = dynamic_cast<TCustomDocument*>(obj);
    if (!doc) {
        // A class that is not a document is freed here and reported as nullptr; the caller must
        // check for that.
        vcl::Free(obj);
        return nullptr;
    }
    AddDocument(doc);
    return doc;
}

bool TDocTemplate::CreateNewView(TCustomDocument* Document, TCustomDVForm* Frame,
                                 TCustomDVForm* OtherFrame) {
    if (!Frame) throw vcl::EAssertionFailed("CreateNewView: no frame");
    TCreateViewRec rec;
    rec.ViewClass = FViewClass;
    rec.Document = Document;
    rec.Template = this;
    rec.OtherFrame = OtherFrame;
    // The frame gets the address of a local record, so it is valid only until Perform returns. A
    // result of 0 means that no view was created.
    return Frame->Perform(DVCreateView, reinterpret_cast<intptr_t>(&rec), 0) != 0;
}

TCustomDVForm* TDocTemplate::CreateNewFrame(TCustomDocument* Document, TCustomDVForm* OtherFrame) {
    TCustomDVForm* frame = DocManager().CreateFrame(FFrameClass);
    if (!frame) throw vcl::Exception("Konnte Frame nicht erstellen");
    // A missing view is only logged; the frame is still returned, and the document then has no
    // view whose release could close it.
    if (!CreateNewView(Document, frame, OtherFrame))
        vcl::OutputDebugString("Warnung: erstelle Frame ohne ein View.");
    return frame;
}

void TDocTemplate::Idle() {
    for (int i = 0; i < GetDocumentCount(); ++i) GetDocument(i)->Idle();
}

void TDocTemplate::CloseAllDocuments(bool) {
    vcl::THourGlass wait;
    int i = 0;
    // The index moves on only when the document stays in the list. With A (already closing), B and
    // C, A is skipped, B goes and C slides to index 1, which is handled next. A document that
    // refuses to close because it is being saved is passed over too, so the loop ends. After
    // DoCloseDocument, doc may be freed and is only compared, not dereferenced.
    while (i < GetDocumentCount()) {
        TCustomDocument* doc = GetDocument(i);
        if (doc->State() & dsClosing)
            ++i;
        else {
            int before = GetDocumentCount();
            doc->DoCloseDocument();
            // A document without AutoDelete stays in the list: go past it.
            if (GetDocumentCount() == before && i < GetDocumentCount() && GetDocument(i) == doc)
                ++i;
        }
    }
}

// Stops at the first document whose question is cancelled or whose save fails. True does not mean
// that everything was written: answering No also counts as success.
bool TDocTemplate::SaveAllModified() {
    for (int i = 0; i < GetDocumentCount(); ++i)
        if (!GetDocument(i)->SaveModified()) return false;
    return true;
}

// Saves unmodified documents too, and one without a file name brings up the save dialog. Failures
// do not stop the loop.
void TDocTemplate::SaveAll() {
    for (int i = 0; i < GetDocumentCount(); ++i) GetDocument(i)->FileSave();
}

// Document is set only together with mcAlreadyOpen. SetFilename stores the expanded name, so a
// relative Name will not match an open document.
TDocTemplateMatch TDocTemplate::MatchDocType(std::string_view Name, TCustomDocument*& Document) {
    Document = nullptr;
    // File names are case-sensitive on this system: an exact comparison, so a
    // file that differs only in case is its own document.
    for (int i = 0; i < GetDocumentCount(); ++i)
        if (GetDocument(i)->Filename() == Name) {
            Document = GetDocument(i);
            return mcAlreadyOpen;
        }
    if (MatchExt(Name, FilterExtensions())) return mcExtension;
    return FAttemptForeign ? mcForeign : mcNone;
}

// Builds a "caption|pattern" pair: with the filter name "Text" and a converted pattern of "*.txt"
// the result is "Text (*.txt)|*.txt". Without a filter name or extensions it is empty.
std::string TDocTemplate::GetFilter() const {
    std::string e = ConvertExtension(FilterExtensions());
    if (!FFilterName.empty()) return FFilterName + " (" + e + ")|" + e;
    if (!FilterExtensions().empty()) return "Dateityp (" + e + ")|" + e;
    return {};
}

void TDocTemplate::InitalUpdateFrame(TCustomDVForm* Frame, TCustomDocument* Document,
                                     bool MakeVisible) {
    Frame->Perform(DVInitialUpdateFrame, reinterpret_cast<intptr_t>(Document), MakeVisible);
}

int TDocTemplate::GetModifiedDocumentCount() const {
    int n = 0;
    for (int i = 0; i < GetDocumentCount(); ++i)
        if (GetDocument(i)->Modified()) ++n;
    return n;
}

// ---- TMultiDocTemplate

TMultiDocTemplate::TMultiDocTemplate(vcl::TComponent* AOwner) : TDocTemplate(AOwner) {}

TMultiDocTemplate::~TMultiDocTemplate() {
    // Documents are owned components of the template and go with it; they
    // must not call back into a template that is half destroyed.
    for (TCustomDocument* d : FDocuments) d->SetTemplate(nullptr);
    FDocuments.clear();
}

void TMultiDocTemplate::AddDocument(TCustomDocument* doc) {
    if (!doc || doc->Template())
        throw vcl::EAssertionFailed("AddDocument: document has a template");
    doc->SetTemplate(this);
    FDocuments.push_back(doc);
}

void TMultiDocTemplate::RemoveDocument(TCustomDocument* doc) {
    auto it = std::find(FDocuments.begin(), FDocuments.end(), doc);
    if (it == FDocuments.end()) return;
    doc->SetTemplate(nullptr);
    // Must run before the erase, which invalidates the iterator. Once the first document goes,
    // another would take index 0, so reuse ends for good.
    if (FMSWordStyle && it == FDocuments.begin()) FReuse = false;
    FDocuments.erase(it);
}

void TMultiDocTemplate::SetDefaultTitle(TCustomDocument* Document) {
    std::string t = FileNewName().empty() ? std::string("Unbenannt") : FileNewName();
    // The counter starts at 1, so the first title is "Unbenannt1" unless FileNewName is set.
    if (FUntitledCounter != 0) t += vcl::IntToStr(FUntitledCounter);
    Document->SetTitle(t);
}

TCustomDocument* TMultiDocTemplate::OpenDocumentFile(std::string_view FileName, bool MakeVisible) {
    TCustomDocument* doc = nullptr;
    TCustomDVForm* frame = nullptr;
    // An untouched first document gives way to the first file opened, instead of staying beside
    // it. This happens at most once, even if loading then fails.
    if (FMSWordStyle && FReuse && !FileName.empty() && !FDocuments.empty() &&
        FDocuments[0]->Untouched()) {
        doc = FDocuments[0];
        if (doc->GetViewCount() > 0) frame = FrameOfView(doc->GetViews(0));
        FReuse = false;
    } else {
        doc = CreateNewDocument();
        if (!doc) {
            Diagnostic(this, ".CreateNewDocument hat FALSE zurückgegeben");
            DocManager().ErrorBox("Kann Document nicht erzeugen.");
            return nullptr;
        }
    }

    if (!frame) {
        TCustomDVForm* first =
            DocManager().GetFormCount() > 0 ? DocManager().FirstFrame() : nullptr;
        // An existing frame is taken over only if it is of the right class, is no MDI container
        // and has no active view.
        if (first && !first->IsMDIContainer() && first->Perform(DVIsFrameControl, 0, 0) != 0 &&
            FrameClass() && first->InheritsFrom(FrameClass()) && !first->ActiveView()) {
            frame = first;
            if (!CreateNewView(doc, frame, nullptr)) {
                frame->FreeFrame();
                DocManager().ErrorBox("Kann Ansicht nicht erzeugen.");
                return nullptr;
            }
        } else {
            frame = CreateNewFrame(doc, nullptr);
        }
    }
    // The inherited CreateNewFrame throws on failure; this check serves overrides that return
    // nullptr.
    if (!frame) {
        DocManager().ErrorBox("Kann Fenster nicht erzeugen.");
        return nullptr;
    }

    // Frees the frame and, through its last view, the document; a document
    // that keeps living without views (no AutoDelete or no view came) goes too.
    auto dropFrameAndDocument = [&] {
        // Read before FreeFrame, which may free the document along with its last view.
        bool docHadView = doc->GetViewCount() > 0;
        frame->FreeFrame();
        if (!docHadView && std::find(FDocuments.begin(), FDocuments.end(), doc) != FDocuments.end())
            vcl::Free(doc);
    };

    if (!FileName.empty()) {
        if (!doc->DoOpenDocument(FileName)) {
            Diagnostic(this, ".DoOpenDocument hat FALSE zurückgegeben");
            dropFrameAndDocument();
            return nullptr;
        }
        // Set only after loading succeeds, so a file that failed does not enter the recent files
        // list.
        doc->SetFilename(FileName, true);
    } else {
        SetDefaultTitle(doc);
        if (!doc->DoNewDocument()) {
            Diagnostic(this, ".DoNewDocument hat FALSE zurückgegeben");
            dropFrameAndDocument();
            return nullptr;
        }
        // Counted only on success, so a failed attempt does not use up a number.
        ++FUntitledCounter;
    }
    InitalUpdateFrame(frame, doc, MakeVisible);
    return doc;
}

} // namespace dv
