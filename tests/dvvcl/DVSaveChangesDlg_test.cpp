// The save-changes dialog and SaveAllModified around it: answered through the
// dialog hook, and once as a real modal window on the offscreen platform.
#include "DVFixture.h"
#include "dvvcl/DVSaveChangesDlg.h"
#include "support/TestFiles.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

namespace dvtest {
namespace {

using dv::DocManager;

// Records each save with the document that was active at that moment.
std::vector<std::string> gSaves;

// A test document that notes its own title and the active document's title when it is saved, then
// leaves the writing to its base class. The entry "b.c aktiv:b.c" means that b.c was the active
// document during its own save.
class TRecordingDoc : public TTestDoc {
    VCL_DECLARE_CLASS(TRecordingDoc, TTestDoc)
public:
    using TTestDoc::TTestDoc;
    void Serialize(dv::TArchive& a) override {
        // Opening a file serializes too, and those calls must not count as saves.
        if (!a.IsLoading()) {
            dv::TCustomDocument* active = DocManager().GetActiveDocument();
            // The dash stands for no active document, so a null pointer is not followed.
            gSaves.push_back(Title() + " aktiv:" + (active ? active->Title() : "-"));
        }
        // The base call puts Contents into the file, whose bytes the tests compare afterwards.
        TTestDoc::Serialize(a);
    }
};
VCL_IMPLEMENT_CLASS(TRecordingDoc, TTestDoc)

class DVSaveChanges : public DVFixture {
protected:
    void SetUp() override {
        DVFixture::SetUp();
        // The list is global and outlives each test, so entries from the one before are dropped.
        gSaves.clear();
        dv::RegisterDVSaveChangesDlg();
    }
    void TearDown() override {
        dv::RegisterSaveChangesDialog(nullptr);
        DVFixture::TearDown();
    }
    dv::TMultiDocTemplate* Template(std::string_view name, std::string_view ext) {
        auto* t = AddTemplate(name, ext);
        // Must be set before a file is opened, or the documents would not be recording ones and
        // gSaves would stay empty.
        t->SetDocumentClass(TRecordingDoc::StaticClass());
        return t;
    }
    // Opens a file and changes it.
    dv::TCustomDocument* Modified(std::string_view name) {
        // File and memory differ from here on: alt on disk, neu in the document. What the file
        // holds later tells whether a save took place.
        dv::TCustomDocument* d = DocManager().OpenDocumentFile(WriteFile(name, "alt"), false);
        EXPECT_NE(d, nullptr);
        if (!d) return nullptr;
        static_cast<TTestDoc*>(d)->Contents = "neu";
        d->SetModified(true);
        return d;
    }
    // Answers the dialog by pressing Button after unselecting the items at Unselect.
    void Answer(vcl::TButton* (dv::TDVSaveChangesDialog::*Button)() const,
                std::vector<int> Unselect = {}) {
        // Captures by copy, since the hook runs after Answer has returned and its parameters are
        // gone. The cast to a reference throws if another kind of form turns up.
        onModal = [=](vcl::TCustomForm& f) {
            auto& dlg = dynamic_cast<dv::TDVSaveChangesDialog&>(f);
            for (int i : Unselect) dlg.ListBox()->SetSelected(i, false);
            (dlg.*Button)()->Click();
            return f.ModalResult();
        };
    }
};

TEST_F(DVSaveChanges, WithoutARegisteredDialogEachDocumentAsks) {
    dv::RegisterSaveChangesDialog(nullptr);
    Template("C", "c");
    dv::TCustomDocument* a = Modified("a.c");
    dv::TCustomDocument* b = Modified("b.c");
    // One answer per box: a.c is saved, b.c is declined and stays modified, and declining still
    // counts as success.
    answers = {dv::IDYES, dv::IDNO};
    EXPECT_TRUE(DocManager().SaveAllModified());
    EXPECT_TRUE(modalForms.empty());
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_FALSE(a->Modified());
    EXPECT_TRUE(b->Modified());
    // By now b.c alone is modified, so this call adds one box to the two before.
    answers = {dv::IDCANCEL};
    EXPECT_FALSE(DocManager().SaveAllModified());
    EXPECT_EQ(boxes.size(), 3u) << "the first refusal stops";
}

TEST_F(DVSaveChanges, DialogListsEachModifiedDocumentOnceAllSelectedNoneFocused) {
    auto* c = Template("C", "c");
    auto* h = Template("H", "h");
    Modified("b.c");
    DocManager().OpenDocumentFile(WriteFile("unchanged.c", "x"), false);
    Modified("a.h");
    ASSERT_TRUE(DocManager().FileNew(c));
    // Index 2 is the new document, after b.c and unchanged.c in the same template.
    c->GetDocument(2)->SetModified(true);
    (void)h;
    int shown = 0;
    onModal = [&](vcl::TCustomForm& f) {
        ++shown;
        auto& dlg = dynamic_cast<dv::TDVSaveChangesDialog&>(f);
        EXPECT_EQ(dlg.Caption(), "kestrix");
        EXPECT_EQ(dlg.Label()->Caption(), "Än&derung in folgenden Dokumenten speichern?");
        EXPECT_EQ(dlg.Label()->FocusControl(), dlg.ListBox());
        vcl::TListBox* list = dlg.ListBox();
        EXPECT_TRUE(list->MultiSelect());
        // Template order, then document order within a template.
        EXPECT_EQ(list->Items()->ToVector(),
                  (std::vector<std::string>{"b.c", "Unbenannt1", "a.h"}));
        // Selection and focus are separate in a multi-select list: all three rows are selected,
        // while ItemIndex -1 means that none has the focus.
        EXPECT_EQ(list->SelCount(), 3);
        EXPECT_EQ(list->ItemIndex(), -1);
        // Adding a listed document again changes nothing.
        dlg.AddDocument(c->GetDocument(0));
        EXPECT_EQ(list->Count(), 3);
        struct Row {
            vcl::TButton* Button;
            const char* Caption;
            int Result;
            bool Default, Cancel, Visible, Enabled;
        } rows[] = {
            {dlg.YesButton(), "&Ja", vcl::mrYes, true, false, true, true},
            {dlg.NoButton(), "&Nein", vcl::mrNo, false, false, true, true},
            {dlg.CancelButton(), "Abbrechen", vcl::mrCancel, false, true, true, true},
            {dlg.HelpButton(), "&Hilfe", vcl::mrNone, false, false, false, false},
        };
        // Help exists but is neither visible nor enabled and carries no modal result, so it cannot
        // end the dialog.
        for (const Row& r : rows) {
            SCOPED_TRACE(r.Caption);
            EXPECT_EQ(r.Button->Caption(), r.Caption);
            EXPECT_EQ(r.Button->Parent(), &dlg);
            EXPECT_EQ(r.Button->ModalResult(), r.Result);
            EXPECT_EQ(r.Button->Default(), r.Default);
            EXPECT_EQ(r.Button->Cancel(), r.Cancel);
            EXPECT_EQ(r.Button->Visible(), r.Visible);
            EXPECT_EQ(r.Button->Enabled(), r.Enabled);
        }
        return vcl::mrCancel;
    };
    EXPECT_FALSE(DocManager().SaveAllModified());
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(boxes.empty()) << "no document asks on its own";
}

TEST_F(DVSaveChanges, AnswersDecideWhatIsSavedInListOrder) {
    using D = dv::TDVSaveChangesDialog;
    // Expected when all three are saved. In each entry the document itself is active, though c.h
    // is in front when the question comes.
    const std::vector<std::string> all = {"a.c aktiv:a.c", "b.c aktiv:b.c", "c.h aktiv:c.h"};
    // The numbers in unselect are list rows, so {1} leaves out b.c. Nein, and Ja with nothing
    // selected, both save nothing and return true; Abbrechen also saves nothing but returns false.
    struct Case {
        const char* name;
        vcl::TButton* (D::*button)() const; // nullptr: the hook answers mrYes itself
        std::vector<int> unselect;
        bool result;
        std::vector<std::string> saves;
    } cases[] = {
        {"Abbrechen", &D::CancelButton, {}, false, {}},
        {"Nein", &D::NoButton, {}, true, {}},
        {"Ja", &D::YesButton, {}, true, all},
        {"Ja ohne b.c", &D::YesButton, {1}, true, {"a.c aktiv:a.c", "c.h aktiv:c.h"}},
        {"Ja ohne alle", &D::YesButton, {0, 1, 2}, true, {}},
        // A hook that answers Ja without pressing the button saves what is selected: all.
        {"mrYes", nullptr, {}, true, all},
    };
    Template("C", "c");
    Template("H", "h");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gSaves.clear();
        std::vector<dv::TCustomDocument*> docs = {Modified("a.c"), Modified("b.c"),
                                                  Modified("c.h")};
        // Another frame is in front before the question.
        DocManager().SetActiveForm(FrameOf(docs[2]));
        // A null button means that the hook answers without touching the dialog, so the initial
        // selection counts.
        if (c.button)
            Answer(c.button, c.unselect);
        else
            onModal = [](vcl::TCustomForm&) { return vcl::mrYes; };
        EXPECT_EQ(DocManager().SaveAllModified(), c.result);
        EXPECT_EQ(gSaves, c.saves);
        for (dv::TCustomDocument* d : docs) {
            // Builds the same text as the recorder to look the document up among the expected
            // saves. With row 1 unselected, b.c is not found, so it must stay modified and its
            // file must still say alt.
            bool saved =
                std::count(c.saves.begin(), c.saves.end(), d->Title() + " aktiv:" + d->Title()) > 0;
            EXPECT_EQ(d->Modified(), !saved) << d->Title();
            EXPECT_EQ(kxtest::ReadFileBytes(d->Filename()), saved ? "neu" : "alt") << d->Title();
        }
        // The next case opens the same three names with fresh content, so the current documents
        // have to go first.
        DocManager().CloseAllDocuments(true);
    }
}

TEST_F(DVSaveChanges, FirstFailedSaveStopsAndRefuses) {
    auto* c = Template("C", "c");
    dv::TCustomDocument* a = Modified("a.c");
    ASSERT_TRUE(DocManager().FileNew(c));
    // Sits between a.c and b.c in document order, so its failure comes after one good save and
    // before another could start.
    dv::TCustomDocument* untitled = c->GetDocument(1);
    untitled->SetModified(true);
    dv::TCustomDocument* b = Modified("b.c");
    Answer(&dv::TDVSaveChangesDialog::YesButton);
    // The untitled document asks for a name; Cancel fails its save.
    EXPECT_FALSE(DocManager().SaveAllModified());
    EXPECT_EQ(gSaves, (std::vector<std::string>{"a.c aktiv:a.c"}));
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_TRUE(dialogs[0].Save);
    EXPECT_FALSE(a->Modified());
    EXPECT_TRUE(untitled->Modified());
    EXPECT_TRUE(b->Modified()) << "nothing after the failure is saved";
}

TEST_F(DVSaveChanges, NoModifiedDocumentNoDialog) {
    Template("C", "c");
    DocManager().OpenDocumentFile(WriteFile("a.c", "x"), false);
    EXPECT_TRUE(DocManager().SaveAllModified());
    EXPECT_TRUE(modalForms.empty());
    EXPECT_TRUE(boxes.empty());
    // The main frame closes without asking.
    mainForm->Close();
    EXPECT_TRUE(modalForms.empty());
    EXPECT_EQ(DocManager().GetOpenDocumentCount(), 0);
}

// A real modal loop runs only until the application has been terminated,
// which other tests of this program do; ctest also runs this suite alone
// (dvvcl_window_tests).
class DVSaveChangesWindow : public DVSaveChanges {};

TEST_F(DVSaveChangesWindow, ShowsTheListAndTakesTheUsersChoice) {
    if (vcl::Application()->Terminated())
        GTEST_SKIP() << "an earlier test ended the application; dvvcl_window_tests runs this alone";
    vcl::Application()->Initialize();
    Template("C", "c");
    Modified("a.c");
    Modified("b.c");
    Modified("c.c");
    // With no responder set, the hook does not answer and the dialog runs as a real modal window.
    vcl::TResponderScope real(nullptr);
    QString title, label;
    QStringList buttons, items;
    // The start values differ from the expected 3 and -1, so a callback that never runs cannot
    // pass.
    int selectedWhenShown = -1, currentWhenShown = -2;
    bool answered = false;
    // SaveAllModified blocks in the modal loop, so the user's part has to be queued beforehand and
    // runs from inside that loop.
    QTimer::singleShot(20, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        title = modal->windowTitle();
        for (QLabel* l : modal->findChildren<QLabel*>()) label = l->text();
        for (QPushButton* b : modal->findChildren<QPushButton*>())
            if (b->isVisible()) buttons << b->text();
        auto* list = modal->findChild<QListWidget*>();
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
        selectedWhenShown = int(list->selectedItems().size());
        currentWhenShown = list->currentIndex().isValid() ? list->currentRow() : -1;
        // The user unselects b.c and presses "Ja".
        list->item(1)->setSelected(false);
        for (QPushButton* b : modal->findChildren<QPushButton*>())
            if (b->text() == QString::fromUtf8("&Ja")) b->click();
        answered = true;
    });
    // Should the dialog not be answered, it goes after a while (and the test fails).
    QTimer::singleShot(5000, [] {
        // Once the dialog has been answered there is no modal widget left, and a late timer does
        // nothing.
        if (QWidget* w = QApplication::activeModalWidget()) w->close();
    });
    EXPECT_TRUE(DocManager().SaveAllModified());
    EXPECT_TRUE(answered);
    EXPECT_EQ(title, QString("kestrix"));
    EXPECT_EQ(label, QString::fromUtf8("Än&derung in folgenden Dokumenten speichern?"));
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{"&Ja", "&Nein", "Abbrechen"}));
    EXPECT_EQ(items, (QStringList{"a.c", "b.c", "c.c"}));
    EXPECT_EQ(selectedWhenShown, 3);
    EXPECT_EQ(currentWhenShown, -1);
    EXPECT_EQ(gSaves, (std::vector<std::string>{"a.c aktiv:a.c", "c.c aktiv:c.c"}));
}

} // namespace
} // namespace dvtest
