// Phase 2: the NFA of the patterns, the DFA by subset construction, its
// minimisation and the runtime's table layout.
#include "LexGen_p.h"

#include <algorithm>
#include <map>

namespace kxlexgen {

int TGenerator::NewNode() {
    FNfa.emplace_back();
    return int(FNfa.size()) - 1;
}

int TGenerator::SetIndex(const TCharSet& s) {
    for (size_t i = 0; i < FNfaSets.size(); ++i)
        if (FNfaSets[i] == s) return int(i);
    FNfaSets.push_back(s);
    return int(FNfaSets.size()) - 1;
}

TGenerator::TFrag TGenerator::BuildNfa(const TNode& n) {
    switch (n.Kind) {
    case TNode::Set: {
        const int s = NewNode(), e = NewNode();
        FNfa[size_t(s)].Set = SetIndex(n.Chars);
        FNfa[size_t(s)].Out = e;
        return {s, e};
    }
    case TNode::Empty: {
        const int s = NewNode(), e = NewNode();
        FNfa[size_t(s)].Eps.push_back(e);
        return {s, e};
    }
    case TNode::Cat: {
        TFrag f = BuildNfa(*n.Kids[0]);
        for (size_t i = 1; i < n.Kids.size(); ++i) {
            const TFrag g = BuildNfa(*n.Kids[i]);
            FNfa[size_t(f.End)].Eps.push_back(g.Start);
            f.End = g.End;
        }
        return f;
    }
    case TNode::Alt: {
        const int s = NewNode(), e = NewNode();
        for (const TNodeP& k : n.Kids) {
            const TFrag g = BuildNfa(*k);
            FNfa[size_t(s)].Eps.push_back(g.Start);
            FNfa[size_t(g.End)].Eps.push_back(e);
        }
        return {s, e};
    }
    case TNode::Star:
    case TNode::Plus:
    case TNode::Opt: {
        const TFrag g = BuildNfa(*n.Kids[0]);
        const int s = NewNode(), e = NewNode();
        FNfa[size_t(s)].Eps.push_back(g.Start);
        if (n.Kind != TNode::Plus) FNfa[size_t(s)].Eps.push_back(e);
        FNfa[size_t(g.End)].Eps.push_back(e);
        if (n.Kind != TNode::Opt) FNfa[size_t(g.End)].Eps.push_back(g.Start);
        return {s, e};
    }
    case TNode::Rep: {
        const int s = NewNode();
        int end = s;
        auto append = [&](TFrag g) {
            FNfa[size_t(end)].Eps.push_back(g.Start);
            end = g.End;
        };
        for (int i = 0; i < n.Min; ++i) append(BuildNfa(*n.Kids[0]));
        if (n.Max == -1) {
            TNode star;
            star.Kind = TNode::Star;
            star.Kids = n.Kids;
            append(BuildNfa(star));
        } else {
            // Optional copies: each may stop early.
            const int e = NewNode();
            for (int i = n.Min; i < n.Max; ++i) {
                FNfa[size_t(end)].Eps.push_back(e);
                append(BuildNfa(*n.Kids[0]));
            }
            FNfa[size_t(end)].Eps.push_back(e);
            end = e;
        }
        return {s, end};
    }
    }
    return {-1, -1};
}

void TGenerator::Closure(std::vector<int>& set) const {
    // A stamp per node instead of a cleared "seen" array per call.
    FSeen.resize(FNfa.size(), 0);
    const unsigned stamp = ++FStamp;
    std::vector<int> stack;
    for (int s : set)
        if (FSeen[size_t(s)] != stamp) {
            FSeen[size_t(s)] = stamp;
            stack.push_back(s);
        }
    set.clear();
    while (!stack.empty()) {
        const int s = stack.back();
        stack.pop_back();
        set.push_back(s);
        for (int t : FNfa[size_t(s)].Eps)
            if (FSeen[size_t(t)] != stamp) {
                FSeen[size_t(t)] = stamp;
                stack.push_back(t);
            }
    }
    std::sort(set.begin(), set.end());
}

// ---------------------------------------------------------------------------
// DFA: subset construction over character classes, Moore minimisation, then
// the table layout with entry states 0..2k+1 first.

// What the steps from the NFA to the tables hand on.
struct TGenerator::TDfa {
    // Character classes: codes that no set tells apart share a class.
    std::vector<int> Class = std::vector<int>(256, 0);
    int Classes = 1;
    std::vector<TCharSet> ClassChars;
    // The subsets of NFA nodes, their moves by class (-1: none) and the rule
    // numbers they accept (ascending); the subsets of the 2k entry rows.
    std::vector<std::vector<int>> Subsets, Trans, Accepts;
    std::vector<int> Entry;
    // After minimisation: each subset's block and one subset per block.
    std::vector<int> Block;
    std::map<int, int> Rep;
    // Table rows: the block of each row and the row of each block.
    std::vector<int> RowBlock;
    std::map<int, int> Number;
};

void TGenerator::Build() {
    TDfa D;
    ClassifyCharacters(D);
    ConstructSubsets(D);
    Minimise(D);
    NumberRows(D);
    LayOutTables(D);
    BuildClassIndex(D);
}

void TGenerator::ClassifyCharacters(TDfa& D) const {
    std::vector<int>& cls = D.Class;
    for (const TCharSet& s : FNfaSets) {
        std::map<std::pair<int, bool>, int> remap;
        for (int c = 0; c < 256; ++c) {
            auto key = std::make_pair(cls[size_t(c)], bool(s[size_t(c)]));
            auto it = remap.try_emplace(key, int(remap.size())).first;
            cls[size_t(c)] = it->second;
        }
        D.Classes = int(remap.size());
    }
    D.ClassChars.assign(size_t(D.Classes), TCharSet());
    for (int c = 0; c < 256; ++c) D.ClassChars[size_t(cls[size_t(c)])].set(size_t(c));
}

void TGenerator::ConstructSubsets(TDfa& D) const {
    const int nClasses = D.Classes;
    // Per NFA set: the classes it contains.
    std::vector<std::vector<int>> setClasses(FNfaSets.size());
    for (size_t i = 0; i < FNfaSets.size(); ++i)
        for (int k = 0; k < nClasses; ++k)
            if ((D.ClassChars[size_t(k)] & FNfaSets[i]).any()) setClasses[i].push_back(k);

    std::map<std::vector<int>, int> index;
    auto intern = [&](std::vector<int> set) {
        Closure(set);
        auto [it, fresh] = index.try_emplace(set, int(D.Subsets.size()));
        if (fresh) {
            std::vector<int> acc;
            for (int n : set)
                if (FNfa[size_t(n)].Accept) acc.push_back(FNfa[size_t(n)].Accept);
            std::sort(acc.begin(), acc.end());
            D.Subsets.push_back(std::move(set));
            D.Accepts.push_back(std::move(acc));
            D.Trans.emplace_back(size_t(nClasses), -1);
        }
        return it->second;
    };

    const int k = int(FRules.StartNames.size());
    D.Entry.assign(size_t(2 * k), 0);
    for (int j = 0; j < k; ++j) {
        std::vector<int> mid, ls;
        for (const TRule& r : FRules.Rules)
            if (std::find(r.StartStates.begin(), r.StartStates.end(), j) != r.StartStates.end()) {
                ls.push_back(r.Nfa);
                if (!r.Anchored) mid.push_back(r.Nfa);
            }
        D.Entry[size_t(2 * j)] = intern(mid);
        D.Entry[size_t(2 * j + 1)] = intern(ls);
    }
    auto buckets = std::vector<std::vector<int>>(size_t(nClasses));
    for (size_t d = 0; d < D.Subsets.size(); ++d) {
        for (auto& b : buckets) b.clear();
        for (int n : D.Subsets[d]) {
            const TNfaNode& node = FNfa[size_t(n)];
            if (node.Set < 0) continue;
            for (int c : setClasses[size_t(node.Set)]) buckets[size_t(c)].push_back(node.Out);
        }
        for (int c = 0; c < nClasses; ++c)
            if (!buckets[size_t(c)].empty()) D.Trans[d][size_t(c)] = intern(buckets[size_t(c)]);
    }
}

// Moore minimisation; states are equal when they accept the same rules
// (all of them: reject needs the whole candidate list) and move alike.
void TGenerator::Minimise(TDfa& D) {
    const size_t nd = D.Subsets.size();
    std::vector<int>& block = D.Block;
    block.assign(nd, 0);
    std::map<std::vector<int>, int> ids;
    for (size_t d = 0; d < nd; ++d)
        block[d] = ids.try_emplace(D.Accepts[d], int(ids.size())).first->second;
    size_t count = ids.size();
    for (;;) {
        std::map<std::vector<int>, int> sig;
        std::vector<int> next(nd);
        for (size_t d = 0; d < nd; ++d) {
            std::vector<int> key{block[d]};
            for (int t : D.Trans[d]) key.push_back(t < 0 ? -1 : block[size_t(t)]);
            next[d] = sig.try_emplace(std::move(key), int(sig.size())).first->second;
        }
        block.swap(next);
        if (sig.size() == count) break;
        count = sig.size();
    }
    // One representative DFA state per block.
    for (size_t d = 0; d < nd; ++d) D.Rep.try_emplace(block[d], int(d));
}

// Numbering: entry rows 0..2k-1 first (an entry whose block already has a
// row gets a duplicate row), then the other blocks in breadth-first order.
void TGenerator::NumberRows(TDfa& D) {
    for (size_t e = 0; e < D.Entry.size(); ++e) {
        const int b = D.Block[size_t(D.Entry[e])];
        D.Number.try_emplace(b, int(e));
        D.RowBlock.push_back(b);
    }
    for (size_t i = 0; i < D.RowBlock.size(); ++i) {
        const int d = D.Rep[D.RowBlock[i]];
        for (int t : D.Trans[size_t(d)])
            if (t >= 0 && D.Number.try_emplace(D.Block[size_t(t)], int(D.RowBlock.size())).second)
                D.RowBlock.push_back(D.Block[size_t(t)]);
    }
}

// The runtime's lists: marks and matches per row, the transitions as
// (character set, target) pairs; equal lists and sets are stored once.
void TGenerator::LayOutTables(TDfa& D) {
    const std::vector<int>& rowBlock = D.RowBlock;
    TScanner& S = FScanner;
    S.States = int(rowBlock.size());
    S.StartStates = int(FRules.StartNames.size());
    std::map<std::vector<std::pair<int, int>>, std::pair<int, int>> transRanges;
    std::map<std::string, int> setIds;
    auto addList = [&](std::vector<int>& list,
                       const std::vector<int>& rules) -> std::pair<int, int> {
        if (rules.empty()) return {1, 0};
        const int lo = int(list.size());
        list.insert(list.end(), rules.begin(), rules.end());
        return {lo, int(list.size()) - 1};
    };
    std::map<std::vector<int>, std::pair<int, int>> marksRanges, matchesRanges;
    for (size_t row = 0; row < rowBlock.size(); ++row) {
        const int d = D.Rep[rowBlock[row]];
        const std::vector<int>& acc = D.Accepts[size_t(d)];
        auto mk = marksRanges.find(acc);
        if (mk == marksRanges.end()) mk = marksRanges.emplace(acc, addList(S.Marks, acc)).first;
        auto mt = matchesRanges.find(acc);
        if (mt == matchesRanges.end())
            mt = matchesRanges.emplace(acc, addList(S.Matches, acc)).first;
        S.MarksLo.push_back(mk->second.first);
        S.MarksHi.push_back(mk->second.second);
        S.MatchesLo.push_back(mt->second.first);
        S.MatchesHi.push_back(mt->second.second);

        std::map<int, TCharSet> byTarget;
        for (int c = 0; c < D.Classes; ++c) {
            const int t = D.Trans[size_t(d)][size_t(c)];
            if (t >= 0) byTarget[D.Number[D.Block[size_t(t)]]] |= D.ClassChars[size_t(c)];
        }
        std::vector<std::pair<TCharSet, int>> ts;
        for (auto& [target, chars] : byTarget) ts.emplace_back(chars, target);
        // Disjoint sets: order is free; the largest first shortens the search.
        std::stable_sort(ts.begin(), ts.end(), [](const auto& a, const auto& b) {
            return a.first.count() > b.first.count();
        });
        std::vector<std::pair<int, int>> key;
        for (auto& [chars, target] : ts) {
            const std::string bits = chars.to_string();
            auto it = setIds.try_emplace(bits, int(S.Sets.size()));
            if (it.second) S.Sets.push_back(chars);
            key.emplace_back(it.first->second, target);
        }
        auto tr = transRanges.find(key);
        if (tr == transRanges.end()) {
            std::pair<int, int> range{1, 0};
            if (!key.empty()) {
                range.first = int(S.Transitions.size());
                for (auto& [set, target] : key) S.Transitions.push_back({set, target});
                range.second = int(S.Transitions.size()) - 1;
            }
            tr = transRanges.emplace(key, range).first;
        }
        S.TransLo.push_back(tr->second.first);
        S.TransHi.push_back(tr->second.second);
    }
}

// The class index: one lookup per character at run time.
void TGenerator::BuildClassIndex(TDfa& D) {
    TScanner& S = FScanner;
    const int nClasses = D.Classes;
    S.Classes = nClasses;
    S.CharClass = D.Class;
    S.Next.assign(size_t(S.States) * size_t(nClasses), 0);
    for (size_t row = 0; row < D.RowBlock.size(); ++row) {
        const int d = D.Rep[D.RowBlock[row]];
        for (int c = 0; c < nClasses; ++c) {
            const int t = D.Trans[size_t(d)][size_t(c)];
            if (t >= 0)
                S.Next[row * size_t(nClasses) + size_t(c)] = D.Number[D.Block[size_t(t)]] + 1;
        }
    }
}

} // namespace kxlexgen
