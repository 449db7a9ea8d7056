/*
 * Converts single characters between Windows-1252 bytes and Unicode, with one 32-entry table
 * serving 0x80 to 0x9F in both directions and equal values elsewhere.
 */
#include "platform/core/CodePage.h"

namespace vcl {

namespace {
// 0x80..0x9F of Windows-1252.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
} // namespace

char32_t Cp1252ToUnicode(unsigned char c) {
    if (c >= 0x80 && c < 0xA0) return Cp1252High[c - 0x80];
    return c;
}

bool UnicodeToCp1252(char32_t u, char& out) {
    if (u < 0x80 || (u >= 0xA0 && u < 0x100)) {
        out = char(u);
        return true;
    }
    // Reverse lookup by position: U+20AC stands at index 0 and gives byte 0x80. Without a match
    // out stays untouched.
    for (int i = 0; i < 32; ++i)
        if (Cp1252High[i] == u) {
            out = char(0x80 + i);
            return true;
        }
    return false;
}

} // namespace vcl
