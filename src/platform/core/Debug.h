// The debugger output channel: diagnostics not meant for the user. Quiet unless
// KESTRIX_DEBUG=1 is set (then stderr); tests install their own sink.
#pragma once

#include <functional>
#include <string_view>

namespace vcl {

using TDebugSink = std::function<void(std::string_view)>;

void OutputDebugString(std::string_view text);
// Installs a sink and returns the previous one; an empty sink restores the default.
TDebugSink SetDebugSink(TDebugSink sink);

} // namespace vcl
