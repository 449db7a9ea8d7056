// The display code page of the document bytes: Windows-1252, one byte one
// character. The five bytes the code page leaves undefined (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) map to the C1 controls of the same value, so every byte survives
// a round trip through Unicode.
#pragma once

namespace vcl {

char32_t Cp1252ToUnicode(unsigned char c);
// The cp1252 byte for a Unicode character; false when it has none.
bool UnicodeToCp1252(char32_t u, char& out);

} // namespace vcl
