// The application's document-manager event module: it holds the editor's
// document templates and takes part in the start-up (binding the templates to
// their document, frame and view classes; processing the command line).
#pragma once

#include "dvvcl/DVDocManager.h"

namespace kestrix {

class TDocumentManagerEvents : public dv::TDocManagerEvents {
    VCL_DECLARE_CLASS(TDocumentManagerEvents, dv::TDocManagerEvents)
public:
    explicit TDocumentManagerEvents(vcl::TComponent* AOwner = nullptr);
    ~TDocumentManagerEvents() override;

    dv::TMultiDocTemplate* WebBrowserDocTemplate() const { return FWebBrowserDocTemplate; }
    dv::TMultiDocTemplate* RTFDocTemplate() const { return FRTFDocTemplate; }

    void DocManagerEvents5Initialize(vcl::TObject* Sender);
    void DocManagerEvents5Run(vcl::TObject* Sender, bool& DoRun);

private:
    dv::TMultiDocTemplate* FWebBrowserDocTemplate = nullptr;
    dv::TMultiDocTemplate* FRTFDocTemplate = nullptr;
};

// The module, once created (the main window reaches the web template through it).
TDocumentManagerEvents* DocumentManagerEvents();

// Registers the module class with the document manager (once).
void RegisterApplicationUnits();

} // namespace kestrix
