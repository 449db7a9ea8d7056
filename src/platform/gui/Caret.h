// The caret: one per application, as on the original desktop. It belongs to
// one control, starts hidden (ShowCaret once to see it: shows and hides are
// counted), blinks at the desktop's cursor flash rate and is painted by the
// bridge as an inverted rectangle over what the control painted.
#pragma once

namespace vcl {

class TWinControl;

bool CreateCaret(TWinControl* Owner, int Width, int Height);
bool DestroyCaret();
bool ShowCaret(TWinControl* Owner);
bool HideCaret(TWinControl* Owner);
bool SetCaretPos(int X, int Y);
bool GetCaretPos(int& X, int& Y);

struct TCaretState {
    TWinControl* Owner = nullptr;
    int X = 0, Y = 0, Width = 0, Height = 0;
    int HideCount = 0;   // shown when 0
    bool BlinkOn = true; // the visible phase of the blink
    bool Visible() const { return Owner && HideCount == 0; }
};
TCaretState GetCaretState();

} // namespace vcl
