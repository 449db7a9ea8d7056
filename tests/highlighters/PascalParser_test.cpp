// The Object Pascal highlighter: tokens, comments, strings and asm blocks line
// by line, the directives that are keywords only in their context, the folds
// of the block structure, its format and registration, the golden sample, the
// incremental run and the Free Pascal examples under /usr/share as real input.
#include "LangCases.h"
#include "LangUnitChecks.h"
#include "highlighters/PascalParser.h"

namespace {

using kx::TKXPascalParser;
using kxtest::TLangCase;
using P = TKXPascalParser;

// Letters: see BaseLetters; q an open string (invalid string), m assembler.
kxtest::TLetters PascalLetters(const TKXPascalParser& Parser) {
    // A string left open has its own letter q instead of s, so a row can tell it from a closed
    // one: s := 'abc gives iwyywqqqq, while the closed 'it''s' gives s throughout.
    return kxtest::BaseLetters(
        Parser, {{Parser.STRINGEOL_FORMAT, 'q'}, {kx::PASCAL_ASSEMBLER_FORMAT, 'm'}});
}

// The fixture is empty because each case builds its own parser in the test body; it exists to tie
// the suite to TLangCase rows.
class PascalCases : public testing::TestWithParam<TLangCase> {};

// A new parser per row keeps the rows independent of their order. The letters are built from that
// same parser because STRINGEOL_FORMAT is read through it.
TEST_P(PascalCases, FormatsStateRangeAndLevel) {
    TKXPascalParser p;
    kxtest::CheckCase(p, PascalLetters(p), GetParam());
}

// End states a row expects when its last line leaves a comment or an asm block open. The two
// comment forms differ, so the next line knows whether } or *) closes it. A finished line is back
// in state 2, the parser's initial state.
constexpr int kParenComment = 4, kBraceComment = 6, kAsm = 10;
constexpr uint16_t S = kx::lfFoldStart, E = kx::lfFoldEnd;

// A row holds its name, the lines, one letter per character, then state, range, level and flags
// after the last line. "asm MOV" gives kkkwmmm, state 10, range rbAsm, level 1 and S. The range is
// what brings the parser back to assembler after a comment inside the block. It also carries open
// headings and type sections over the line end. Three begins on one line raise the level to 3 but
// set S once. In Numbers, 1..9 is number, two symbols, number, while 3.x is number throughout.
const TLangCase kCases[] = {
    {"KeywordsIgnoreCase", {"BEGIN Begin begin"}, {"kkkkkwkkkkkwkkkkk"}, 2, 0, 3, S},
    {"BeginEndOnOneLine", {"begin end"}, {"kkkkkwkkk"}},
    {"PlainKeywords",
     {"if not Assigned(x) then Exit else x := nil;"},
     {"kkwkkkwiiiiiiiiyiywkkkkwkkkkwkkkkwiwyywkkky"}},
    {"ReadWriteInProperty",
     {"property X: Integer read FX write SetX default 0;"},
     {"kkkkkkkkwiywiiiiiiiwkkkkwiiwkkkkkwiiiiwkkkkkkkwny"}},
    {"ReadWriteElsewhere", {"read := write + default;"}, {"iiiiwyywiiiiiwywiiiiiiiy"}},
    {"PropertyEndsAtSemicolon", {"property X: T read F; read"}, {"kkkkkkkkwiywiwkkkkwiywiiii"}},
    {"IndexAndNameInExports",
     {"exports Foo index 3 name 'Bar';"},
     {"kkkkkkkwiiiwkkkkkwnwkkkkwsssssy"}},
    {"IndexInProperty", {"property I: T index 1 read F;"}, {"kkkkkkkkwiywiwkkkkkwnwkkkkwiy"}},
    {"NameElsewhere", {"name := index;"}, {"iiiiwyywiiiiiy"}},
    {"AtAfterRaise", {"raise E at Addr; at"}, {"kkkkkwiwkkwiiiiywii"}},
    {"Numbers", {"1 $FF 1.5 1.5e3 2E-10 1..9 3.x"}, {"nwnnnwnnnwnnnnnwnnnnnwnyynwnnn"}},
    {"CharacterCodes", {"#13#10 #$0A"}, {"sssssswssss"}},
    {"Symbols", {"a := b^.c[1] <> @d;"}, {"iwyywiyyiynywyywyiy"}},
    {"UnnamedCharactersAreInvalid", {"a ? b ! \"c\" ~ %"}, {"iwxwiwxwxixwxwx"}},
    {"Strings", {"s := 'it''s';"}, {"iwyywsssssssy"}},
    {"StringOpenAtLineEnd", {"s := 'abc", "x"}, {"iwyywqqqq", "i"}},
    {"StringOpenFlag", {"s := 'abc"}, {"iwyywqqqq"}, 2, 0, 0, kx::lfStringEol},
    {"BraceComment", {"a { b } c"}, {"iwcwcwcwi"}},
    {"BraceCommentSpansLines", {"{ a", "b"}, {"cwc", "c"}, kBraceComment},
    {"ParenComment", {"(* a *) b (* c"}, {"ccwcwccwiwccwc"}, kParenComment},
    {"LineComment", {"x // y { z", "w"}, {"iwccwcwcwc", "i"}},
    {"AsmBlock",
     {"asm", "  mov eax, 1 // c", "end;"},
     {"kkk", "wwmmmwmmmxwxwccwc", "kkky"},
     2,
     0,
     0,
     E},
    {"AsmOpen", {"asm MOV"}, {"kkkwmmm"}, kAsm, P::rbAsm, 1, S},
    {"CommentInAsmReturnsThere",
     {"asm { a } (* b *) nop"},
     {"kkkwcwcwcwccwcwccwmmm"},
     kAsm,
     P::rbAsm,
     1,
     S},
    {"StringInAsm", {"asm db 'x' end"}, {"kkkwmmwssswkkk"}},
    {"FunctionHeading", {"function F(a: Integer): Boolean;"}, {"kkkkkkkkwiyiywiiiiiiiyywiiiiiiiy"}},
    {"HeadingOpenAfterColonInParameters",
     {"procedure P(a: T"},
     {"kkkkkkkkkwiyiywi"},
     2,
     P::rbProcedure | P::rbParameters},
    {"TypeSection", {"type", "  T = Integer;"}, {"kkkk", "wwiwywiiiiiiiy"}, 2, P::rbTypeSection},
    {"ConstEndsTheTypeSection", {"type", "const"}, {"kkkk", "kkkkk"}},
    {"EmptyLine", {""}, {""}},
};

// The row's Name becomes part of the test name, so it must be unique in the table and use just
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Table, PascalCases, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });

