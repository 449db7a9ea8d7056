// Document templates: a template ties a document class, a frame class and a
// view class to file extensions, creates the three together and keeps the
// documents it made.
//
// The document side (AddDocument/RemoveDocument, FilterExtensions) is
// dv::TCustomDocTemplate in DVDocuments; TDocTemplate adds what the document
// manager and the frames need: the class references, filter texts, shell
// registration data, extension matching and frame creation.
#pragma once

#include "dvvcl/DVDocuments.h"

#include <string>
#include <string_view>
#include <vector>

namespace dv {

class TCustomDVForm;
class TCustomView;

// Results of MatchDocType, higher is better.
enum TDocTemplateMatch : uint8_t { mcNone = 0, mcForeign = 3, mcExtension = 4, mcAlreadyOpen = 5 };

// Sent with DVCreateView to a frame; the frame fills in View.
struct TCreateViewRec {
    vcl::TClass ViewClass = nullptr;
    TCustomView* View = nullptr;
    TCustomDocument* Document = nullptr;
    TCustomDocTemplate* Template = nullptr;
    TCustomDVForm* OtherFrame = nullptr;
    std::string PaneName = "PaneFirst";
};

class TDocTemplate : public TCustomDocTemplate {
    VCL_DECLARE_CLASS(TDocTemplate, TCustomDocTemplate)
public:
    explicit TDocTemplate(vcl::TComponent* AOwner = nullptr);
    ~TDocTemplate() override;

    // Registers the template with the manager when AutoRegister; called once
    // the template's properties are set (the original did it when loaded).
    virtual void Loaded();

    virtual TCustomDocument* CreateNewDocument();
    virtual TCustomDVForm* CreateNewFrame(TCustomDocument* Document, TCustomDVForm* OtherFrame);
    virtual bool CreateNewView(TCustomDocument* Document, TCustomDVForm* Frame,
                               TCustomDVForm* OtherFrame);
    virtual int GetDocumentCount() const = 0;
    virtual TCustomDocument* GetDocument(int Index) const = 0;
    virtual void Idle();
    virtual TCustomDocument* OpenDocumentFile(std::string_view FileName, bool MakeVisible) = 0;
    virtual void CloseAllDocuments(bool EndSession);
    virtual bool SaveAllModified();
    virtual void SaveAll();

    virtual TDocTemplateMatch MatchDocType(std::string_view Name, TCustomDocument*& Document);
    std::string GetFilter() const;
    void InitalUpdateFrame(TCustomDVForm* Frame, TCustomDocument* Document, bool MakeVisible);
    int GetModifiedDocumentCount() const;

    // Class references.
    vcl::TClass FrameClass() const { return FFrameClass; }
    void SetFrameClass(vcl::TClass c) { FFrameClass = c; }
    vcl::TClass DocumentClass() const { return FDocumentClass; }
    void SetDocumentClass(vcl::TClass c) { FDocumentClass = c; }
    vcl::TClass ViewClass() const { return FViewClass; }
    void SetViewClass(vcl::TClass c) { FViewClass = c; }

    bool AutoRegister() const { return FAutoRegister; }
    void SetAutoRegister(bool v) { FAutoRegister = v; }
    const std::string& WindowTitle() const { return FWindowTitle; }
    void SetWindowTitle(std::string_view v) { FWindowTitle = v; }
    const std::string& FilterName() const { return FFilterName; }
    void SetFilterName(std::string_view v) { FFilterName = v; }
    const std::string& DocTypeName() const { return FDocTypeName; }
    void SetDocTypeName(std::string_view v) { FDocTypeName = v; }
    const std::string& FileNewName() const { return FFileNewName; }
    void SetFileNewName(std::string_view v) { FFileNewName = v; }
    const std::string& FileTypeId() const { return FFileTypeId; }
    void SetFileTypeId(std::string_view v) { FFileTypeId = v; }
    const std::string& FileTypeName() const { return FFileTypeName; }
    void SetFileTypeName(std::string_view v) { FFileTypeName = v; }
    int IconId() const { return FIconId; }
    void SetIconId(int id) { FIconId = id; }
    const std::string& ShellNewFilename() const { return FShellNewFilename; }
    void SetShellNewFilename(std::string_view v) { FShellNewFilename = v; }
    bool ShellRegister() const { return FShellRegister; }
    void SetShellRegister(bool v) { FShellRegister = v; }
    const std::string& Description() const { return FDescription; }
    void SetDescription(std::string_view v) { FDescription = v; }
    bool AttemptForeign() const { return FAttemptForeign; }
    void SetAttemptForeign(bool v) { FAttemptForeign = v; }

private:
    vcl::TClass FFrameClass = nullptr;
    vcl::TClass FDocumentClass = nullptr;
    vcl::TClass FViewClass = nullptr;
    bool FAutoRegister = true;
    std::string FWindowTitle;
    std::string FFilterName;
    std::string FDocTypeName;
    std::string FFileNewName;
    std::string FFileTypeId;
    std::string FFileTypeName;
    int FIconId = -1;
    std::string FShellNewFilename;
    bool FShellRegister = true;
    std::string FDescription;
    bool FAttemptForeign = true;
    bool FRegistered = false;
};

class TMultiDocTemplate : public TDocTemplate {
    VCL_DECLARE_CLASS(TMultiDocTemplate, TDocTemplate)
public:
    explicit TMultiDocTemplate(vcl::TComponent* AOwner = nullptr);
    ~TMultiDocTemplate() override;

    int GetDocumentCount() const override { return int(FDocuments.size()); }
    TCustomDocument* GetDocument(int Index) const override { return FDocuments.at(size_t(Index)); }
    void AddDocument(TCustomDocument* doc) override;
    void RemoveDocument(TCustomDocument* doc) override;
    TCustomDocument* OpenDocumentFile(std::string_view FileName, bool MakeVisible) override;
    virtual void SetDefaultTitle(TCustomDocument* Document);

    bool MSWordStyle() const { return FMSWordStyle; }
    void SetMSWordStyle(bool v) { FMSWordStyle = v; }
    int UntitledCounter() const { return FUntitledCounter; }

private:
    bool FReuse = true;
    std::vector<TCustomDocument*> FDocuments;
    int FUntitledCounter = 1;
    bool FMSWordStyle = true;
};

} // namespace dv
