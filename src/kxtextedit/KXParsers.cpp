#include "kxtextedit/KXParsers.h"

namespace kx {

// No parsers are registered yet: every document shows plain text.
TKXParser* FindParser(std::string_view) { return nullptr; }

} // namespace kx