using kxtest::TFoldCase;

// A suite of its own because its rows are TFoldCase, which expects flags and level for every line,
// where a TLangCase row gives one set for the end.
class PascalFolds : public testing::TestWithParam<TFoldCase> {};

TEST_P(PascalFolds, FlagsAndLevels) {
    TKXPascalParser p;
    kxtest::CheckFolds(p, GetParam());
}

// The level is the one after the line. In TryFinallyInBegin, begin gives 1 and try gives 2;
// finally closes one part and opens the next, so it has S but stays at 2; the two ends give 1 and
// 0. A visibility word adds a level inside the class, and the closing end drops both, from 2 to 0.
// A variant part adds none, since the record's end closes it too.
const TFoldCase kFolds[] = {
    {"BeginEnd", {"begin", "  x;", "end;"}, {{S, 1}, {0, 1}, {E, 0}}},
    {"TryExcept",
     {"try", "  x;", "except", "  y;", "end;"},
     {{S, 1}, {0, 1}, {S, 1}, {0, 1}, {E, 0}}},
    {"TryFinallyInBegin",
     {"begin", "  try", "  finally", "  end;", "end."},
     {{S, 1}, {S, 2}, {S, 2}, {E, 1}, {E, 0}}},
    {"RepeatUntil", {"repeat", "  x;", "until y;"}, {{S, 1}, {0, 1}, {0, 0}}},
    {"CaseOf", {"case x of", "  1: y;", "end;"}, {{S, 1}, {0, 1}, {E, 0}}},
    {"ClassWithVisibility",
     {"type", "  TFoo = class(TObject)", "  private", "    FX: Integer;", "  public",
      "    procedure Go;", "  end;"},
     {{0, 0}, {S, 1}, {S, 2}, {0, 2}, {S, 2}, {0, 2}, {E, 0}}},
    {"ForwardClass", {"type", "  TFoo = class;", "  TBar = class"}, {{0, 0}, {0, 0}, {S, 1}}},
    {"ClassOf", {"type", "  TMeta = class of TFoo;"}, {{0, 0}, {0, 0}}},
    {"ClassOutsideATypeSectionOpensNothing", {"x := class"}, {{0, 0}}},
    {"InterfaceBody",
     {"type", "  IFoo = interface", "    procedure Go;", "  end;"},
     {{0, 0}, {S, 1}, {0, 1}, {E, 0}}},
    {"RecordWithVariantPart",
     {"type", "  R = record", "    case b: Byte of", "      0: (c: Char);", "  end;"},
     {{0, 0}, {S, 1}, {0, 1}, {0, 1}, {E, 0}}},
    {"InitializationAndFinalization",
     {"initialization", "  x;", "finalization", "  y;", "end."},
     {{S, 1}, {0, 1}, {S, 1}, {0, 1}, {E, 0}}},
    {"EndNotBelowZero", {"end;"}, {{E, 0}}},
};

