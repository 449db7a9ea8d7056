#include "Corpus.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string_view>

namespace kxbench {

std::string MakeCLikeText(size_t bytes, uint64_t seed) {
    static const char* const kWords[] = {
        "int",  "return", "if",     "else",   "for",     "while", "static", "const",
        "void", "char",   "struct", "buffer", "count",   "index", "value",  "result",
        "node", "next",   "size_t", "length", "pointer", "data",  "state",  "offset"};
    static const char* const kOps[] = {" = ", " + ", " - ", " * ", " == ", " < ", "->", ", "};
    std::mt19937_64 rng(seed);
    std::string out;
    out.reserve(bytes + 128);
    int depth = 0;
    while (out.size() < bytes) {
        size_t start = out.size();
        int kind = int(rng() % 16);
        out.append(size_t(depth) * 4, ' ');
        if (kind == 0 && depth < 6) {
            out += "if (";
            out += kWords[rng() % 24];
            out += kOps[rng() % 8];
            out += std::to_string(rng() % 1000);
            out += ") {";
            ++depth;
        } else if (kind == 1 && depth > 0) {
            --depth;
            out.resize(start + size_t(depth) * 4);
            out += "}";
        } else if (kind == 2) {
            out += "/* ";
            out += kWords[rng() % 24];
            out += " ";
            out += kWords[rng() % 24];
            out += " */";
        } else if (kind == 3) {
            out += "printf(\"";
            out += kWords[rng() % 24];
            out += " %d\\n\", ";
            out += kWords[rng() % 24];
            out += ");";
        } else {
            out += kWords[rng() % 24];
            out += " ";
            out += kWords[rng() % 24];
            out += kOps[rng() % 8];
            out += kWords[rng() % 24];
            out += "[";
            out += std::to_string(rng() % 100);
            out += "];";
        }
        // Pad towards ~50 bytes a line with a trailing comment.
        size_t len = out.size() - start;
        if (len < 40) {
            out += " // ";
            while (out.size() - start < 48) out += kWords[rng() % 24][0];
        }
        out += '\n';
    }
    return out;
}

std::string WriteTempFile(const std::string& text, const std::string& suffix) {
    const char* tmp = std::getenv("TMPDIR");
    std::string name =
        std::string(tmp && *tmp ? tmp : "/tmp") + "/kxbench_" + std::to_string(getpid()) + suffix;
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(text.data(), std::streamsize(text.size()));
    if (!out) throw std::runtime_error("cannot write " + name);
    return name;
}

namespace {
size_t StatusField(std::string_view key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, key.size(), key) == 0)
            return size_t(std::atoll(line.c_str() + key.size())) * 1024;
    return 0;
}
} // namespace

size_t PeakRss() {
    return StatusField("VmHWM:");
}
size_t CurrentRss() {
    return StatusField("VmRSS:");
}

} // namespace kxbench
