/*
 * Runs message boxes and file dialogs, each either through an installed responder or, without one,
 * through Qt widgets. Both paths start by reading one process-wide responder pointer, so swapping
 * it redirects the calls that follow. For a box, one table of ids and texts drives the buttons,
 * the default button and the mapping from the clicked button back to an id. File dialogs carry
 * their input and result in the dialog object's own fields, which a save's close check can read
 * before it accepts. The queued responder replays prepared answers and records each request.
 */
#include "Dialogs.h"

#include "Bridge_p.h"
#include "Forms.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace vcl {

namespace {
// Returns a reference to the static pointer, so the same function serves for reading and for
// assignment. The pointer starts out null, which selects the Qt dialogs.
TDialogResponder*& Responder() {
    static TDialogResponder* r = nullptr;
    return r;
}

struct TButtonDef {
    int Id;
    const char* Text;
};

// The order of the entries matters: the default-button bits of the flags index into this list.
// Unlisted types get a lone OK, so the result is never empty.
std::vector<TButtonDef> ButtonDefs(uint32_t flags) {
    switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {{IDOK, "OK"}, {IDCANCEL, "Abbrechen"}};
    case MB_ABORTRETRYIGNORE:
        return {{IDABORT, "&Abbrechen"}, {IDRETRY, "&Wiederholen"}, {IDIGNORE, "&Ignorieren"}};
    case MB_YESNOCANCEL:
        return {{IDYES, "&Ja"}, {IDNO, "&Nein"}, {IDCANCEL, "Abbrechen"}};
    case MB_YESNO:
        return {{IDYES, "&Ja"}, {IDNO, "&Nein"}};
    case MB_RETRYCANCEL:
        return {{IDRETRY, "&Wiederholen"}, {IDCANCEL, "Abbrechen"}};
    case MB_RESTOREDISCARDLATER:
        return {{IDRESTORE, "Wiederherstellen"}, {IDDISCARD, "Verwerfen"}, {IDLATER, "Später"}};
    default:
        return {{IDOK, "OK"}};
    }
}
} // namespace

// Stores the bare pointer without taking ownership; the responder must outlive its installation.
// Returning the old one lets TResponderScope nest and restore.
TDialogResponder* SetDialogResponder(TDialogResponder* r) {
    TDialogResponder* old = Responder();
    Responder() = r;
    return old;
}

TDialogResponder* DialogResponder() {
    return Responder();
}

// Each id returned here must also be in ButtonDefs for the same type, because ShowMessageBox looks
// it up there to find the escape button.
int DefaultMessageBoxAnswer(uint32_t flags) {
    switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL:
        return IDCANCEL;
    case MB_YESNO:
        return IDNO;
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    case MB_RESTOREDISCARDLATER:
        return IDLATER;
    default:
        return IDOK;
    }
}

std::vector<std::string> MessageBoxButtons(uint32_t flags) {
    std::vector<std::string> r;
    for (const auto& b : ButtonDefs(flags)) r.emplace_back(b.Text);
    return r;
}

