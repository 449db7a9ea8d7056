// The application's templates and main window, on the offscreen platform.
#include "dvvcl/DVDocManager.h"
#include "dvvcl/DVForms.h"
#include "dvvcl/DVPlatform.h"
#include "dvvcl/DVPreferences.h"
#include "dvvcl/DVSaveChangesDlg.h"
#include "kestrix/DocManEvents.h"
#include "kestrix/KXEditDocFrm.h"
#include "kxtextedit/KXTextVw.h"
#include "kestrix/MainFrm.h"
#include "kxtextedit/KXFindOpts.h"
#include "kxtextedit/KXParsers.h"
#include "kxtextedit/KXTextDoc.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"
#include "support/TestFiles.h"

#include "KestrixFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

namespace {

using kxtest::KestrixApp;

// Drives the application through the KestrixApp fixture: a test writes files to disk, opens them
// through the document manager or a main window action, and reads back the template, document,
// view and frame that result. Dialogs are answered by the fixture's responder, so each answer or
// hook has to be in place before the call that raises the dialog. The document manager, the find
// options and the preferences are reached through global functions and shared by whatever runs in
// the process. A test that changes the find options or the backup preference therefore sets it
// back before it ends.
TEST_F(KestrixApp, FilesOpenByExtension) {
    struct Case {
        const char* file;
        const char* templ;
    } cases[] = {
        {"some.c", "KXCDocTemplate"},       {"x.h", "KXHDocTemplate"},
        {"u.PAS", "KXPasDocTemplate"},      {"m.c++", "KXCppDocTemplate"},
        {"k.hxx", "KXHppDocTemplate"},      {"J.java", "KXJavaDocTemplate"},
        {"s.pyw", "KXPythonDocTemplate"},   {"i.shtml", "KXHtmlDocTemplate"},
        {"d.xml", "KXXmlDocTemplate"},      {"p.cs", "CSharpDocTemplate"},
        {"e.js", "EcmaScriptDocTemplate"},  {"g.tfg", "TfgmGuiDocTemplate"},
        {"n.log", "KXTextDocTemplate"},     {"Makefile", "KXTextDocTemplate"},
        {"z.unknown", "KXTextDocTemplate"},
    };
    // The documents stay open while the loop runs, so later files are matched with earlier ones
    // already loaded. "u.PAS" shows that the case of the extension does not matter, while
    // "Makefile" (no extension) and "z.unknown" (an unregistered one) both fall back to the text
    // template.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        dv::TCustomDocument* d = dv::DocManager().OpenDocumentFile(Write(c.file, "a\nb\n"), false);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->Template()->Name(), c.templ);
        EXPECT_NE(dynamic_cast<kx::TKXTextDocument*>(d), nullptr);
    }
    // The web template is not registered.
    for (int i = 0; i < dv::DocManager().DocTemplateCount(); ++i)
        EXPECT_NE(dv::DocManager().DocTemplates(i)->Name(), "WebBrowserDocTemplate");
}

TEST_F(KestrixApp, OpenedFileShowsInAFrameTitledByItsName) {
    std::string path = Write("some.c", "int main(void)\n{\n}\n");
    dv::TCustomDocument* d = dv::DocManager().OpenDocumentFile(path, false);
    ASSERT_NE(d, nullptr);
    // The way from a document to its window goes through its first view. The cast gives null for a
    // frame of another class, so the assertion has to come before the first use of frame.
    auto* frame = dynamic_cast<kestrix::TKXEditDocForm*>(dv::FrameOfView(d->GetViews(0)));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->Caption(), "some.c");
    EXPECT_EQ(frame->FormStyle(), vcl::fsMDIChild);
    EXPECT_EQ(mainForm->ActiveMDIChild(), frame);
    EXPECT_EQ(dv::DocManager().GetActiveDocument(), d);
    // The text view paints the document's lines.
    auto* view = dynamic_cast<kx::TCustomKXTextView*>(d->GetViews(0));
    ASSERT_NE(view, nullptr);
    vcl::TImageCanvas canvas(200, 100);
    view->PaintRegion(canvas, vcl::TRect(0, 0, 200, 100));
    // Ink in the text area of the first row, left of where its text ends.
    const int lh = view->GetLineHeight(), x0 = view->GetMarginWidth();
    const vcl::TColor blank = canvas.Pixel(x0 + 2, 2 * lh + lh / 2); // right of "{"
    // The scan covers the height of the first row and five character cells, which hold "int m". It
    // stops at the first pixel that differs from the background sample, so one drawn pixel is
    // enough and neither font nor smoothing matters.
    bool inked = false;
    for (int y = 0; y < lh && !inked; ++y)
        for (int x = x0; x < x0 + 5 * view->GetCharWidth() && !inked; ++x)
            if (canvas.Pixel(x, y) != blank) inked = true;
    EXPECT_TRUE(inked) << "the first line left no ink";
}

