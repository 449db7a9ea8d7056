/*
 * Drives the document manager from outside: choosing templates, opening and saving files, new
 * documents, message boxes, start-up, channel commands, dropped files, the end of a session and
 * held-back file events. The fixture's lists take the user's part: a test fills answers and
 * dialogAnswers before a call, then reads what was shown from boxes, dialogs and debug. Manager,
 * settings cache and environment belong to the whole process, so tests that register event classes
 * or change the environment undo this before they end.
 */
#include "DVFixture.h"
#include "platform/os/Registry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace dvtest {
namespace {

using dv::DocManager;

class DVDocManager : public DVFixture {};

TEST_F(DVDocManager, TemplateChoiceEarlierWinsTiesForeignOnlyWhenAllowed) {
    // C1 and C2 both claim c; C1 was added first and wins, for a.C too, as extensions are compared
    // without regard to case. The third argument lets Text take files that no template names:
    // n.txt is its own, while Makefile and x.pas come to it as foreign ones.
    auto* c1 = AddTemplate("C1", "c|h");
    auto* c2 = AddTemplate("C2", "c");
    auto* text = AddTemplate("Text", "txt", true);
    struct Case {
        const char* file;
        dv::TMultiDocTemplate* expected;
    } cases[] = {{"a.c", c1},     {"a.C", c1},        {"b.h", c1},
                 {"n.txt", text}, {"Makefile", text}, {"x.pas", text}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string path = WriteFile(c.file, "x");
        dv::TCustomDocument* d = DocManager().OpenDocumentFile(path, false);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->Template(), c.expected);
    }
    // C2 suits a.c as well as C1 does, so the zero shows that a tie gives the later template
    // nothing.
    EXPECT_EQ(c2->GetDocumentCount(), 0);
}

TEST_F(DVDocManager, NoTemplateTakesTheFile) {
    AddTemplate("C", "c");
    std::string path = WriteFile("a.pas", "x");
    // The one template does not take foreign files, so the call returns null and shows a single
    // error box instead of throwing.
    EXPECT_EQ(DocManager().OpenDocumentFile(path, false), nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, "Kann Dokument " + path + " nicht öffnen.");
    EXPECT_EQ(boxes[0].Flags, dv::MB_OK | dv::MB_ICONERROR);
}

TEST_F(DVDocManager, OpeningAnOpenFileShowsItsFrameAndComparesNamesExactly) {
    AddTemplate("C", "c");
    std::string a = WriteFile("a.c", "lower");
    // Differs from the first name in case alone, so the test needs a file system that keeps the
    // two apart.
    std::string A = WriteFile("A.c", "upper");
    dv::TCustomDocument* d = DocManager().OpenDocumentFile(a, false);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(static_cast<TTestDoc*>(d)->Contents, "lower");
    EXPECT_EQ(d->Title(), "a.c");
    EXPECT_EQ(FrameOf(d)->Caption(), "a.c");
    size_t frames = DocManager().Frames().size();
    // The path is brought to its plain form before names are compared, so the open document comes
    // back and no further frame is made.
    EXPECT_EQ(DocManager().OpenDocumentFile(dir + "/./a.c", false), d);
    EXPECT_EQ(DocManager().Frames().size(), frames);
    // A name that differs in case is another file here.
    dv::TCustomDocument* d2 = DocManager().OpenDocumentFile(A, false);
    ASSERT_NE(d2, nullptr);
    EXPECT_NE(d2, d);
    EXPECT_EQ(static_cast<TTestDoc*>(d2)->Contents, "upper");
}

