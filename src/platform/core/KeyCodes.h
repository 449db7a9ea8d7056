// Key codes and shortcuts. Keys are the original desktop's virtual-key numbers
// (the editor's key tables are written in them); a shortcut is 16 bits: the
// virtual key in the low byte plus scShift $2000, scCtrl $4000, scAlt $8000.
// Nothing here needs a display (the command tables use it without the GUI);
// the Qt key table lives in the bridge.
#pragma once

#include "platform/core/Types.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vcl {

enum TShiftStateItem : uint8_t { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TSet<TShiftStateItem>;

using TShortCut = uint16_t;

// One enumeration for keys and modifier bits, so that "VK_F3 | scAlt" mixes no
// enumeration types.
enum : uint16_t {
    scNone = 0,
    scShift = 0x2000,
    scCtrl = 0x4000,
    scAlt = 0x8000,
    VK_LBUTTON = 0x01,
    VK_RBUTTON = 0x02,
    VK_CANCEL = 0x03,
    VK_MBUTTON = 0x04,
    VK_BACK = 0x08,
    VK_TAB = 0x09,
    VK_CLEAR = 0x0C,
    VK_RETURN = 0x0D,
    VK_SHIFT = 0x10,
    VK_CONTROL = 0x11,
    VK_MENU = 0x12,
    VK_PAUSE = 0x13,
    VK_CAPITAL = 0x14,
    VK_ESCAPE = 0x1B,
    VK_SPACE = 0x20,
    VK_PRIOR = 0x21,
    VK_NEXT = 0x22,
    VK_END = 0x23,
    VK_HOME = 0x24,
    VK_LEFT = 0x25,
    VK_UP = 0x26,
    VK_RIGHT = 0x27,
    VK_DOWN = 0x28,
    VK_SELECT = 0x29,
    VK_PRINT = 0x2A,
    VK_EXECUTE = 0x2B,
    VK_SNAPSHOT = 0x2C,
    VK_INSERT = 0x2D,
    VK_DELETE = 0x2E,
    VK_HELP = 0x2F,
    // '0'..'9' = 0x30..0x39, 'A'..'Z' = 0x41..0x5A
    VK_LWIN = 0x5B,
    VK_RWIN = 0x5C,
    VK_APPS = 0x5D,
    VK_NUMPAD0 = 0x60,
    VK_NUMPAD9 = 0x69,
    VK_MULTIPLY = 0x6A,
    VK_ADD = 0x6B,
    VK_SEPARATOR = 0x6C,
    VK_SUBTRACT = 0x6D,
    VK_DECIMAL = 0x6E,
    VK_DIVIDE = 0x6F,
    VK_F1 = 0x70,
    VK_F2,
    VK_F3,
    VK_F4,
    VK_F5,
    VK_F6,
    VK_F7,
    VK_F8,
    VK_F9,
    VK_F10,
    VK_F11,
    VK_F12,
    VK_F13,
    VK_F14,
    VK_F15,
    VK_F16,
    VK_F17,
    VK_F18,
    VK_F19,
    VK_F20,
    VK_F21,
    VK_F22,
    VK_F23,
    VK_F24 = 0x87,
    VK_NUMLOCK = 0x90,
    VK_SCROLL = 0x91,
    VK_LAUNCH_MAIL = 0xB4,
    VK_OEM_1 = 0xBA,      // ;:
    VK_OEM_PLUS = 0xBB,   // =+
    VK_OEM_COMMA = 0xBC,  // ,<
    VK_OEM_MINUS = 0xBD,  // -_
    VK_OEM_PERIOD = 0xBE, // .>
    VK_OEM_2 = 0xBF,      // /?
    VK_OEM_3 = 0xC0,      // `~
    VK_OEM_4 = 0xDB,      // [{
    VK_OEM_5 = 0xDC,      // backslash |
    VK_OEM_6 = 0xDD,      // ]}
    VK_OEM_7 = 0xDE,      // '"
    VK_OEM_102 = 0xE2,    // <> on the 102-key board
};

constexpr TShortCut ShortCut(uint16_t Key, TShiftState Shift) {
    TShortCut s = TShortCut(Key & 0xFF);
    if (Shift.Contains(ssShift)) s |= scShift;
    if (Shift.Contains(ssCtrl)) s |= scCtrl;
    if (Shift.Contains(ssAlt)) s |= scAlt;
    return s;
}

// A press of Shift, Ctrl, Alt or a Windows key alone: no keystroke for the
// shortcut tables (a second Ctrl press between two strokes changes nothing).
constexpr bool IsModifierKey(uint16_t Key) {
    return Key == 0 || Key == VK_SHIFT || Key == VK_CONTROL || Key == VK_MENU || Key == VK_LWIN ||
           Key == VK_RWIN || (Key >= 0xA0 && Key <= 0xA5);
}

// Splits a shortcut into its key and the Shift, Ctrl and Alt state.
void ShortCutToKey(TShortCut ShortCut, uint16_t& Key, TShiftState& Shift);

// "Shift+", "Ctrl+", "Alt+" (in that order) and the key's name: letters and
// digits as themselves, "F1".."F24", "BkSp", "Tab", "Esc", "Enter", "Space",
// "PgUp", "PgDn", "End", "Home", "Left", "Up", "Right", "Down", "Ins", "Del",
// punctuation keys as their US-layout character. Empty for 0 or an unnamed key.
std::string ShortCutToText(TShortCut ShortCut);
// The inverse of ShortCutToText; modifiers in any order, names ignoring case.
// 0 for a text that names no key.
TShortCut TextToShortCut(std::string_view Text);
// The name of a virtual key as ShortCutToText uses it ("" when it has none).
std::string KeyName(uint16_t Key);

} // namespace vcl
