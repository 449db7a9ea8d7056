/*
 * Passes diagnostic text to the installed sink or, without one, to stderr if the environment
 * enables it.
 */
#include "Debug.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vcl {

namespace {
TDebugSink& Sink() {
    static TDebugSink sink;
    return sink;
}
} // namespace

void OutputDebugString(std::string_view text) {
    if (Sink()) {
        Sink()(text);
        return;
    }
    // Evaluated once, at the first call without a sink; unset, empty or "0" means off.
    static const bool enabled = [] {
        const char* v = std::getenv("KESTRIX_DEBUG");
        return v && std::strcmp(v, "0") != 0 && *v;
    }();
    if (enabled) std::fprintf(stderr, "%.*s\n", int(text.size()), text.data());
}

TDebugSink SetDebugSink(TDebugSink sink) {
    TDebugSink old = std::move(Sink());
    Sink() = std::move(sink);
    return old;
}

} // namespace vcl