TEST_F(KestrixApp, FindMatchShowsInTheActiveViewUnlessSelectOptionIsOn) {
    dv::TCustomDocument* d = dv::DocManager().OpenDocumentFile(Write("f.txt", "find me\n"), false);
    ASSERT_NE(d, nullptr);
    auto* view = dynamic_cast<kx::TCustomKXTextView*>(d->GetViews(0));
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(dv::DocManager().GetActiveView(), view);
    view->SetAppActiveOverride(1);
    view->SetFindRange({{0, 0}, {4, 0}});
    kx::TKXParser* p = static_cast<kx::TKXTextDocument*>(d)->GetParser();
    // Both this colour and the painted one go through ColorToRGB, because a format may hold a
    // system colour whose raw value would not equal the RGB value it stands for.
    const vcl::TColor find =
        vcl::ColorToRGB(p->FormatCollection()->GetFormat(p->FINDTEXT_FORMAT)->BGColor());
    // Each call paints the view afresh into a recording canvas, so it sees the find options as
    // they are at that moment. The operation wanted is the text output that starts at the top row
    // and right at the margin, the cell of the "f" in "find". The result is clNone when no such
    // output was recorded.
    auto bkAtFirstCell = [&] {
        vcl::TRecordingCanvas rec;
        view->PaintRegion(rec, view->ClientRect());
        for (auto& op : rec.Ops)
            if (op.Kind == vcl::coExtTextOut && op.R.Top == 0 && op.R.Left == view->GetMarginWidth())
                return vcl::ColorToRGB(op.BkColor);
        return vcl::clNone;
    };
    EXPECT_EQ(bkAtFirstCell(), find);
    // Options is a set of bits, so the whole byte is saved and foSelect is only added to it. The
    // check in between is an EXPECT, which carries on after a failure, so the restoring line is
    // still reached.
    const uint8_t saved = kx::FindOptions().Options;
    kx::FindOptions().Options |= kx::foSelect;
    EXPECT_NE(bkAtFirstCell(), find);
    kx::FindOptions().Options = saved;
}

TEST_F(KestrixApp, OpenDialogFilterOfTheEditor) {
    std::string f = dv::DocManager().BuildFilter(nullptr);
    // rfind with position 0 can match only at the start, which makes this a test for a prefix. The
    // rest of that first entry lists further patterns and is left open.
    EXPECT_EQ(f.rfind("Alle bekannten Dateien(*.pas;*.pp;*.dpr;*.inc;*.cpp;", 0), 0u) << f;
    EXPECT_NE(f.find("|Pascal Quelltext (*.pas;*.pp;*.dpr;*.inc)|*.pas;*.pp;*.dpr;*.inc|"),
              std::string::npos);
    // The 21 characters are the 17 of "Alle Dateien(*.*)", the bar, and the 3 of "*.*", so the
    // entry for all files must be the last one.
    EXPECT_EQ(f.substr(f.size() - 21), "Alle Dateien(*.*)|*.*");
}

