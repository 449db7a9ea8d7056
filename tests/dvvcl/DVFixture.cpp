#include "DVFixture.h"

namespace dvtest {

VCL_IMPLEMENT_CLASS(TTestDoc, dv::TCustomDocument)
VCL_IMPLEMENT_CLASS(TTestView, dv::TCustomView)
VCL_IMPLEMENT_CLASS(TTestFrame, dv::TCustomDVForm)
VCL_IMPLEMENT_CLASS(TTestMainForm, dv::TCustomDVForm)

void DVFixture::SetUp() {
    char tmpl[] = "/tmp/dvvclXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    dv::plat::SetMessageBoxHook([this](std::string_view text, std::string_view, uint32_t flags) {
        boxes.push_back({std::string(text), flags});
        if (answers.empty()) return int(dv::IDOK);
        int a = answers.front();
        answers.pop_front();
        return a;
    });
    dv::plat::SetFileDialogHook([this](dv::plat::TFileDialogRequest& r) {
        dialogs.push_back(r);
        if (dialogAnswers.empty()) return false;
        std::string name = dialogAnswers.front();
        dialogAnswers.pop_front();
        if (name.empty()) return false;
        // A save dialog stays open while its check refuses: the test's next
        // answer is the next name tried.
        while (r.Save && r.CanClose && !r.CanClose(name)) {
            if (dialogAnswers.empty()) return false;
            name = dialogAnswers.front();
            dialogAnswers.pop_front();
        }
        r.FileName = name;
        r.Files = {name};
        return true;
    });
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
    // Frames left over (a document without AutoDelete keeps its frame).
    while (dv::DocManager().Frames().size() > 0) {
        dv::TCustomDVForm* f = dv::DocManager().Frames().back();
        f->FreeFrame();
    }
    dv::plat::SetAppMainForm(nullptr);
    dv::FreeDocManager();
    dv::plat::SetMessageBoxHook({});
    dv::plat::SetFileDialogHook({});
    vcl::SetDebugSink({});
    std::filesystem::remove_all(dir);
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
    t->Loaded();
    templates.push_back(t);
    return t;
}

std::string DVFixture::WriteFile(std::string_view name, std::string_view contents) {
    std::string path = dir + "/" + std::string(name);
    std::ofstream(path, std::ios::binary) << contents;
    return path;
}

} // namespace dvtest
