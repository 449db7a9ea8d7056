/*
 * Lets GUI tests run with nobody at the screen: the responder first records what a dialog was
 * asked to show, then gives the next scripted reply. SetUp installs it and a debug sink before
 * building the main form; TearDown goes from documents through templates, frames and main form to
 * the document manager, and only then removes the hooks. Templates share one owner component, so
 * freeing that owner frees them.
 */
#include "DVFixture.h"

namespace dvtest {

VCL_IMPLEMENT_CLASS(TTestDoc, dv::TCustomDocument)
VCL_IMPLEMENT_CLASS(TTestView, dv::TCustomView)
VCL_IMPLEMENT_CLASS(TTestFrame, dv::TCustomDVForm)
VCL_IMPLEMENT_CLASS(TTestMainForm, dv::TCustomDVForm)

int TFixtureResponder::MessageBox(std::string_view Text, std::string_view, uint32_t Flags) {
    F->boxes.push_back({std::string(Text), Flags});
    if (F->answers.empty()) return vcl::IDOK;
    int a = F->answers.front();
    F->answers.pop_front();
    return a;
}

bool TFixtureResponder::FileDialog(vcl::TOpenDialog& d) {
    // Copied before the chosen name overwrites FileName below, so a test can check the name the
    // caller proposed. With no answer queued the dialog counts as cancelled.
    F->dialogs.push_back({d.IsSaveDialog(), d.Title, d.Filter, d.FileName, d.Options});
    if (F->dialogAnswers.empty()) return false;
    std::string name = F->dialogAnswers.front();
    F->dialogAnswers.pop_front();
    if (name.empty()) return false;
    d.FileName = name;
    d.Files()->Clear();
    d.Files()->Add(name);
    return true;
}

int TFixtureResponder::ShowModal(vcl::TCustomForm& Form) {
    F->modalForms.push_back(Form.ClassName());
    return F->onModal ? F->onModal(Form) : vcl::mrCancel;
}

void DVFixture::SetUp() {
    // As in the program, the toolkit runs before the first frame exists: a
    // released frame is freed from the event loop also when a test runs alone.
    vcl::Application()->Initialize();
    temp.emplace("dvvcl");
    ASSERT_FALSE(temp->Path.empty());
    dir = temp->Path;
    responder.F = this;
    previousResponder = vcl::SetDialogResponder(&responder);
    vcl::SetDebugSink([this](std::string_view s) { debug.emplace_back(s); });
    dv::DocManager().SetTitle("kestrix");
    templateOwner = new vcl::TComponent(nullptr);
    mainForm = new TTestMainForm(nullptr);
    mainForm->AfterConstruction();
    mainForm->SetText("Kestrix");
    dv::plat::SetAppMainForm(mainForm);
}

void DVFixture::TearDown() {
    for (auto* t : templates) t->CloseAllDocuments(true);
    // Documents left without frames go with their templates.
    vcl::Free(templateOwner);
    // Frames left over (a document without AutoDelete keeps its frame), then
    // the main form (which no test frees).
    while (dv::DocManager().Frames().size() > 0 && dv::DocManager().Frames().back() != mainForm)
        dv::DocManager().Frames().back()->FreeFrame();
    vcl::Free(mainForm);
    dv::plat::SetAppMainForm(nullptr);
    dv::FreeDocManager();
    vcl::SetDialogResponder(previousResponder);
    // The sink captured this fixture, so it has to be gone before the fixture is destroyed.
    vcl::SetDebugSink({});
    temp.reset();
}

dv::TMultiDocTemplate* DVFixture::AddTemplate(std::string_view name, std::string_view exts,
                                              bool attemptForeign) {
    auto* t = new dv::TMultiDocTemplate(templateOwner);
    t->SetName(name);
    t->SetFilterName(name);
    t->SetFilterExtensions(exts);
    t->SetAttemptForeign(attemptForeign);
    t->SetMSWordStyle(false);
    t->SetDocumentClass(TTestDoc::StaticClass());
    t->SetFrameClass(TTestFrame::StaticClass());
    t->SetViewClass(TTestView::StaticClass());
    // Called by hand because no form stream loads this template, and after the setters so that it
    // sees their values.
    t->Loaded();
    templates.push_back(t);
    return t;
}

std::string DVFixture::WriteFile(std::string_view name, std::string_view contents) {
    std::string path = dir + "/" + std::string(name);
    // The temporary stream closes at the end of this statement, so the bytes are flushed before a
    // test opens the path; binary mode keeps line ends unchanged.
    std::ofstream(path, std::ios::binary) << contents;
    return path;
}

} // namespace dvtest