TEST_F(KestrixApp, MainWindowFileMenu) {
    EXPECT_EQ(mainForm->FormStyle(), vcl::fsMDIForm);
    EXPECT_EQ(mainForm->Caption(), "Kestrix");
    EXPECT_EQ(vcl::Application()->MainForm(), mainForm);
    ASSERT_NE(mainForm->Menu(), nullptr);
    vcl::TMenuItem* file = mainForm->Menu()->Items()->Items(0);
    EXPECT_EQ(file->Caption(), "&Datei");
    std::vector<std::string> captions;
    for (int i = 0; i < file->Count(); ++i) captions.push_back(file->Items(i)->Caption());
    EXPECT_EQ(captions,
              (std::vector<std::string>{"&Neu...", "Ö&ffnen...", "S&chließen", "-", "&Speichern",
                                        "Speichern &unter...", "-", "Beenden"}));
    EXPECT_EQ(mainForm->FindAction("FileNew")->ShortCut(), vcl::scCtrl | 'N');
    EXPECT_EQ(mainForm->FindAction("FileSave")->ShortCut(), vcl::scCtrl | 'S');

    // File > Open through the dialog hook, then Save As under a new name.
    std::string a = Write("a.c", "x\n");
    // The answer is queued before the click because the dialog runs inside it. It holds the
    // acceptance and the chosen paths. Save As below takes its own answer the same way, with a
    // path that does not exist yet.
    responder.FileAnswers.push_back({true, {a}});
    mainForm->FindAction("FileOpen")->Click();
    ASSERT_EQ(dv::DocManager().GetOpenDocumentCount(), 1);
    std::string b = dir + "/b.c";
    responder.FileAnswers.push_back({true, {b}});
    mainForm->FindAction("FileSaveAs")->Click();
    EXPECT_TRUE(std::filesystem::exists(b));
    EXPECT_EQ(dv::DocManager().GetActiveDocument()->Filename(), b);
    mainForm->FindAction("FileClose")->Click();
    EXPECT_EQ(dv::DocManager().GetOpenDocumentCount(), 0);
}

TEST_F(KestrixApp, ClosingTheMainWindowAsksOnceForAllModifiedDocuments) {
    EXPECT_EQ(dv::SaveChangesDialogClass(), dv::TDVSaveChangesDialog::StaticClass());
    dv::TDocManager& dm = dv::DocManager();
    for (const char* name : {"a.c", "b.py"}) {
        dv::TCustomDocument* d = dm.OpenDocumentFile(Write(name, "x\n"), false);
        ASSERT_NE(d, nullptr);
        d->SetModified(true);
    }
    std::vector<std::string> listed;
    // This hook reads the list and presses no button, so the dialog ends without a decision and
    // CloseQuery has to return false. The hook set further down presses No, which lets the window
    // close although both documents are still modified.
    responder.OnShowModal = [&](vcl::TCustomForm& f) {
        auto& dlg = dynamic_cast<dv::TDVSaveChangesDialog&>(f);
        listed = dlg.ListBox()->Items()->ToVector();
    };
    EXPECT_FALSE(mainForm->CloseQuery()) << "Abbrechen keeps the window";
    EXPECT_EQ(listed, (std::vector<std::string>{"a.c", "b.py"}));
    EXPECT_TRUE(responder.Boxes.empty()) << "no document asks on its own";
    responder.OnShowModal = [](vcl::TCustomForm& f) {
        dynamic_cast<dv::TDVSaveChangesDialog&>(f).NoButton()->Click();
    };
    EXPECT_TRUE(mainForm->CloseQuery());
    // ModalForms collects the class names over the whole test: two entries for two CloseQuery
    // calls, not one for each modified document.
    EXPECT_EQ(responder.ModalForms,
              (std::vector<std::string>{"TDVSaveChangesDialog", "TDVSaveChangesDialog"}));
}

} // namespace

namespace {

TEST_F(KestrixApp, TheBackupSwitchFollowsItsPreference) {
    dv::TDVPreferenceNode& backups =
        dv::DocManager().Preferences().GetNode("Common.CreateBackupFiles");
    EXPECT_TRUE(dv::DocManager().CreateBackupFiles()) << "the registered default";
    // The node is changed directly and the manager is asked right after, with no reload between
    // them. The last write puts the value back to the default checked at the start.
    backups.SetAsBoolean(dv::viValue, false);
    EXPECT_FALSE(dv::DocManager().CreateBackupFiles());
    backups.SetAsBoolean(dv::viValue, true);
    EXPECT_TRUE(dv::DocManager().CreateBackupFiles());
}

} // namespace
