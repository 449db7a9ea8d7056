/*
 * Runs argument lists through the parser and checks the start action, file name, printer fields
 * and resident flag it fills in. Parse starts each time from a fresh record, so no case can affect
 * the next. The table tries flag words with both prefixes: an unknown word after a slash is taken
 * as a file name, while after a dash it is ignored.
 */
#include "dvvcl/DVCommandLine.h"

#include <gtest/gtest.h>

namespace {

dv::TCommandLineInfo Parse(std::vector<std::string> args) {
    dv::TCommandLineInfo info;
    dv::ParseCommandLineArgs(info, args);
    return info;
}

TEST(DVCommandLine, StartActions) {
    struct Case {
        std::vector<std::string> args;
        dv::TStartAction action;
        std::string file;
    } cases[] = {
        {{}, dv::saFileNew, ""},
        {{"main.c"}, dv::saFileOpen, "main.c"},
        {{"/home/u/main.c"}, dv::saFileOpen, "/home/u/main.c"}, // "/" before a path: a file
        {{"/p"}, dv::saFilePrint, ""},
        {{"-p", "a.c"}, dv::saFilePrint, "a.c"},
        {{"/P", "a.c"}, dv::saFileOpen, "/P"},  // "/P" is no flag word: a file name
        {{"-P", "a.c"}, dv::saFileOpen, "a.c"}, // an unknown flag is ignored
        {{"/dde"}, dv::saFileDDE, ""},
        {{"/DDE"}, dv::saFileOpen, "/DDE"}, // "dde" is case-sensitive: a file name
        {{"/unregister"}, dv::saAppUnregister, ""},
        {{"-UNREGSERVER"}, dv::saAppUnregister, ""},
        {{"/registershellfiletypes"}, dv::saRegisterShellTypes, ""},
        {{"/Embedding", "x.c"}, dv::saFileOpen, "x.c"},
        {{"-automation"}, dv::saFileNew, ""},
        {{"/NoLogo", "x.c"}, dv::saNothing, "x.c"}, // only saFileNew turns into saFileOpen
        {{"a.c", "b.c"}, dv::saFileOpen, "a.c"},    // further parameters ignored
        {{"/usr"}, dv::saFileOpen, "/usr"},
    };
    for (const Case& c : cases) {
        std::string trace;
        for (auto& a : c.args) trace += a + " ";
        // Names the argument list in a failure message, since the cases share the same two checks.
        SCOPED_TRACE(trace);
        dv::TCommandLineInfo info = Parse(c.args);
        EXPECT_EQ(int(info.StartAction), int(c.action));
        EXPECT_EQ(info.FileName, c.file);
    }
}

TEST(DVCommandLine, PrintToTakesPrinterDriverPortInOrder) {
    // The three words after the file name fill printer, driver and port in that order; the surplus
    // word changes none of them.
    dv::TCommandLineInfo info = Parse({"/pt", "a.c", "Laser", "drv", "lpt1", "extra"});
    EXPECT_EQ(info.StartAction, dv::saFilePrintTo);
    EXPECT_EQ(info.FileName, "a.c");
    EXPECT_EQ(info.PrinterName, "Laser");
    EXPECT_EQ(info.DriverName, "drv");
    EXPECT_EQ(info.PortName, "lpt1");
    // Printer parameters only count for print-to.
    info = Parse({"-p", "a.c", "Laser"});
    EXPECT_EQ(info.PrinterName, "");
}

TEST(DVCommandLine, DdeFlagEndsStayResident) {
    EXPECT_TRUE(Parse({"a.c"}).StayResident);
    EXPECT_FALSE(Parse({"/dde"}).StayResident);
    // A later flag does not turn the value back on.
    EXPECT_FALSE(Parse({"-dde", "/NoLogo"}).StayResident);
}

TEST(DVCommandLine, FlagWordsComparedAsEachIsCompared) {
    EXPECT_TRUE(dv::IsCommandLineFlag("pt"));
    // Case counts for pt but not for the nologo word, which the table above spells NoLogo. So PT
    // after a slash would be read as a file name.
    EXPECT_FALSE(dv::IsCommandLineFlag("PT"));
    EXPECT_TRUE(dv::IsCommandLineFlag("NOLOGO"));
    EXPECT_FALSE(dv::IsCommandLineFlag("home"));
    EXPECT_FALSE(dv::IsCommandLineFlag(""));
}

} // namespace