TEST_F(DVDocManager, MissingFileFromTheCommandLineOpensAnEmptyDocumentBearingTheName) {
    AddTemplate("C", "c");
    std::string path = dir + "/new.c";
    dv::TCommandLineInfo info;
    // Takes the steps of a program start in their order: set the arguments, parse them into info,
    // carry info out. Nothing exists at the path yet.
    DocManager().SetCommandLine({path});
    DocManager().ParseCommandLine(info);
    EXPECT_EQ(info.StartAction, dv::saFileOpen);
    ASSERT_TRUE(DocManager().ProcessShellCommand(info));
    ASSERT_EQ(DocManager().GetOpenDocumentCount(), 1);
    auto* d = static_cast<TTestDoc*>(DocManager().GetActiveDocument());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Filename(), path);
    // Saving offers that name and writes it.
    d->Contents = "int x;\n";
    d->SetModified(true);
    // The document bears a name but has no file yet, so FileSave still goes through the dialog.
    // The answer accepts the name on offer.
    dialogAnswers = {path};
    EXPECT_TRUE(d->FileSave());
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].FileName, path);
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_FALSE(d->Modified());
}

// The command line and the channel treat a name alike: a missing file opens
// as a new document bearing the name; a FIFO, a folder or a link loop is
// refused with a message (never blocking) and opens nothing.
TEST_F(DVDocManager, CommandLineAndChannelOpenNamesAlike) {
    AddTemplate("C", "c", true);
    // A plain open of a FIFO for reading waits for a writer, and none comes here.
    ASSERT_EQ(mkfifo((dir + "/pipe.c").c_str(), 0644), 0);
    std::filesystem::create_directory(dir + "/folder.c");
    // Two links that point at each other, so following either one ends in ELOOP. The table has no
    // text of its own for this case, and the message must then carry the system's.
    std::filesystem::create_symlink("loop2.c", dir + "/loop1.c");
    std::filesystem::create_symlink("loop1.c", dir + "/loop2.c");
    struct Case {
        const char* leaf;
        bool opens;
        const char* says; // the message's second line starts so
    } cases[] = {
        {"missing.c", true, nullptr},
        {"pipe.c", false, "Diese Datei ist eine benannte Pipe (FIFO)."},
        {"folder.c", false, "Diese Datei ist ein Verzeichnis."},
        {"loop1.c", false, nullptr},
    };
    alarm(20); // a blocking open ends the test instead of hanging it
    for (const Case& c : cases) {
        for (bool channel : {false, true}) {
            SCOPED_TRACE(std::string(c.leaf) + (channel ? " through the channel" : " on the command line"));
            std::string path = dir + "/" + c.leaf;
            boxes.clear();
            if (channel) {
                // True even for a file that is refused, because the command as such was
                // understood. ProcessShellCommand in the other branch tells instead whether the
                // document opened.
                EXPECT_TRUE(DocManager().DoDDECommand("[open(\"" + path + "\")]"));
            } else {
                dv::TCommandLineInfo info;
                DocManager().SetCommandLine({path});
                DocManager().ParseCommandLine(info);
                EXPECT_EQ(DocManager().ProcessShellCommand(info), c.opens);
            }
            EXPECT_EQ(DocManager().GetOpenDocumentCount(), c.opens ? 1 : 0);
            if (c.opens) {
                EXPECT_TRUE(boxes.empty());
                EXPECT_EQ(DocManager().GetActiveDocument()->Filename(), path);
                // Opening a missing name must not create the file; that is left to saving.
                EXPECT_FALSE(std::filesystem::exists(path));
                // The next pass expects to count from zero, and for this same name it must not
                // find the document already open.
                DocManager().CloseAllDocuments(false);
                continue;
            }
            ASSERT_EQ(boxes.size(), 1u);
            std::string expected = path + "\r\n" + (c.says ? c.says : vcl::SysErrorMessage(ELOOP));
            EXPECT_EQ(boxes[0].Text.substr(0, expected.size()), expected);
        }
    }
    alarm(0);
    // Control bytes are no part of a file name the channel opens.
    for (std::string bad : {std::string("a\nb.c"), std::string("a\0b.c", 5), std::string("a\x1b.c")}) {
        // The names hold a newline, a zero byte and an escape byte. The second is built with its
        // length, 5, because a plain C string would end after the a. Here the command itself
        // fails, unlike the refused files above.
        EXPECT_FALSE(DocManager().DoDDECommand("[open(\"" + dir + "/" + bad + "\")]"));
    }
    EXPECT_EQ(DocManager().GetOpenDocumentCount(), 0);
}

