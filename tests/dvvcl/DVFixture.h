// Shared fixture of the framework's GUI-side tests: a document that holds its
// file's bytes, a frame and a view, message boxes and file dialogs answered
// from queues, and a fresh document manager per test.
#pragma once

#include "dvvcl/DVDocManager.h"
#include "dvvcl/DVForms.h"
#include "dvvcl/DVPlatform.h"
#include "dvvcl/DVViews.h"
#include "platform/core/Debug.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace dvtest {

class TTestDoc : public dv::TCustomDocument {
    VCL_DECLARE_CLASS(TTestDoc, dv::TCustomDocument)
public:
    using TCustomDocument::TCustomDocument;
    std::string Contents;
    void Serialize(dv::TArchive& a) override {
        if (a.IsLoading()) {
            Contents.resize(size_t(a.Stream()->Size()));
            a.Stream()->ReadBuffer(Contents.data(), Contents.size());
        } else {
            a.Stream()->WriteBuffer(Contents.data(), Contents.size());
        }
    }
    void DeleteContents() override { Contents.clear(); }
};

class TTestView : public dv::TCustomView {
    VCL_DECLARE_CLASS(TTestView, dv::TCustomView)
public:
    using TCustomView::TCustomView;
};

class TTestFrame : public dv::TCustomDVForm {
    VCL_DECLARE_CLASS(TTestFrame, dv::TCustomDVForm)
public:
    explicit TTestFrame(vcl::TComponent* AOwner = nullptr) : TCustomDVForm(AOwner) {
        SetFormStyle(vcl::fsMDIChild);
    }
};

class TTestMainForm : public dv::TCustomDVForm {
    VCL_DECLARE_CLASS(TTestMainForm, dv::TCustomDVForm)
public:
    explicit TTestMainForm(vcl::TComponent* AOwner = nullptr) : TCustomDVForm(AOwner) {
        SetFormStyle(vcl::fsMDIForm);
    }
};

struct Box {
    std::string Text;
    uint32_t Flags;
};

struct Dialog {
    bool Save;
    std::string Title;
    std::string Filter;
    std::string FileName; // as handed in
    vcl::TOpenOptions Options;
};

// Answers the platform's dialogs from the fixture's queues.
class TFixtureResponder : public vcl::TDialogResponder {
public:
    class DVFixture* F = nullptr;
    int MessageBox(std::string_view Text, std::string_view Caption, uint32_t Flags) override;
    bool FileDialog(vcl::TOpenDialog& Dialog) override;
    int ShowModal(vcl::TCustomForm& Form) override;
};

class DVFixture : public ::testing::Test {
    friend class TFixtureResponder;

protected:
    void SetUp() override;
    void TearDown() override;

    dv::TMultiDocTemplate* AddTemplate(std::string_view name, std::string_view exts,
                                       bool attemptForeign = false);
    std::string WriteFile(std::string_view name, std::string_view contents);
    dv::TCustomDVForm* FrameOf(dv::TCustomDocument* d, int view = 0) {
        return dv::FrameOfView(d->GetViews(view));
    }

    std::optional<kxtest::TTempDir> temp;
    std::string dir;
    std::vector<Box> boxes;
    std::deque<int> answers; // the buttons pressed, in order; IDOK when empty
    std::vector<Dialog> dialogs;
    // Names chosen, one per showing (a refused save shows the dialog again); "" = Cancel.
    std::deque<std::string> dialogAnswers;
    // Answers modal forms (mrCancel when empty); the classes shown, in order.
    std::function<int(vcl::TCustomForm&)> onModal;
    std::vector<std::string> modalForms;
    TFixtureResponder responder;
    vcl::TDialogResponder* previousResponder = nullptr;
    std::vector<std::string> debug;
    TTestMainForm* mainForm = nullptr;
    std::vector<dv::TMultiDocTemplate*> templates;
    vcl::TComponent* templateOwner = nullptr;
};

} // namespace dvtest
