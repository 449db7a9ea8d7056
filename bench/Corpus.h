// Deterministic corpus generators for the benchmarks: the same seed gives the
// same bytes on every machine, so runs compare as ratios.
#pragma once

#include <cstdint>
#include <string>

namespace kxbench {

// C-like source text of about `bytes` bytes, lines of ~50 bytes ending in LF.
std::string MakeCLikeText(size_t bytes, uint64_t seed = 42);
// Writes `text` to a file under the temp dir and returns its name.
std::string WriteTempFile(const std::string& text, const std::string& suffix);
// Peak resident set size of this process in bytes (VmHWM).
size_t PeakRss();
size_t CurrentRss();

} // namespace kxbench