TEST_F(DVDocManager, UnreadableFileLeavesNoFrameAndNoDocument) {
    AddTemplate("C", "c");
    // A folder that looks like a C file cannot be read as one (also as root).
    std::string path = dir + "/folder.c";
    std::filesystem::create_directory(path);
    size_t frames = DocManager().Frames().size();
    EXPECT_EQ(DocManager().OpenDocumentFile(path, false), nullptr);
    // The failed open must leave the counts of documents and frames as they were.
    EXPECT_EQ(DocManager().GetOpenDocumentCount(), 0);
    EXPECT_EQ(DocManager().Frames().size(), frames);
    ASSERT_EQ(boxes.size(), 1u);
    // A search that may match at position 0 alone is a test for a prefix: the path comes first on
    // a line of its own, and the wording after it is left open.
    EXPECT_EQ(boxes[0].Text.rfind(path + "\r\n", 0), 0u) << boxes[0].Text;
}

TEST_F(DVDocManager, NewDocumentsAreNumberedPerTemplate) {
    auto* c = AddTemplate("C", "c");
    auto* h = AddTemplate("H", "h");
    h->SetFileNewName("Header");
    EXPECT_TRUE(DocManager().FileNew(c));
    EXPECT_TRUE(DocManager().FileNew(c));
    EXPECT_TRUE(DocManager().FileNew(h));
    // The counter belongs to the template: C reaches 2 while H starts at 1, with its own base
    // name.
    EXPECT_EQ(c->GetDocument(0)->Title(), "Unbenannt1");
    EXPECT_EQ(c->GetDocument(1)->Title(), "Unbenannt2");
    EXPECT_EQ(h->GetDocument(0)->Title(), "Header1");
    EXPECT_EQ(FrameOf(c->GetDocument(1))->Caption(), "Unbenannt2");
}

TEST_F(DVDocManager, FileNewWithoutTemplates) {
    // Null leaves the choice of template to the manager. With none registered it throws; once
    // there is one, it takes that.
    EXPECT_THROW(DocManager().FileNew(nullptr), vcl::Exception);
    auto* only = AddTemplate("C", "c");
    EXPECT_TRUE(DocManager().FileNew(nullptr));
    EXPECT_EQ(only->GetDocumentCount(), 1);
}

TEST_F(DVDocManager, MSWordStyleReusesTheUntouchedFirstDocument) {
    auto* c = AddTemplate("C", "c");
    // In this mode the first file opened takes over the untouched untitled document. Its pointer
    // and frame are noted before the open, so that the checks can tell reuse from closing and
    // replacing.
    c->SetMSWordStyle(true);
    ASSERT_TRUE(DocManager().FileNew(c));
    dv::TCustomDocument* untitled = c->GetDocument(0);
    dv::TCustomDVForm* frame = FrameOf(untitled);
    std::string path = WriteFile("a.c", "abc");
    EXPECT_EQ(DocManager().OpenDocumentFile(path, false), untitled);
    EXPECT_EQ(c->GetDocumentCount(), 1);
    EXPECT_EQ(FrameOf(untitled), frame);
    EXPECT_EQ(untitled->Title(), "a.c");
    // Only once: the next file gets its own document.
    std::string b = WriteFile("b.c", "b");
    EXPECT_NE(DocManager().OpenDocumentFile(b, false), untitled);
    EXPECT_EQ(c->GetDocumentCount(), 2);
}

