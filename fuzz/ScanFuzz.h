// The check of the scanner fuzz targets: bytes split into lines (a high
// first byte puts a long identifier before the first line) and highlighted
// by two parsers of one language, the generated line scan reading in place
// and the driver reading the virtual line input. Both must give every
// character a format and agree on formats, flags, level and end state;
// anything else aborts.
#pragma once

#include "CppParserTestUtil.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace kxfuzz {

inline void ScansAgree(kx::TKXParser& LineScan, kx::TKXParser& Driver, const uint8_t* data,
                       size_t size) {
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n')
            lines.emplace_back();
        else
            lines.back().push_back(char(data[i]));
    }
    if (size > 0 && data[0] > 0xF0)
        lines[0] = std::string(size_t(data[0] - 0xF0) * 300, 'a') + lines[0];
    const auto a = kxtest::ParseLines(LineScan, lines), b = kxtest::ParseLines(Driver, lines);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (a[i].Formats != b[i].Formats || !(a[i].Rec.EndState == b[i].Rec.EndState) ||
            a[i].Rec.Flags != b[i].Rec.Flags || a[i].Rec.Level != b[i].Rec.Level)
            std::abort();
        for (uint8_t f : a[i].Formats)
            if (f == 0xFF) std::abort();
    }
}

} // namespace kxfuzz
