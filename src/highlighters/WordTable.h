// A fixed word list as an open-addressing hash table, for highlighters that
// look a token up in a list (HTML names, Pascal keywords). Built once from a
// constant array; a lookup is one pass over the text for the hash and mostly
// one compare. With NoCase the words are all lower case and a text matches
// them in any case (ASCII letters only).
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kx::scan {

constexpr char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
}

// A word and the value a lookup gives for it.
struct TWordEntry {
    std::string_view Word;
    uint8_t Value = 0;
};

template <size_t N, bool NoCase> class TWordTable {
public:
    // A set: every word gives 0.
    explicit TWordTable(const std::array<std::string_view, N>& Words) {
        for (size_t i = 0; i < N; ++i) Add(i, {Words[i], 0});
    }
    explicit TWordTable(const std::array<TWordEntry, N>& Entries) {
        for (size_t i = 0; i < N; ++i) Add(i, Entries[i]);
    }
    // The value of Text, or -1 when the list does not hold it.
    int Find(std::string_view Text) const {
        for (size_t slot = Hash(Text) & kMask; FSlots[slot]; slot = (slot + 1) & kMask)
            if (const TWordEntry& e = FEntries[FSlots[slot] - 1]; Equal(e.Word, Text))
                return e.Value;
        return -1;
    }
    bool Contains(std::string_view Text) const { return Find(Text) >= 0; }

private:
    static constexpr size_t kSize = std::bit_ceil(N * 4);
    static constexpr size_t kMask = kSize - 1;
    static_assert(N < 65535);
    void Add(size_t i, TWordEntry e) {
        FEntries[i] = e;
        size_t slot = Hash(e.Word) & kMask;
        while (FSlots[slot]) slot = (slot + 1) & kMask;
        FSlots[slot] = uint16_t(i + 1);
    }
    static char Fold(char c) { return NoCase ? AsciiLower(c) : c; }
    static size_t Hash(std::string_view Text) {
        uint32_t h = 2166136261u ^ uint32_t(Text.size());
        for (char c : Text) h = (h ^ uint8_t(Fold(c))) * 16777619u;
        return h ^ (h >> 15);
    }
    static bool Equal(std::string_view Word, std::string_view Text) {
        if (Word.size() != Text.size()) return false;
        for (size_t i = 0; i < Text.size(); ++i)
            if (Word[i] != Fold(Text[i])) return false;
        return true;
    }
    std::array<TWordEntry, N> FEntries{};
    std::array<uint16_t, kSize> FSlots{};
};

} // namespace kx::scan