TEST_F(DVDocManager, OpenDialogFilter) {
    auto* pas = AddTemplate("Pascal Quelltext", "pas|pp");
    AddTemplate("C Quelltext", "c");
    auto* none = AddTemplate("", "");
    (void)none;
    // Each extension between bars becomes a pattern, and the joined patterns appear twice: in the
    // label for the user and after the bar for the dialog.
    EXPECT_EQ(pas->GetFilter(), "Pascal Quelltext (*.pas;*.pp)|*.pas;*.pp");
    // Without a template the filter starts with one line for all known types together. The
    // nameless template adds its *. to that line but gets none of its own.
    EXPECT_EQ(DocManager().BuildFilter(nullptr),
              "Alle bekannten Dateien(*.pas;*.pp;*.c;*.)|*.pas;*.pp;*.c;*.|"
              "Pascal Quelltext (*.pas;*.pp)|*.pas;*.pp|C Quelltext (*.c)|*.c|"
              "Alle Dateien(*.*)|*.*");
    // With a template given, just its own line and the one for all files remain.
    EXPECT_EQ(DocManager().BuildFilter(pas),
              "Pascal Quelltext (*.pas;*.pp)|*.pas;*.pp|Alle Dateien(*.*)|*.*");
    dv::TDocTemplate* unnamed = AddTemplate("", "x|y");
    // A template without a filter name is listed under the general word Dateityp.
    unnamed->SetFilterName("");
    EXPECT_EQ(unnamed->GetFilter(), "Dateityp (*.x;*.y)|*.x;*.y");

    dialogAnswers = {""};
    DocManager().FileOpen(true, nullptr);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_FALSE(dialogs[0].Save);
    EXPECT_EQ(dialogs[0].Title, "Öffnen");
    EXPECT_EQ(dialogs[0].Options,
              (vcl::TOpenOptions{vcl::ofHideReadOnly, vcl::ofFileMustExist, vcl::ofEnableSizing,
                                 vcl::ofAllowMultiSelect}));
}

TEST_F(DVDocManager, SaveDialogChecks) {
    AddTemplate("C", "c");
    std::string open = WriteFile("open.c", "o");
    std::string ro = WriteFile("ro.c", "r");
    std::string exists = WriteFile("exists.c", "e");
    ASSERT_EQ(chmod(ro.c_str(), 0444), 0);
    dv::TCustomDocument* other = DocManager().OpenDocumentFile(open, false);
    ASSERT_TRUE(DocManager().FileNew(nullptr));
    dv::TCustomDocument* doc = DocManager().GetActiveDocument();
    ASSERT_NE(doc, other);

    // 1: open in another document; 2: read-only; 3: exists, "No"; then "Yes".
    dialogAnswers = {open, ro, exists, exists};
    // Each refused name brings the dialog back, so names and answers are used up in step, one box
    // for each name: two plain warnings, a No, then the Yes that lets the save go through.
    answers = {dv::IDOK, dv::IDOK, dv::IDNO, dv::IDYES};
    ASSERT_TRUE(doc->FileSaveAs());
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[0].Text,
              open + "\r\nDiese Datei ist schon zur Bearbeitung geöffnet und kann nicht "
                     "überschrieben werden.\r\nDatei unter einem anderen Namen oder "
                     "Speicherort speichern.");
    EXPECT_EQ(boxes[0].Flags, dv::MB_OK | dv::MB_ICONWARNING);
    // Root may write a file of mode 0444, so the text of the second box is compared only when the
    // process really lacks the right.
    if (access(ro.c_str(), W_OK) != 0) {
        EXPECT_EQ(boxes[1].Text,
                  ro + " konnte nicht gespeichert werden. Die Datei besteht bereits und "
                       "ist schreibgeschützt.\r\nDatei unter einem anderen Namen oder "
                       "Speicherort speichern.");
    }
    EXPECT_EQ(boxes[2].Text,
              exists + "\r\nDiese Datei ist bereits vorhanden.\r\nDatei überschreiben?");
    EXPECT_EQ(boxes[2].Flags, dv::MB_YESNO | dv::MB_ICONWARNING);
    EXPECT_EQ(doc->Filename(), exists);
    // An untitled document appears here with the extension of its template added.
    EXPECT_EQ(dialogs.back().Title, "Unbenannt1.c speichern unter");

    // The document's own file may be overwritten: only the overwrite question.
    boxes.clear();
    dialogAnswers = {exists};
    answers = {dv::IDYES};
    ASSERT_TRUE(doc->FileSaveAs());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Flags, dv::MB_YESNO | dv::MB_ICONWARNING);

    // A FIFO or a device keeps the dialog open, without the overwrite question.
    std::string fifo = dir + "/pipe.c";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    boxes.clear();
    dialogAnswers = {fifo, "/dev/null", ""};
    EXPECT_FALSE(doc->FileSaveAs());
    // One box each for the FIFO and the device. As no save was completed, the document keeps its
    // former name.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].Text, fifo + "\r\nDiese Datei ist eine benannte Pipe (FIFO). Gespeichert wird "
                                    "nur in gewöhnliche Dateien.");
    EXPECT_EQ(boxes[1].Text, "/dev/null\r\nDiese Datei ist ein Zeichengerät. Gespeichert wird nur "
                             "in gewöhnliche Dateien.");
    EXPECT_EQ(doc->Filename(), exists);
}

