// The go-to-line dialog: asks for a 1-based line number between Min + 1 and
// Max + 1 (Min, Max and Value are 0-based lines). The field takes digits
// only, typed or pasted, so the number it holds always converts.
//
// ExecuteGotoDialog is the caller's side, as a view's go-to command runs it.
#pragma once

#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

namespace kx {

class TKXGotoDialog : public vcl::TForm {
    VCL_DECLARE_CLASS(TKXGotoDialog, vcl::TForm)
public:
    explicit TKXGotoDialog(vcl::TComponent* AOwner = nullptr);

    int Value() const { return FValue; }
    void SetValue(int v) { FValue = v; }
    int Max() const { return FMax; }
    void SetMax(int v) { FMax = v; }
    int Min() const { return FMin; }
    void SetMin(int v) { FMin = v; }
    // FormShow, then the modal loop.
    int ShowModal() override;

    void FormCreate(vcl::TObject* Sender);
    void FormShow(vcl::TObject* Sender);
    void LineNumberEditChange(vcl::TObject* Sender);
    void LineNumberEditKeyPress(vcl::TObject* Sender, char& Key);
    void OkButtonClick(vcl::TObject* Sender);

    vcl::TLabel* LineNumberLabel = nullptr;
    vcl::TEdit* LineNumberEdit = nullptr;
    vcl::TButton* OkButton = nullptr;
    vcl::TButton* CancelButton = nullptr;

private:
    int FValue = 0, FMax = 0, FMin = 0;
};

// Shows the dialog for a document of LineCount lines with the caret on line
// CaretLine; on OK returns true with Line, the chosen 0-based line clamped to
// the document.
bool ExecuteGotoDialog(int LineCount, int CaretLine, int& Line);

} // namespace kx