// The prefix Table can be used again because the suite name differs.
INSTANTIATE_TEST_SUITE_P(Table, PascalFolds, testing::ValuesIn(kFolds),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(PascalParser, FormatAndNames) {
    TKXPascalParser p;
    EXPECT_EQ(p.LanguageName(), "Object Pascal");
    EXPECT_EQ(p.InitialState(), 2);
    // Fatal on failure, because index 34 below exists only with at least 35 formats.
    ASSERT_EQ(p.FormatCollection()->Count(), 35);
    EXPECT_EQ(kx::PASCAL_ASSEMBLER_FORMAT, 34);
    const kx::TKXFormat* f = p.FormatCollection()->GetFormat(34);
    EXPECT_EQ(f->Name(), "Assembler");
    EXPECT_EQ(f->FGColor(), vcl::clGreen);
    EXPECT_TRUE(f->FontStyle().Empty());
}

// Both parsers are the same class and differ in how they get their characters. The alphabet holds
// the delimiters that open or close comments and strings, plus one byte above ASCII, which is
// negative where char is signed.
TEST(PascalParser, InPlaceInputEqualsVirtualInput) {
    TKXPascalParser inPlace;
    kxtest::TVirtualInput<TKXPascalParser> virt;
    kxtest::CheckInPlaceEqualsVirtual(inPlace, virt, "abeEnd_09$#.;:()[]{}*/'\" \t=<>^@?\xe9",
                                      {"begin", "END", "asm", "class", "type", "property", "read",
                                       "(*", "*)", "//", "1.5", "record", "private", "of",
                                       "procedure"},
                                      1983);
}

TEST(PascalParser, Registration) {
    // The two names differ in extension and in case, so the lookup has to ignore case.
    kxtest::CheckRegistration(TKXPascalParser::StaticClass(), "unit1.pas", "Prog.PP",
                              kx::UnregisterPascalParser, kx::RegisterPascalParser);
    EXPECT_EQ(kx::FindParser("project.dpr"), kx::FindParser("unit1.pas"));
    EXPECT_EQ(kx::FindParser("defs.inc"), kx::FindParser("unit1.pas"));
}

TEST(PascalParserGolden, SampleFile) {
    TKXPascalParser p;
    kxtest::CheckGolden(p, "sample.pas");
}

// The inserted pieces are mostly openers and closers, whose effect reaches beyond their own line:
// a lone { turns the following lines into comment until a } comes, so the incremental run must
// carry the new state on.
TEST(PascalParserGolden, IncrementalParseEqualsFreshParse) {
    TKXPascalParser p;
    kxtest::CheckGoldenIncremental(
        p, "sample.pas",
        {"{", "}", "(*", "*)", "'", "//", "\n", "begin ", "end;", "asm ", "class", ";", " ", "x"},
        {31, 2025}, 2, 10, 10);
}

TEST(PascalParserRealFiles, FreePascalExamplesGetAFormatOnEveryCharacter) {
    TKXPascalParser p;
    const kxtest::TRealFiles seen =
        kxtest::CheckRealFiles(p, "/usr/share/doc", {"pas", "pp", "dpr", "inc"}, 10);
    // A machine without such sources skips the test instead of failing it.
    if (seen.Files == 0) GTEST_SKIP() << "no Pascal sources under /usr/share/doc";
    RecordProperty("files", seen.Files);
    // Passed as text, so a large byte count is not narrowed to int.
    RecordProperty("bytes", std::to_string(seen.Bytes));
}

} // namespace