TEST_F(DVDocManager, MessageBoxesGetTheWarningIconWhenTheyHaveNone) {
    // The field in holds the flags the caller passes, out those the box must receive. A missing
    // icon is filled in and a given one is kept. Retry/cancel passes through unchanged and leaves
    // a line in debug instead.
    struct Case {
        uint32_t in, out;
        bool diagnostic;
    } cases[] = {{dv::MB_OK, dv::MB_OK | dv::MB_ICONWARNING, false},
                 {dv::MB_YESNOCANCEL, dv::MB_YESNOCANCEL | dv::MB_ICONWARNING, false},
                 {dv::MB_OK | dv::MB_ICONERROR, dv::MB_OK | dv::MB_ICONERROR, false},
                 {0x5 /* retry/cancel */, 0x5, true}};
    for (const Case& c : cases) {
        boxes.clear();
        debug.clear();
        DocManager().DoMessageBox("t", c.in);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].Flags, c.out);
        EXPECT_EQ(!debug.empty(), c.diagnostic);
    }
}

// Event module that logs its creation, its events and its end. Log and Stop are static because the
// manager makes the object from the registered class, which leaves the test no instance to
// prepare. Log must point to a list before that happens.
class TTestEvents : public dv::TDocManagerEvents {
    VCL_DECLARE_CLASS(TTestEvents, dv::TDocManagerEvents)
public:
    static inline std::vector<std::string>* Log = nullptr;
    static inline bool Stop = false;
    explicit TTestEvents(vcl::TComponent* AOwner = nullptr) : TDocManagerEvents(AOwner) {
        Log->push_back("create");
        OnInitialize = [](vcl::TObject* s) {
            // A sender other than the manager puts a question mark into the log, which makes the
            // comparison of the whole list fail.
            Log->push_back(s == &dv::DocManager() ? "initialize" : "initialize?");
        };
        OnRun = [](vcl::TObject*, bool& doRun) {
            Log->push_back("run");
            if (Stop) doRun = false;
        };
    }
    ~TTestEvents() override {
        // The object lives as long as the manager, which may be longer than the test keeps Log
        // set, so the pointer is tested first.
        if (Log) Log->push_back("destroy");
    }
};
VCL_IMPLEMENT_CLASS(TTestEvents, dv::TDocManagerEvents)

class TSecondEvents : public dv::TDocManagerEvents {
    VCL_DECLARE_CLASS(TSecondEvents, dv::TDocManagerEvents)
public:
    // Writes into the log of the first module, so that one list shows the order between the two.
    explicit TSecondEvents(vcl::TComponent* AOwner = nullptr) : TDocManagerEvents(AOwner) {
        TTestEvents::Log->push_back("create2");
        OnRun = [](vcl::TObject*, bool&) { TTestEvents::Log->push_back("run2"); };
    }
};
VCL_IMPLEMENT_CLASS(TSecondEvents, dv::TDocManagerEvents)

