/*
 * Asks for a line number in a modal form and hands it back as a 0-based line. ExecuteGotoDialog
 * sets the range and the caret line first, because ShowModal runs FormShow, which turns them into
 * the 1-based label and edit text. The edit's handlers filter keys and enable OK; the OK handler
 * parses the text into FValue, which the caller reads and clamps after the modal loop.
 */
#include "kxtextedit/KXGotoDlg.h"

#include <algorithm>
#include <charconv>
#include <memory>

namespace kx {

namespace {
const char* const kLabelFormat = "Zeilennummer (%d-%d):";
}

VCL_IMPLEMENT_CLASS(TKXGotoDialog, vcl::TForm)

TKXGotoDialog::TKXGotoDialog(vcl::TComponent* AOwner) : TForm(AOwner) {
    SetName("KXGotoDialog");
    SetCaption("Gehe zu Zeile");
    SetBorderStyle(vcl::bsDialog);
    SetPosition(vcl::poScreenCenter);
    SetBounds(0, 0, 281, 81);

    LineNumberLabel = new vcl::TLabel(this);
    LineNumberLabel->SetName("LineNumberLabel");
    LineNumberLabel->SetBounds(8, 8, 170, 17);
    LineNumberLabel->SetCaption(kLabelFormat);
    LineNumberLabel->SetParent(this);

    LineNumberEdit = new vcl::TEdit(this);
    LineNumberEdit->SetName("LineNumberEdit");
    LineNumberEdit->SetBounds(8, 28, 170, 21);
    // Nine digits give at most 999999999, which fits a 32-bit int, so the conversion on OK can't
    // overflow.
    LineNumberEdit->SetMaxLength(9);
    LineNumberEdit->SetNumbersOnly(true); // pasted text that is no number is refused
    LineNumberEdit->SetParent(this);
    LineNumberLabel->SetFocusControl(LineNumberEdit);
    LineNumberEdit->OnChange = [this](vcl::TObject* s) { LineNumberEditChange(s); };
    LineNumberEdit->OnKeyPress = [this](vcl::TObject* s, char& k) { LineNumberEditKeyPress(s, k); };

    auto button = [this](const char* name, const char* caption, int top, int result) {
        auto* b = new vcl::TButton(this);
        b->SetName(name);
        b->SetCaption(caption);
        b->SetBounds(196, top, 77, 25);
        b->SetModalResult(result);
        b->SetParent(this);
        return b;
    };
    OkButton = button("OkButton", "OK", 8, vcl::mrOk);
    OkButton->SetDefault(true);
    OkButton->SetEnabled(false);
    OkButton->OnClick = [this](vcl::TObject* s) { OkButtonClick(s); };
    CancelButton = button("CancelButton", "Abbrechen", 44, vcl::mrCancel);
    CancelButton->SetCancel(true);
    FormCreate(this);
}

void TKXGotoDialog::FormCreate(vcl::TObject*) {
    FMin = FMax = FValue = 0;
}

void TKXGotoDialog::FormShow(vcl::TObject*) {
    LineNumberEdit->SetText(std::to_string(FValue + 1));
    LineNumberLabel->SetCaption(vcl::Format(kLabelFormat, FMin + 1, FMax + 1));
    SetActiveControl(LineNumberEdit);
}

int TKXGotoDialog::ShowModal() {
    FormShow(this);
    return TForm::ShowModal();
}

void TKXGotoDialog::LineNumberEditChange(vcl::TObject*) {
    OkButton->SetEnabled(!LineNumberEdit->Text().empty());
}

void TKXGotoDialog::LineNumberEditKeyPress(vcl::TObject*, char& Key) {
    // Codes below 32, such as backspace, pass through. Without the cast, bytes from 128 up would
    // be negative where char is signed and would pass too.
    if (static_cast<unsigned char>(Key) >= 32 && (Key < '0' || Key > '9')) Key = 0;
}

void TKXGotoDialog::OkButtonClick(vcl::TObject*) {
    const std::string& t = LineNumberEdit->Text();
    int n = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
    // The end check refuses text with a valid start only, such as "12a", where from_chars succeeds
    // after two digits.
    if (ec != std::errc() || end != t.data() + t.size()) {
        // Only a program can put a non-number here: the dialog stays open.
        SetModalResult(vcl::mrNone);
        return;
    }
    // The range isn't checked here: "0" gives -1, and 500 in a document of 100 lines gives 499,
    // which ExecuteGotoDialog clamps to 0 and 99.
    FValue = n - 1;
}

bool ExecuteGotoDialog(int LineCount, int CaretLine, int& Line) {
    std::unique_ptr<TKXGotoDialog, void (*)(TKXGotoDialog*)> dlg(
        vcl::NewObject<TKXGotoDialog>(nullptr), [](TKXGotoDialog* d) { vcl::Free(d); });
    // These must follow construction, since FormCreate zeroes all three values, and come before
    // ShowModal, which displays them.
    dlg->SetMin(0);
    dlg->SetMax(LineCount - 1);
    dlg->SetValue(CaretLine);
    // Any result but OK leaves the caller's Line untouched.
    if (dlg->ShowModal() != vcl::mrOk) return false;
    // For LineCount 0 the inner max keeps the upper bound at 0 instead of -1, so the bounds stay
    // ordered and Line becomes 0.
    Line = std::clamp(dlg->Value(), 0, std::max(LineCount - 1, 0));
    return true;
}

} // namespace kx
