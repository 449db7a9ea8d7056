/*
 * Connects the editor to the document framework. RegisterApplicationUnits registers the
 * highlighters, the preferences, the dialogs and the events class; an instance of that class then
 * creates one document template per row of kTemplates. Its OnInitialize handler reads the stored
 * preferences and gives the templates their document, frame and view classes, and its OnRun
 * handler deals with recovery and the command line. The destructor writes the preferences back,
 * under the same product, company and version the reader used.
 */
#include "kestrix/DocManEvents.h"

#include "dvvcl/DVPreferences.h"
#include "dvvcl/DVRegPrefReadWrite.h"
#include "dvvcl/DVSaveChangesDlg.h"
#include "highlighters/Highlighters.h"
#include "kestrix/FileNewDlg.h"
#include "kestrix/KXEditDocFrm.h"
#include "kestrix/KXEditVw6.h"
#include "kestrix/PrefRegistrations.h"
#include "kxtextedit/KXEditVw.h"
#include "kxtextedit/KXFindDlg.h"
#include "kxtextedit/KXTextDoc.h"
#include "platform/core/Debug.h"

namespace kestrix {

VCL_IMPLEMENT_CLASS(TDocumentManagerEvents, dv::TDocManagerEvents)

namespace {

// The current instance, not owned: set by the constructor, cleared by the destructor, null before
// and after.
TDocumentManagerEvents* gEvents = nullptr;

// The rows fill these members by position. The three flags at the end stand side by side with the
// same type, so a swapped pair compiles without complaint; a new member needs a value at the same
// place in the rows.
struct TTemplateDef {
    const char* Name;
    const char* FilterName;
    const char* Description;
    // Extensions without a dot, separated by "|": "pas|pp|dpr|inc" names four.
    const char* FilterExtensions;
    const char* FileTypeId;
    const char* FileTypeName;
    int IconId;
    bool AutoRegister;
    bool ShellRegister;
    bool AttemptForeign;
};

// The editor's templates, in registration order (the order decides ties and
// the filter order of the file dialogs).
constexpr TTemplateDef kTemplates[] = {
    {"WebBrowserDocTemplate", "", "Web Browser Dokument", "", "", "", 13, false, false, false},
    {"KXPasDocTemplate", "Pascal Quelltext", "Erstellt eine neue Pascal Quelltextdatei",
     "pas|pp|dpr|inc", "DelphiUnit", "Pascal Quelltext", 2, true, true, false},
    {"KXCppDocTemplate", "C++ Quelltext", "Erstellt eine neue C++ Quelltextdatei", "cpp|cc|c++|cxx",
     "cppfile", "C++ Quelltext", 5, true, true, false},
    {"KXHppDocTemplate", "C++ Headerdatei", "Erstellt eine neue C++ Headerdatei", "hpp|hh|h++|hxx",
     "hppfile", "C++ Headerdatei", 6, true, true, false},
    {"KXCDocTemplate", "C Quelltext", "Erstellt eine neue C Quelltextdatei", "c", "cfile",
     "C Quelltext", 3, true, true, false},
    {"KXHDocTemplate", "C Headerdatei", "Erstellt eine neue C Headerdatei", "h", "hfile",
     "C Headerdatei", 4, true, true, false},
    {"KXJavaDocTemplate", "Java Quelltext", "Erstellt eine neue Java Quelltextdatei", "java",
     "javafile", "Java Quelltext", 8, true, true, false},
    {"KXPythonDocTemplate", "Python Quelltext", "Erstellt eine neue Python Quelltextdatei",
     "py|pyw", "pythonfile", "Python Quelltext", 10, true, true, false},
    {"KXHtmlDocTemplate", "HTML Datei", "Erstellt eine neue HTML Datei", "html|htm|shtml",
     "htmlfile", "HTML Datei", 7, true, true, false},
    {"KXXmlDocTemplate", "XML Datei", "Erstellt eine neue XML Datei", "xml", "xmlfile", "XML Datei",
     14, true, false, false},
    {"CSharpDocTemplate", "C# Quelltext", "Erstellt eine neue C# Quelltextdatei", "cs",
     "csharpfile", "C# Quelltext", 11, true, true, false},
    {"RTFDocTemplate", "RTF-Dokument", "Erstellt ein neues RTF-Dokument", "rtf", "rtffile",
     "RTF-Dokument", 9, true, true, false},
    {"EcmaScriptDocTemplate", "JScript/ECMA Script Datei",
     "Erstellt eine neue JScript/ECMA Script Datei", "js", "jsfile", "JScript/ECMA Script Datei",
     12, true, true, false},
    {"TfgmGuiDocTemplate", "TestFrame GUI Beschreibungsdatei",
     "Erstellt eine neue TestFrame GUI Beschreibungsdatei", "tfg", "tfgfile",
     "TestFrame GUI Beschreibungsdatei", 1, true, true, false},
    {"KXTextDocTemplate", "Textdatei", "Erstellt eine neue Textdatei", "txt|log|asc|ini", "txtfile",
     "Textdatei", 1, true, true, true},
};

// Where the tree lives in the settings store:
// Software\brennow\kestrix\0.23\preferences.
constexpr const char* kPrefProduct = "kestrix";
constexpr const char* kPrefCompany = "brennow";
// Gives "0.23". Together with the two names above it forms the path for both reader and writer, so
// a changed number makes the next start look in a different place and the settings saved earlier
// are not found there.
std::string PrefVersion() {
    return vcl::Format("%d.%d", 0, 23);
}

} // namespace

// May return null, as long as no instance exists or once it has been destroyed.
TDocumentManagerEvents* DocumentManagerEvents() {
    return gEvents;
}

void RegisterApplicationUnits() {
    // The language units register their parsers before any document opens.
    kx::RegisterHighlighters();
    // The defaults have to be registered before DocManagerEvents5Initialize reads the store, since
    // they are what remains in force when reading fails.
    RegisterApplicationPreferences(dv::DocManager().Preferences());
    dv::RegisterDocManagerEvents(TDocumentManagerEvents::StaticClass());
    dv::RegisterDVSaveChangesDlg();
    RegisterFileNewDlg();
}

TDocumentManagerEvents::TDocumentManagerEvents(vcl::TComponent* AOwner)
    : TDocManagerEvents(AOwner) {
    // Set before the templates are created, so code reached from their setters or from Loaded
    // already finds the instance.
    gEvents = this;
    for (const TTemplateDef& d : kTemplates) {
        // Ownership by this object does two jobs: it frees the templates with it, and it puts them
        // in the Components list that DocManagerEvents5Initialize walks.
        auto* t = new dv::TMultiDocTemplate(this);
        t->SetName(d.Name);
        t->SetMSWordStyle(false);
        t->SetFilterName(d.FilterName);
        t->SetDescription(d.Description);
        t->SetFilterExtensions(d.FilterExtensions);
        t->SetFileTypeId(d.FileTypeId);
        t->SetFileTypeName(d.FileTypeName);
        t->SetIconId(d.IconId);
        t->SetAutoRegister(d.AutoRegister);
        t->SetShellRegister(d.ShellRegister);
        t->SetAttemptForeign(d.AttemptForeign);
        // A component loaded from a form gets this call once its properties are set. These
        // templates are built by hand, so it is made here, and it has to stay behind the last
        // setter.
        t->Loaded();
        // The string_view makes this a comparison of the text; two plain char pointers would
        // compare addresses. The literal must match the table: if the row were renamed alone, the
        // pointer would stay unset and DocManagerEvents5Initialize would no longer skip the web
        // template, but give it the text classes.
        if (std::string_view(d.Name) == "WebBrowserDocTemplate") FWebBrowserDocTemplate = t;
        if (std::string_view(d.Name) == "RTFDocTemplate") FRTFDocTemplate = t;
    }
    OnInitialize = [this](vcl::TObject* s) { DocManagerEvents5Initialize(s); };
    OnRun = [this](vcl::TObject* s, bool& doRun) { DocManagerEvents5Run(s, doRun); };
}

// The document manager may already be gone at this point, so its instance is fetched and tested;
// without one nothing is written.
TDocumentManagerEvents::~TDocumentManagerEvents() {
    // Only the subtrees changed in this run are written.
    if (dv::TDocManager* dm = dv::DocManagerInstance()) {
        // An exception leaving a destructor would end the program, so a failed write is only
        // reported to the debug output and the teardown goes on.
        try {
            dv::TRegistryPrefWriter writer(kPrefProduct, kPrefCompany, PrefVersion());
            dm->Preferences().Write(&writer, dv::psLocal, false);
        } catch (const std::exception& e) {
            vcl::OutputDebugString(
                vcl::Format("FEHLER: Einstellungen nicht gespeichert: %s", e.what()));
        }
    }
    // If a newer instance has taken over the pointer, destroying the older one must not clear it.
    if (gEvents == this) gEvents = nullptr;
}

void TDocumentManagerEvents::DocManagerEvents5Initialize(vcl::TObject*) {
    // A store that cannot be read leaves the registered defaults in force.
    try {
        // The reader is constructed inside the try block too, so a failure to open the store is
        // handled like a failure while reading it.
        dv::TRegistryPrefReader reader(kPrefProduct, kPrefCompany, PrefVersion());
        dv::DocManager().Preferences().Read(&reader, dv::psLocal);
    } catch (const std::exception& e) {
        vcl::OutputDebugString(vcl::Format("FEHLER: Einstellungen nicht gelesen: %s", e.what()));
    }
    // Every template edits text. The rich-text and web document kinds arrive
    // with their own units: until then the rich-text template opens its files
    // as text, and the web template (not registered) makes nothing.
    for (int i = 0; i < ComponentCount(); ++i) {
        // The cast gives null for an owned component that is no template. Of the 15 rows in the
        // table, 14 pass the test below and get the text classes.
        auto* t = dynamic_cast<dv::TMultiDocTemplate*>(Components(i));
        if (!t || t == FWebBrowserDocTemplate) continue;
        t->SetDocumentClass(kx::TKXTextDocument::StaticClass());
        t->SetFrameClass(TKXEditDocForm::StaticClass());
        t->SetViewClass(TKXEditView6::StaticClass());
    }
    // The views' find and replace commands show the find dialog.
    kx::RegisterKXFindDialog();
}

// The steps depend on their order: the command line has to be parsed before recovery can look at
// StartAction, and recovery has to be finished before the command is carried out.
void TDocumentManagerEvents::DocManagerEvents5Run(vcl::TObject*, bool& DoRun) {
    dv::TDocManager& dm = dv::DocManager();
    dm.EnableShellOpen();
    dv::TCommandLineInfo info;
    dm.ParseCommandLine(info);
    // Text left unsaved by an instance that ended without saving comes first;
    // when some came back, no new document is offered.
    if (dm.OfferRecovery() > 0 && info.StartAction == dv::saFileNew)
        info.StartAction = dv::saNothing;
    // Only saFileNew is dropped after a recovery: with two texts brought back it has become
    // saNothing here, while a different StartAction is still carried out in addition to them.
    // DoRun is written only on failure, so on success the caller's value stands.
    if (!dm.ProcessShellCommand(info)) DoRun = false;
}

} // namespace kestrix