TEST_F(DVDocManager, StartUpOrderOfTheEventModules) {
    std::vector<std::string> log;
    TTestEvents::Log = &log;
    // The order of registration decides the order in which the modules are created and asked.
    dv::RegisterDocManagerEvents(TTestEvents::StaticClass());
    dv::RegisterDocManagerEvents(TSecondEvents::StaticClass());
    auto* c = AddTemplate("C", "c");
    DocManager().FileNew(c);
    DocManager().Initialize();
    EXPECT_EQ(log, (std::vector<std::string>{"create", "create2", "initialize"}));
    // The toolkit runs after Initialize: the channel server started in OnRun needs it.
    EXPECT_TRUE(vcl::Application()->Initialized());
    TTestEvents::Stop = true; // the first handler refuses: the second is not asked
    DocManager().Run();
    EXPECT_EQ(log, (std::vector<std::string>{"create", "create2", "initialize", "run"}));
    EXPECT_TRUE(DocManager().Running());
    EXPECT_EQ(DocManager().ExitCode(), 1) << "a start that did not run on ends with a failure";
    // Not running on: every document is closed.
    EXPECT_EQ(DocManager().GetOpenDocumentCount(), 0);
    dv::UnregisterDocManagerEvents(TTestEvents::StaticClass());
    dv::UnregisterDocManagerEvents(TSecondEvents::StaticClass());
    TTestEvents::Stop = false;
    // The holders go with the manager.
    dv::FreeDocManager();
    EXPECT_EQ(log.back(), "destroy");
    TTestEvents::Log = nullptr;
}

// A damaged settings store found before the loop runs is shown in a box
// when it starts (and goes to the debug channel at once); one found later is
// shown at once.
TEST_F(DVDocManager, SettingsStoreProblemsAreShown) {
    std::string cfg = dir + "/cfg";
    std::filesystem::create_directories(cfg);
    std::ofstream(cfg + "/HKCU.reg") << "not a settings file\n";
    setenv("KESTRIX_CONFIG_DIR", cfg.c_str(), 1);
    // An earlier test may have filled the cache; dropping it makes the next access read the file
    // from the new folder.
    vcl::ResetRegistryCache();
    std::vector<std::string> log;
    TTestEvents::Log = &log;
    TTestEvents::Stop = true;
    dv::RegisterDocManagerEvents(TTestEvents::StaticClass());
    DocManager().Initialize();
    { vcl::TRegistry r; r.KeyExists("\\x"); }
    // The lookup just above is made for its side effect: the first access loads the store and
    // meets the damage.
    ASSERT_EQ(debug.size(), 1u);
    EXPECT_NE(debug[0].find("ist beschädigt"), std::string::npos) << debug[0];
    EXPECT_TRUE(boxes.empty());
    // Stop is set, so Run shows the message that was held back and then returns instead of staying
    // in the loop.
    DocManager().Run();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, debug[0]);
    // The mask keeps the icon bits and leaves the buttons out of the comparison.
    EXPECT_EQ(boxes[0].Flags & 0xF0, uint32_t(vcl::MB_ICONERROR));
    // While running: at once.
    std::ofstream(cfg + "/HKCU.reg") << "still not one\n";
    // Makes the next lookup read the file again. Run has returned, yet the manager still counts as
    // running, as the start-up test above checks, so the second box needs no further start.
    vcl::ResetRegistryCache();
    { vcl::TRegistry r; r.KeyExists("\\x"); }
    EXPECT_EQ(boxes.size(), 2u);
    dv::UnregisterDocManagerEvents(TTestEvents::StaticClass());
    TTestEvents::Stop = false;
    dv::FreeDocManager();
    TTestEvents::Log = nullptr;
    // Keeps the damaged store from reaching the tests that follow.
    vcl::ResetRegistryCache();
    unsetenv("KESTRIX_CONFIG_DIR");
}

