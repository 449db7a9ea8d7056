// Registration of all language highlighters with the parser registry.
#pragma once

#include "kxtextedit/KXParsers.h"

#include <string_view>

namespace kx {

// Registers every language unit's parsers in the registry's order (C and
// C++, C#, HTML, Java, Object Pascal, Python, ECMAScript, GUI description
// files, XML); a second call adds nothing.
void RegisterHighlighters();
void UnregisterHighlighters();

// RegisterParser unless an entry of ParserClass (or a class derived from it)
// is registered already. For the language units' own Register functions.
void RegisterParserOnce(std::string_view Extensions, std::string_view Description,
                        TKXParserClass ParserClass);

} // namespace kx
