/*
 * Converts a 16-bit shortcut to its key and modifier state, and to and from display text. KeyName
 * is the single source of key names: ShortCutToText appends its result to the modifier prefixes,
 * and TextToShortCut searches it backwards, so both directions follow one table. The functions
 * keep no state between calls.
 */
#include "platform/core/KeyCodes.h"

#include "platform/core/SysUtils.h"

#include <array>
#include <utility>

namespace vcl {

namespace {

// Names must stay unique here, since the reverse search returns the lowest code whose name
// matches.
struct TKeyNameEntry {
    uint16_t Key;
    const char* Name;
};

// Names of the keys that are not letters, digits or function keys.
constexpr TKeyNameEntry KeyNames[] = {
    {VK_BACK, "BkSp"},      {VK_TAB, "Tab"},      {VK_ESCAPE, "Esc"},     {VK_RETURN, "Enter"},
    {VK_SPACE, "Space"},    {VK_PRIOR, "PgUp"},   {VK_NEXT, "PgDn"},      {VK_END, "End"},
    {VK_HOME, "Home"},      {VK_LEFT, "Left"},    {VK_UP, "Up"},          {VK_RIGHT, "Right"},
    {VK_DOWN, "Down"},      {VK_INSERT, "Ins"},   {VK_DELETE, "Del"},     {VK_PAUSE, "Pause"},
    {VK_MULTIPLY, "Num *"}, {VK_ADD, "Num +"},    {VK_SUBTRACT, "Num -"}, {VK_DECIMAL, "Num ,"},
    {VK_DIVIDE, "Num /"},   {VK_OEM_1, ";"},      {VK_OEM_PLUS, "="},     {VK_OEM_COMMA, ","},
    {VK_OEM_MINUS, "-"},    {VK_OEM_PERIOD, "."}, {VK_OEM_2, "/"},        {VK_OEM_3, "`"},
    {VK_OEM_4, "["},        {VK_OEM_5, "\\"},     {VK_OEM_6, "]"},        {VK_OEM_7, "'"},
    {VK_OEM_102, "<"},
};

} // namespace

void ShortCutToKey(TShortCut sc, uint16_t& Key, TShiftState& Shift) {
    // Bits 8 to 12 belong to neither the key nor a modifier and are dropped.
    Key = sc & 0xFF;
    Shift = {};
    if (sc & scShift) Shift.Include(ssShift);
    if (sc & scCtrl) Shift.Include(ssCtrl);
    if (sc & scAlt) Shift.Include(ssAlt);
}

std::string KeyName(uint16_t Key) {
    // These key codes equal their ASCII characters, so the code itself is the name.
    if ((Key >= '0' && Key <= '9') || (Key >= 'A' && Key <= 'Z')) return std::string(1, char(Key));
    if (Key >= VK_F1 && Key <= VK_F24) return "F" + std::to_string(Key - VK_F1 + 1);
    if (Key >= VK_NUMPAD0 && Key <= VK_NUMPAD9) return "Num " + std::to_string(Key - VK_NUMPAD0);
    for (const auto& e : KeyNames)
        if (e.Key == Key) return e.Name;
    return {};
}

std::string ShortCutToText(TShortCut sc) {
    std::string name = KeyName(sc & 0xFF);
    // Without a key name the modifiers are dropped too, so Ctrl alone yields an empty text.
    if (name.empty()) return {};
    std::string s;
    if (sc & scShift) s += "Shift+";
    if (sc & scCtrl) s += "Ctrl+";
    if (sc & scAlt) s += "Alt+";
    return s + name;
}

TShortCut TextToShortCut(std::string_view text) {
    static constexpr std::pair<const char*, TShortCut> Prefixes[] = {
        {"Shift+", scShift}, {"Ctrl+", scCtrl}, {"Alt+", scAlt}};
    TShortCut mods = 0;
    // Passes repeat until no prefix matches, which allows any order: "Ctrl+Shift+F3" loses Ctrl in
    // the first pass and Shift in the second, giving 0x6000 and finally 0x6072.
    for (bool found = true; found;) {
        found = false;
        for (const auto& [p, bit] : Prefixes) {
            std::string_view pv(p);
            // A lone "+" after the modifiers would be a key name; keep it.
            if (text.size() > pv.size() && StartsText(pv, text)) {
                mods |= bit;
                text.remove_prefix(pv.size());
                found = true;
            }
        }
    }
    if (text.empty()) return 0;
    for (uint16_t k = 1; k < 0x100; ++k) {
        std::string n = KeyName(k);
        if (!n.empty() && SameText(n, text)) return TShortCut(mods | k);
    }
    return 0;
}

} // namespace vcl