// Without a private folder for the channel (taken by another user, or open
// to others) the editor says so once instead of running silently without it.
TEST_F(DVDocManager, ARefusedChannelFolderIsToldOnce) {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    // Copied because the pointer from getenv may no longer hold the old text once setenv has
    // changed the variable. Afterwards old just tells whether there was a value to restore.
    std::string keep = old ? old : "";
    std::string run = dir + "/run";
    std::filesystem::create_directories(run + "/kestrix");
    // Root gives the folder to another user id. Other users cannot give a folder away, so they
    // open their own to everyone. Either way it is no longer private.
    if (geteuid() == 0)
        ASSERT_EQ(chown((run + "/kestrix").c_str(), 4242, 4242), 0);
    else
        ASSERT_EQ(chmod((run + "/kestrix").c_str(), 0777), 0);
    setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    DocManager().EnableShellOpen();
    DocManager().EnableShellOpen();
    // Put back before the checks, since a failing ASSERT leaves the function at once and would
    // skip it.
    if (old)
        setenv("XDG_RUNTIME_DIR", keep.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text.rfind("Dateien aus anderen Programmen können nicht an dieses Fenster "
                                  "übergeben werden: Ordner " + run + "/kestrix ist nicht privat",
                                  0),
              0u)
        << boxes[0].Text;
}

TEST_F(DVDocManager, DdeCommands) {
    AddTemplate("C", "c");
    std::string a = WriteFile("a.c", "a");
    // An unknown verb and a command that breaks off inside its quotes are both refused, and
    // neither opens a document.
    EXPECT_FALSE(DocManager().DoDDECommand("[edit(\"" + a + "\")]"));
    EXPECT_FALSE(DocManager().DoDDECommand("[open(\"" + a));
    EXPECT_EQ(DocManager().GetOpenDocumentCount(), 0);
    // Cleared so that the check below can show the open command turning it on again.
    DocManager().SetStayResident(false);
    EXPECT_TRUE(DocManager().DoDDECommand("[open(\"" + a + "\")]"));
    EXPECT_EQ(DocManager().GetOpenDocumentCount(), 1);
    EXPECT_TRUE(DocManager().StayResident());
    // A disabled main window acknowledges but runs nothing.
    std::string b = WriteFile("b.c", "b");
    mainForm->SetEnabled(false);
    debug.clear();
    EXPECT_FALSE(mainForm->DoDDEExecute("[open(\"" + b + "\")]"));
    EXPECT_EQ(DocManager().GetOpenDocumentCount(), 1);
    ASSERT_EQ(debug.size(), 1u);
    EXPECT_EQ(debug[0],
              "Warning: DDE command \"[open(\"" + b + "\")]\" ignored because window is disabled.");
    mainForm->SetEnabled(true);
    debug.clear();
    // Now the command is tried and fails. The result is false as it was for the disabled window,
    // so the debug text is what tells the two cases apart.
    EXPECT_FALSE(mainForm->DoDDEExecute("[bad]"));
    ASSERT_EQ(debug.size(), 1u);
    EXPECT_EQ(debug[0], "Error: failed To Execute DDE command \"[bad]\".");
}

TEST_F(DVDocManager, DdePrintOfAFileNotOpenClosesItAgain) {
    AddTemplate("C", "c");
    std::string a = WriteFile("a.c", "a");
    std::string b = WriteFile("b.c", "b");
    ASSERT_NE(DocManager().OpenDocumentFile(b, false), nullptr);
    // The file is opened for the printing alone and closed again, so the count returns to 1, which
    // is b.c.
    EXPECT_TRUE(DocManager().DoDDECommand("[print(\"" + a + "\")]"));
    EXPECT_EQ(DocManager().GetOpenDocumentCount(), 1);
    // This file was open before the command, so it stays open afterwards.
    EXPECT_TRUE(DocManager().DoDDECommand("[printto(\"" + b + "\",\"p\",\"d\",\"port\")]"));
    EXPECT_EQ(DocManager().GetOpenDocumentCount(), 1);
}

TEST_F(DVDocManager, DroppedFilesOpenLastFirstAndFoldersAreReported) {
    AddTemplate("C", "c");
    std::string a = WriteFile("a.c", "a");
    std::string b = WriteFile("b.c", "b");
    std::string folder = dir + "/sub.c";
    std::filesystem::create_directory(folder);
    // The list is worked from its end: b.c, then the folder, then a.c. The folder ends in .c like
    // a file the template takes, and its refusal does not keep the rest from opening.
    mainForm->DropFiles({a, folder, b});
    ASSERT_EQ(DocManager().GetOpenDocumentCount(), 2);
    auto* t = templates[0];
    EXPECT_EQ(t->GetDocument(0)->Filename(), b);
    EXPECT_EQ(t->GetDocument(1)->Filename(), a);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text,
              folder + "\r\nDiese Datei ist ein Verzeichnis. Kann keine Verzeichnisse öffnen.");
}

