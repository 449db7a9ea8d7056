// Phase 4: the automaton as code and the line scan.
#include "LexGen_p.h"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

namespace kxlexgen {

// The automaton as code, one block per state: the count of the rules it
// matches (only in states that match any), a tight loop over the characters
// it loops on, then a switch from the next character's class to the target's
// block. The blocks use the names yyin, yyn, yycmap, yypos, yymc, yylastpos,
// yylast, yyst and yyk; Ends says what a block does when the match stack
// would overflow (Overflow) and when the automaton stops in a state (Stop).
// Without Counting the blocks keep no count (the caller makes sure the
// token cannot fill the match stack) and mark the last matching state only
// where the automaton can still stop in a state that matches nothing; Stop
// then also sets yylastpos when the state it stops in matches.
struct TGenerator::TDirectEnds {
    std::string Overflow;
    std::function<std::string(int State)> Stop;
    bool Counting = true;
};

void TGenerator::EmitStates(std::ostringstream& o, const TDirectEnds& Ends) const {
    const TScanner& S = FScanner;
    const int C = S.Classes;
    auto count = [&](int st) {
        return std::max(S.MatchesHi[size_t(st)] - S.MatchesLo[size_t(st)] + 1, 0);
    };
    auto moves = [&](int st) { return S.TransLo[size_t(st)] <= S.TransHi[size_t(st)]; };
    const int entries = 2 * S.StartStates;
    std::vector<bool> target(size_t(S.States), false), loops(size_t(S.States), false);
    for (int st = 0; st < S.States; ++st)
        for (int k = 0; k < C; ++k)
            if (const int t = S.Next[size_t(st * C + k)]) {
                if (t - 1 == st)
                    loops[size_t(st)] = true;
                else
                    target[size_t(t - 1)] = true;
            }
    for (int st = 0; st < S.States; ++st)
        if (loops[size_t(st)]) target[size_t(st)] = true;
    // Whether the automaton can go on from st to a state that matches nothing
    // and stop there: only then must st remember where it matched.
    std::vector<bool> back(size_t(S.States), false);
    for (bool changed = true; changed;) {
        changed = false;
        for (int st = 0; st < S.States; ++st) {
            if (back[size_t(st)]) continue;
            for (int k = 0; k < C && !back[size_t(st)]; ++k)
                if (const int t = S.Next[size_t(st * C + k)]; t && t - 1 != st)
                    back[size_t(st)] = !count(t - 1) || back[size_t(t - 1)];
            changed = changed || back[size_t(st)];
        }
    }
    const bool counting = Ends.Counting;
    auto mark = [&](int st) {
        return counting ? count(st) > 0 : count(st) > 0 && back[size_t(st)];
    };
    o << "        switch (yyentry) {\n";
    for (int e = 0; e < entries && e < S.States; ++e) {
        o << "        case " << e << ":";
        if (const int c = count(e); c && counting)
            o << " yymc = " << c << "; yylastpos = yypos; yylast = " << e << ";";
        o << " goto yyt" << e << ";\n";
    }
    o << "        default: " << Ends.Overflow
      << "  // not an entry state: the tables scan it\n        }\n";
    const int nl = S.CharClass[10], nul = S.CharClass[0];
    for (int st = 0; st < S.States; ++st) {
        if (!target[size_t(st)] && st >= entries) continue;
        const int c = count(st);
        if (target[size_t(st)]) {
            o << "    yys" << st << ":\n";
            if (c && counting)
                o << "        if ((yymc += " << c << ") > yymax) " << Ends.Overflow << "\n"
                  << "        yylastpos = yypos;\n        yylast = " << st << ";\n";
        }
        if (st < entries) o << "    yyt" << st << ":\n";
        if (!moves(st)) {
            o << "        " << Ends.Stop(st) << "\n";
            continue;
        }
        if (loops[size_t(st)] && !counting) {
            o << "        while (yypos < yyn && yyloop" << st
              << "[yycmap[uint8_t(yyin[yypos])]]) ++yypos;\n";
        } else if (loops[size_t(st)]) {
            o << "        {\n"
              << (c ? "            const int yyp0 = yypos;\n" : "")
              << "            while (yypos < yyn && yyloop" << st
              << "[yycmap[uint8_t(yyin[yypos])]]) ++yypos;\n";
            if (c)
                o << "            if (yypos != yyp0) {\n"
                  << "                if (int64_t(yymc) + int64_t(yypos - yyp0) * " << c
                  << " > yymax) " << Ends.Overflow << "\n"
                  << "                yymc += (yypos - yyp0) * " << c
                  << ";\n                yylastpos = yypos;\n            }\n";
            o << "        }\n";
        }
        if (!counting && mark(st))
            o << "        yylastpos = yypos;\n        yylast = " << st << ";\n";
        o << "        yyk = yypos < yyn ? yycmap[uint8_t(yyin[yypos])] : yypos == yyn ? " << nl
          << " : " << nul << ";\n"
          << "        ++yypos;\n";
        // The class is below Classes: the switch needs no range check.
        if (!counting) o << "        if (yyk >= " << C << ") __builtin_unreachable();\n";
        o << "        switch (yyk) {\n";
        // The classes grouped by target, in class order of each group's first.
        std::vector<int> order;
        std::map<int, std::vector<int>> byTarget;
        for (int k = 0; k < C; ++k)
            if (const int t = S.Next[size_t(st * C + k)]) {
                auto [it, fresh] = byTarget.try_emplace(t - 1);
                if (fresh) order.push_back(t - 1);
                it->second.push_back(k);
            }
        for (int t : order) {
            o << "       ";
            for (int k : byTarget[t]) o << " case " << k << ":";
            o << " goto yys" << t << ";\n";
        }
        o << "        default: " << Ends.Stop(st) << "\n        }\n";
    }
}

// Per looping state: which classes keep it where it is.
void TGenerator::EmitLoopTables(std::ostringstream& o) const {
    const TScanner& S = FScanner;
    const int C = S.Classes;
    for (int st = 0; st < S.States; ++st) {
        bool loops = false;
        for (int k = 0; k < C; ++k) loops = loops || S.Next[size_t(st * C + k)] == st + 1;
        if (!loops) continue;
        o << "constexpr bool yyloop" << st << "[" << C << "] = {";
        for (int k = 0; k < C; ++k) o << (S.Next[size_t(st * C + k)] == st + 1 ? "1," : "0,");
        o << "};\n";
    }
}

// The automaton as a function object the runtime's counting path calls in
// place of its table loop (TKXLexer::yyexecute). It returns false when the
// count would pass the match stack; the runtime then scans the token again by
// the tables, which cut it exactly.
void TGenerator::EmitDirect(std::ostringstream& o) const {
    EmitLoopTables(o);
    o << "struct yydirect {\n"
      << "    [[gnu::always_inline]] bool operator()(const char* yyin, int yyn, const uint8_t* "
         "yycmap, int yyentry, int& yypos,\n"
      << "                    int& yyst, int& yymc, int& yylastpos, int& yylast) const {\n"
      << "        constexpr int yymax = kx::TKXLexer::yymaxmatch;\n"
      << "        int yyk;\n";
    EmitStates(o, {"return false;",
                   [](int st) { return "yyst = " + std::to_string(st) + "; return true;"; }});
    o << "    }\n};\n";
}

// The line scan with the automaton and the plain actions in one routine: the
// scan position lives in a local, a token whose rule is plain
// (ClassifyAction) gets its format and the next token begins without the
// lexer's state being written, from the entry of the start state: by a
// direct jump to the entry of the start state the stop state belongs to,
// after a check that it is still the lexer's. Any other rule gets the lexer's state as the counting
// path leaves it and runs its action here; a reject, a token the automaton
// cannot finish (nothing matched, the match stack full) and an entry state
// outside the automaton go to the runtime's driver for that token.
void TGenerator::EmitLineScan(std::ostringstream& o, const std::vector<std::string>& Actions,
                              const std::vector<int>& Group,
                              const std::function<std::string(size_t)>& ActionText) const {
    const TScanner& S = FScanner;
    const int C = S.Classes;
    const int entries = std::min(2 * S.StartStates, S.States);
    int maxCount = 0;
    for (int st = 0; st < S.States; ++st)
        maxCount = std::max(maxCount, S.MatchesHi[size_t(st)] - S.MatchesLo[size_t(st)] + 1);
    std::vector<TPlainAction> plain(Actions.size());
    for (size_t g = 0; g < Actions.size(); ++g) plain[g] = ClassifyAction(Actions[g], FRules.Moves);
    // Per state: the even entry of the start state the next token most
    // likely begins in after a plain token that stopped there.
    std::vector<int> from(size_t(S.States), -2);
    for (int e = 0; e < entries; ++e) {
        std::vector<int> todo{e};
        std::vector<bool> seen(size_t(S.States), false);
        seen[size_t(e)] = true;
        while (!todo.empty()) {
            const int st = todo.back();
            todo.pop_back();
            // Reached from several: the first start state other than
            // INITIAL, which a scanner enters only when it resets itself
            // (the jump checks the start state anyway).
            int& f = from[size_t(st)];
            if (f == -2 || f == 0) f = e & ~1;
            for (int k = 0; k < C; ++k)
                if (const int t = S.Next[size_t(st * C + k)]; t && !seen[size_t(t - 1)]) {
                    seen[size_t(t - 1)] = true;
                    todo.push_back(t - 1);
                }
        }
    }
    // The driver's paths stay out of line: the routine's registers are for
    // the automaton.
    o << "    // The driver for one token (One) or the rest of the line; false once it is "
         "consumed.\n"
         "    auto yydriver = [this, &yyact](bool yyone) __attribute__((noinline)) {\n"
         "        bool yymore = true;\n"
         "        yyexecute(yytables, yyact, [&](int yyvalue) {\n"
         "            yymore = yyput(yyvalue);\n"
         "            return yymore && !yyone;\n"
         "        }, yydirect{});\n"
         "        return yymore;\n"
         "    };\n"
         "    auto yyrejected = [this, &yyact]() __attribute__((noinline)) { yychoose(0, yyact); "
         "};\n"
         "    if (!yycounting(yytables)) {\n"
         "        yydriver(false);\n"
         "        return;\n    }\n"
         "    // A token of at most yysafe characters cannot fill the match stack.\n"
         "    constexpr int yysafe = kx::TKXLexer::yymaxmatch / "
      << std::max(maxCount, 1)
      << ";\n"
         "    const char* const yyin = yyinput();\n"
         "    const int yyn = yyinputlength();\n"
         "    const uint8_t* const yycmap = yyclassmap(yytables);\n"
         "    const int yyfar = yyn + 2 - yysafe; // a token starting before it may not\n"
         "    int yypos = FPos, yystart = FPos, yyentry = 0, yyst = 0, yylastpos = -1;\n"
         "    int yylast = 0, yyk = 0, yyrule = 0, yyend = 0, yyret = 0;\n"
         "    bool yymid = false; // the lexer's last character and line start not written\n"
         "    goto yynew;\n";
    // After a plain token whose start state is known here.
    for (int e = 0; e < entries; e += 2)
        o << "yymidline" << e << ":\n"
          << "    if (FStartState != " << e << ") goto yymidline;\n"
          << "    yyentry = " << e << ";\n    yymid = true;\n"
          << "    yystart = yypos;\n    yylastpos = -1;\n"
          << "    if (yystart < yyfar) goto yyslow;\n    goto yyt" << e << ";\n";
    o << "yynew:\n"
         "    if (FLastChar != 0) FAtLineStart = FLastChar == '\\n' ? 1 : 0;\n"
         "    yyentry = FStartState + FAtLineStart;\n"
         "    yymid = false;\n"
         "    goto yyenter;\n"
         "yymidline:\n"
         "    // After a plain token: never at the line start (FAtLineStart is\n"
         "    // written when the lexer's fields are).\n"
         "    yyentry = FStartState;\n"
         "    yymid = true;\n"
         "yyenter:\n"
         "    yystart = yypos;\n"
         "    yylastpos = -1;\n"
         "    if (yystart < yyfar) goto yyslow;\n";
    o << "    {\n";
    auto lowest = [&](int st) {
        const int lo = S.MatchesLo[size_t(st)], hi = S.MatchesHi[size_t(st)];
        return hi >= lo ? S.Matches[size_t(lo)] : 0;
    };
    // Labels of the plain actions: yyaG for any start state, yyaG_E when the
    // next token starts in entry E.
    std::set<std::pair<int, int>> used;
    auto toRule = [&](int r, int st) {
        const int g = Group[size_t(r)];
        std::string label = "yya" + std::to_string(g);
        if (!plain[size_t(g)].Value.empty() && from[size_t(st)] >= 0) {
            used.insert({g, from[size_t(st)]});
            label += "_" + std::to_string(from[size_t(st)]);
        }
        return "yyrule = " + std::to_string(r) + "; goto " + label + ";";
    };
    auto moves = [&](int st) { return S.TransLo[size_t(st)] <= S.TransHi[size_t(st)]; };
    EmitStates(o, {"goto yyslow;",
                   [&](int st) {
                       const int r = lowest(st);
                       const std::string at = moves(st) ? "yypos - 1" : "yypos";
                       return "yyst = " + std::to_string(st) + "; " +
                              (r ? "yylastpos = " + at + "; " + toRule(r, st)
                                 : std::string("goto yyback;"));
                   },
                   false});
    o << "    }\n"
         "yyback:\n"
         "    // Stopped where no rule matches: back to the last state that matched.\n"
         "    if (yylastpos <= yystart) goto yyslow;\n"
         "    yyrule = int(yyaccept[yylast] & 0xFFFFu);\n"
         "    switch (yyrule) {\n";
    for (size_t r = 1; r < Group.size(); ++r)
        o << "    case " << r << ": goto yya" << Group[r] << ";\n";
    o << "    default: goto yyslow;\n    }\n"
         "yyslow:\n"
         "    // The runtime's driver takes this token.\n"
         "    if (yymid) {\n"
         "        yysetmidline(yystart);\n"
         "        yyprogress(yystart);\n"
         "    }\n"
         "    FPos = yystart;\n"
         "    if (!yydriver(true)) return;\n"
         "    yypos = FPos;\n"
         "    goto yynew;\n"
         "yyafter:\n"
         "    if (FRejected) yyrejected();\n"
         "    if (FDone && !yyput(FRetVal)) return;\n"
         "    yypos = FPos;\n"
         "    goto yynew;\n"
         "yylineend:\n"
         "    // A plain token took the line end: the lexer as the driver leaves it.\n"
         "    FAtLineStart = yymid ? uint16_t(0) : FAtLineStart;\n"
         "    yysettoken(yytables, yyentry, yystart, yypos, yyst, 0, yylastpos, yyrule);\n"
         "    FPos = yyend;\n"
         "    Return(yyret);\n"
         "    return;\n";
    auto plainCode = [&](size_t g, const std::string& next) {
        const TPlainAction& a = plain[g];
        std::string r = "    {\n        FTokenStart = yystart;\n        FPos = yylastpos;\n";
        if (!a.Cond.empty())
            r += "        if (!(" + a.Cond + ")) goto yya" + std::to_string(g) + "n;\n";
        if (a.Calls) {
            // The calls move the scan position; Return delivers the value.
            r += "        {\n" + ActionText(g) + "        }\n" +
                 "        yyend = FPos;\n        yyret = FRetVal;\n";
        } else {
            r += "        yyend = yylastpos;\n        yyret = (" + a.Value + ");\n";
        }
        return r + "        if (!yyputrun(yystart, yyend, yyret)) goto yylineend;\n" +
               "        yypos = yyend;\n        goto " + next + ";\n    }\n";
    };
    // A rule that is plain only under its condition has both blocks: the
    // other runs it as any rule.
    for (size_t g = 0; g < Actions.size(); ++g) {
        o << "yya" << g << ":\n";
        if (!plain[g].Value.empty()) {
            o << plainCode(g, "yymidline");
            if (plain[g].Cond.empty()) continue;
            o << "yya" << g << "n:\n";
        }
        o << "    if (yymid) {\n"
             "        FAtLineStart = 0;\n"
             "        yyprogress(yystart);\n"
             "    }\n";
        o << "    yysettoken(yytables, yyentry, yystart, yypos, yyst, 0, yylastpos, "
             "yyrule);\n";
        if (!Actions[g].empty()) o << "    {\n" << ActionText(g) << "    }\n";
        o << "    goto yyafter;\n";
    }
    for (const auto& [g, e] : used)
        o << "yya" << g << "_" << e << ":\n"
          << plainCode(size_t(g), "yymidline" + std::to_string(e));
    o << "}\n";
}

} // namespace kxlexgen
