// kxlexgen RULES -o OUTPUT [-v] [--no-index] [--direct] [--class NAME] [--linescan NAME]:
// writes the scanner of a rule file as C++ (--no-index: without the class
// index of the transitions; --direct: yylex runs the automaton as code, as the
// line scan does; --class: for another class than the rule file names;
// --linescan: also the line scan NAME, as the %linescan directive asks).
// Errors go to stderr as "file:line:col: error: what" and exit with 1; the
// output is written through a temporary file, so a failed run leaves none.
#include "LexGen.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

int main(int argc, char** argv) {
    std::string rules, output;
    bool verbose = false, index = true;
    std::string className, lineScan;
    bool direct = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-o" && i + 1 < argc)
            output = argv[++i];
        else if (a == "-v")
            verbose = true;
        else if (a == "--no-index")
            index = false;
        else if (a == "--direct")
            direct = true;
        else if (a == "--class" && i + 1 < argc)
            className = argv[++i];
        else if (a == "--linescan" && i + 1 < argc)
            lineScan = argv[++i];
        else if (!a.empty() && a[0] != '-' && rules.empty())
            rules = a;
        else {
            std::cerr << "kxlexgen: unknown argument '" << a << "'\n";
            rules.clear();
            break;
        }
    }
    if (rules.empty() || output.empty()) {
        std::cerr << "usage: kxlexgen RULES -o OUTPUT [-v] [--no-index] [--direct] [--class NAME] "
                     "[--linescan NAME]\n";
        return 2;
    }
    std::ifstream in(rules, std::ios::binary);
    if (!in) {
        std::cerr << rules << ": error: cannot open the rule file\n";
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    try {
        kxlexgen::TGenerator gen(text.str(), rules);
        if (!className.empty()) gen.SetClassName(className);
        if (!lineScan.empty()) gen.SetLineScan(lineScan);
        gen.SetDirectLex(direct);
        const std::string code = gen.Emit(output, index);
        const std::string tmp = output + ".tmp";
        {
            std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
            out << code;
            out.close();
            if (!out) {
                std::cerr << tmp << ": error: cannot write the output\n";
                std::remove(tmp.c_str());
                return 1;
            }
        }
        if (std::rename(tmp.c_str(), output.c_str()) != 0) {
            std::cerr << output << ": error: cannot write the output\n";
            std::remove(tmp.c_str());
            return 1;
        }
        if (verbose) {
            const auto& s = gen.Scanner();
            std::cout << "kxlexgen: " << rules << ": " << gen.Rules().Rules.size() << " rules, "
                      << s.StartStates << " start states, " << s.States << " states, "
                      << s.Transitions.size() - 1 << " transitions, " << s.Sets.size()
                      << " character sets\n";
        }
    } catch (const kxlexgen::TLexGenError& e) {
        std::cerr << e.what() << "\n";
        std::remove(output.c_str());
        return 1;
    }
    return 0;
}