TEST_F(DVDocManager, EndOfSessionAsksToSaveAndClosesTheDocuments) {
    AddTemplate("C", "c");
    dv::TCustomDocument* d = DocManager().OpenDocumentFile(WriteFile("a.c", "a"), false);
    ASSERT_NE(d, nullptr);
    d->SetModified(true);
    answers = {dv::IDCANCEL};
    // The last field is the result, set to 1 for consent; the hook has to clear it to hold the
    // session back.
    vcl::TMessage q{vcl::WM_QUERYENDSESSION, 0, 0, 1};
    EXPECT_TRUE(vcl::Application()->SendToHooks(q));
    EXPECT_EQ(q.Result, 0); // Cancel vetoes the end of the session
    ASSERT_EQ(boxes.size(), 1u);
    answers = {dv::IDNO};
    // Set back to consent by hand, because the cancelled query left 0 there. With No as the answer
    // it stays at 1.
    q.Result = 1;
    vcl::Application()->SendToHooks(q);
    EXPECT_EQ(q.Result, 1);
    // The 1 after the message number says that the session is really ending, and the documents are
    // closed on it.
    vcl::TMessage e{vcl::WM_ENDSESSION, 1, 0, 0};
    vcl::Application()->SendToHooks(e);
    EXPECT_EQ(DocManager().GetOpenDocumentCount(), 0);
}

TEST_F(DVDocManager, FileEventsHeldBackAreMergedPerFileAndDocument) {
    AddTemplate("C", "c");
    dv::TCustomDocument* a = DocManager().OpenDocumentFile(WriteFile("a.c", "a"), false);
    dv::TCustomDocument* b = DocManager().OpenDocumentFile(WriteFile("b.c", "b"), false);
    std::vector<std::string> got;
    DocManager().OnDeliverFileEvent = [&](dv::TCustomDocument* d, uint8_t t, const std::string& f) {
        got.push_back((d == a ? "a " : "b ") + std::to_string(t) + " " + vcl::ExtractFileName(f));
        // A handler's own prompt holds further events back and releases them.
        DocManager().SetPendingFileEvents(true);
        // Releasing from inside a delivery must not send the same events again; the comparison
        // below would show any of them twice.
        DocManager().SetPendingFileEvents(false);
    };
    DocManager().SetPendingFileEvents(true);
    DocManager().DoFileEvent(nullptr, 1, a->Filename(), a);
    DocManager().DoFileEvent(nullptr, 2, b->Filename(), b);
    DocManager().DoFileEvent(nullptr, 4, a->Filename(), a);
    DocManager().DoFileEvent(nullptr, 1, a->Filename(), nullptr); // no document: dropped
    EXPECT_TRUE(got.empty());
    // Three events with a document make two entries, as the two for a.c share file and document.
    // Their types are combined, 1 and 4 giving 5, and the entry keeps the place of the first,
    // ahead of b.c.
    ASSERT_EQ(DocManager().PendingFileEvents().size(), 2u);
    DocManager().SendPendingFileEvents(); // held: nothing goes
    EXPECT_TRUE(got.empty());
    DocManager().SetPendingFileEvents(false);
    EXPECT_EQ(got, (std::vector<std::string>{"a 5 a.c", "b 2 b.c"}));
    EXPECT_TRUE(DocManager().PendingFileEvents().empty());
}

TEST_F(DVDocManager, IdleReachesTheDocumentsAndTheOwnEvent) {
    int idles = 0;
    DocManager().OnIdle = [&](vcl::TObject*) { ++idles; };
    // Called on the application and not on the manager, so the count shows that the manager is
    // hooked into the application's idle step. No event loop has to run for it.
    vcl::Application()->DoIdle();
    EXPECT_EQ(idles, 1);
}

} // namespace
} // namespace dvtest
