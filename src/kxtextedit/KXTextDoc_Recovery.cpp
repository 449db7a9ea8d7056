// The text document's snapshot for the crash-recovery journal: every line as
// it stands, trailing white space included, joined with the line ends in use,
// so that loading it back gives the same lines and the same style.
#include "kxtextedit/KXTextDoc.h"

#include <algorithm>

namespace kx {

bool TKXTextDocument::GetRecoveryText(std::string& text) {
    text.clear();
    const std::string_view eol = LineEnd();
    const int n = Count();
    size_t total = 0;
    for (int i = 0; i < n; ++i) total += size_t(GetLength(i)) + (i + 1 < n ? eol.size() : 0);
    text.reserve(total);
    for (int i = 0; i < n; ++i) {
        text.append(GetpLine(i), size_t(GetLength(i)));
        if (i + 1 < n) text += eol;
    }
    return true;
}

bool TKXTextDocument::GetRecoveryPiece(int64_t& Pos, std::string& Out, size_t MaxBytes) {
    const std::string_view eol = LineEnd();
    const int n = Count();
    const size_t stop = Out.size() + MaxBytes;
    int i = int(std::clamp<int64_t>(Pos, 0, n));
    for (; i < n && Out.size() < stop; ++i) {
        Out.append(GetpLine(i), size_t(GetLength(i)));
        if (i + 1 < n) Out += eol;
    }
    Pos = i;
    return i >= n;
}

} // namespace kx
