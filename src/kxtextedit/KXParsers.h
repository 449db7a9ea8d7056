// Parser interface the text document parses its lines through.
// (Minimal form; the parser framework with formats and the registry extends it.)
#pragma once

#include "kxtextedit/KXLineRec.h"

#include <string_view>

namespace kx {

class TKXParser {
public:
    virtual ~TKXParser() = default;
    // Parses Line, starting from Prev's EndState and Level (Prev is nullptr for
    // line 0): sets Line->Flags (without lfDirty) and writes Line->Formats and
    // Line->EndState and Line->Level.
    virtual void ParseLine(TKXLineRec* Prev, TKXLineRec* Line) = 0;
};

// The shared parser registered for the extension of FileName, or nullptr.
TKXParser* FindParser(std::string_view FileName);

} // namespace kx