int ShowMessageBox(std::string_view Text, std::string_view Caption, uint32_t Flags) {
    if (TDialogResponder* r = Responder()) return r->MessageBox(Text, Caption, Flags);
    // Comes before the box is built, since a Qt widget needs the application object to exist. The
    // responder path above returns without getting here.
    Application()->Initialize();
    QMessageBox box;
    box.setWindowTitle(ToQString(Caption));
    // The texts use CR LF between lines.
    box.setText(ToQString(Text).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    switch (Flags & MB_ICONMASK) {
    case MB_ICONERROR:
        box.setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
    case MB_ICONWARNING:
        box.setIcon(QMessageBox::Warning);
        break;
    case MB_ICONINFORMATION:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    std::vector<TButtonDef> defs = ButtonDefs(Flags);
    std::vector<QAbstractButton*> buttons;
    for (const auto& d : defs) {
        QMessageBox::ButtonRole role = d.Id == IDCANCEL                  ? QMessageBox::RejectRole
                                       : d.Id == IDNO || d.Id == IDLATER ? QMessageBox::NoRole
                                       : d.Id == IDDISCARD ? QMessageBox::DestructiveRole
                                       : d.Id == IDYES     ? QMessageBox::YesRole
                                                           : QMessageBox::AcceptRole;
        buttons.push_back(box.addButton(ToQString(d.Text), role));
    }
    // The default-button bits count from zero after the shift: 0x100 gives 1, which is No in a
    // Yes/No box. An index past the end is clamped to the last button, so 0x300 also gives 1
    // there.
    size_t def = std::min<size_t>((Flags & MB_DEFMASK) >> 8, buttons.size() - 1);
    box.setDefaultButton(static_cast<QPushButton*>(buttons[def]));
    int dflt = DefaultMessageBoxAnswer(Flags);
    for (size_t i = 0; i < defs.size(); ++i)
        if (defs[i].Id == dflt && (dflt == IDCANCEL || dflt == IDLATER || defs.size() == 1))
            box.setEscapeButton(buttons[i]);
    box.exec();
    // buttons and defs were filled in step, so the index of the clicked button also finds its id.
    // With no match, the default answer is returned.
    for (size_t i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == buttons[i]) return defs[i].Id;
    return dflt;
}

// ---- file dialogs

VCL_IMPLEMENT_CLASS(TOpenDialog, TComponent)
VCL_IMPLEMENT_CLASS(TSaveDialog, TOpenDialog)

TOpenDialog::TOpenDialog(TComponent* AOwner) : TComponent(AOwner) {}
TOpenDialog::~TOpenDialog() = default;

// Starts from true, so a handler that leaves its argument alone accepts.
bool TOpenDialog::CanClose() {
    bool can = true;
    if (OnCanClose) OnCanClose(this, can);
    return can;
}

std::vector<std::string> FilterDisplayNames(const std::string& Filter) {
    QStringList parts = ToQString(Filter).split(QLatin1Char('|'));
    std::vector<std::string> out;
    // Walks text and pattern pairs; a trailing text without patterns is ignored, and an empty
    // filter yields no names. "Text (*.a;*.b)|*.a;*.b" is cut to "Text" and becomes "Text (*.a
    // *.b)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString text = parts[i].trimmed();
        // A text that ends in its own pattern list loses it: the toolkit reads
        // the patterns from the one list appended here.
        if (text.endsWith(QLatin1Char(')')))
            if (qsizetype open = text.lastIndexOf(QLatin1Char('(')); open >= 0)
                text = text.left(open).trimmed();
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out.push_back(FromQString(text + QLatin1String(" (") + patterns + QLatin1Char(')')));
    }
    return out;
}

namespace {
QStringList QtFilters(const std::string& filter) {
    QStringList out;
    for (const std::string& f : FilterDisplayNames(filter)) out << ToQString(f);
    return out;
}
} // namespace

bool TOpenDialog::Execute() {
    if (TDialogResponder* r = Responder()) {
        // A refused save keeps the dialog up: the responder answers again.
        for (;;) {
            // Declining is the way out when OnCanClose keeps refusing; TQueuedResponder does so
            // once its file answers run out.
            if (!r->FileDialog(*this)) return false;
            if (!IsSaveDialog() || CanClose()) return true;
        }
    }
    Application()->Initialize();
    QFileDialog dlg;
    dlg.setWindowTitle(ToQString(Title));
    dlg.setDirectory(ToQString(InitialDir.empty() ? ExtractFilePath(FileName) : InitialDir));
    QStringList filters = QtFilters(Filter);
    if (!filters.isEmpty()) {
        dlg.setNameFilters(filters);
        // FilterIndex counts from 1; a value outside the list leaves Qt's own selection.
        if (FilterIndex >= 1 && FilterIndex <= filters.size())
            dlg.selectNameFilter(filters[FilterIndex - 1]);
    }
    if (!FileName.empty()) dlg.selectFile(ToQString(ExtractFileName(FileName)));
    if (IsSaveDialog()) {
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setFileMode(QFileDialog::AnyFile);
        // The overwrite question is the caller's (OnCanClose), in its own words.
        dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
    } else {
        dlg.setAcceptMode(QFileDialog::AcceptOpen);
        dlg.setFileMode(Options.Contains(ofAllowMultiSelect) ? QFileDialog::ExistingFiles
                        : Options.Contains(ofFileMustExist)  ? QFileDialog::ExistingFile
                                                             : QFileDialog::AnyFile);
    }
    for (;;) {
        if (dlg.exec() != QDialog::Accepted) return false;
        QStringList sel = dlg.selectedFiles();
        if (sel.isEmpty()) return false;
        // The fields are written before CanClose runs, so OnCanClose sees the new choice. After a
        // refusal they keep it, even if the user then cancels.
        FileName = FromQString(sel.first());
        FFiles.Clear();
        for (const QString& s : sel) FFiles.Add(FromQString(s));
        // indexOf gives -1 for a name not in the list, so FilterIndex becomes 0 then, and also
        // when there are no filters.
        FilterIndex = int(filters.indexOf(dlg.selectedNameFilter())) + 1;
        if (!IsSaveDialog() || CanClose()) return true;
    }
}

// ---- the queued responder

int TQueuedResponder::MessageBox(std::string_view Text, std::string_view Caption, uint32_t Flags) {
    int answer = DefaultMessageBoxAnswer(Flags);
    if (!BoxAnswers.empty()) {
        answer = BoxAnswers.front();
        BoxAnswers.pop_front();
    }
    Boxes.push_back({std::string(Text), std::string(Caption), Flags, answer});
    return answer;
}

bool TQueuedResponder::FileDialog(TOpenDialog& d) {
    // Recorded first, because the answer below overwrites FileName.
    FileDialogs.push_back({d.IsSaveDialog(), d.Title, d.Filter, d.FileName, d.Options});
    if (FileAnswers.empty()) return false;
    TFileAnswer a = FileAnswers.front();
    FileAnswers.pop_front();
    // An answer without names keeps FileName but still empties Files. Both are updated even when
    // the answer is not confirmed.
    if (!a.Names.empty()) d.FileName = a.Names.front();
    d.Files()->Clear();
    for (const auto& n : a.Names) d.Files()->Add(n);
    return a.Confirmed;
}

int TQueuedResponder::ShowModal(TCustomForm& Form) {
    ModalForms.push_back(Form.ClassName());
    if (OnShowModal) OnShowModal(Form);
    // A button OnShowModal pressed answers when nothing is queued.
    int r = Form.ModalResult() != mrNone ? Form.ModalResult() : mrCancel;
    // Read after OnShowModal has run, so that callback can still queue the answer. A queued answer
    // wins over the form's own result and is not written back to the form.
    if (!ModalAnswers.empty()) {
        r = ModalAnswers.front();
        ModalAnswers.pop_front();
    }
    return r;
}

} // namespace vcl
