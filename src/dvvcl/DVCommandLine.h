// The command line of the framework's applications: what to do at start-up
// (open, print, register, ...) and the file and printer it names.
//
// Flags begin with "-" or "/". On this system "/" also begins every absolute
// path, so "/" makes a flag only when the rest is one of the flag words;
// anything else after "/" is a file name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dv {

enum TStartAction : uint8_t {
    saNothing = 0,
    saFileNew = 1,
    saFileOpen = 2,
    saFilePrint = 3,
    saFilePrintTo = 4,
    saFileDDE = 5,
    saAppUnregister = 7,
    saRegisterShellTypes = 8,
};

class TCommandLineInfo {
public:
    TStartAction StartAction = saFileNew;
    std::string FileName;
    std::string PrinterName;
    std::string DriverName;
    std::string PortName;
    // Cleared by "dde": the application was started by the desktop for one command.
    bool StayResident = true;

    // One argument: its text without the flag character, whether it is a flag,
    // whether it is the last one.
    void ParseParam(std::string_view Param, bool Flag, bool Last);

private:
    void ParseParamFlag(std::string_view Param);
    void ParseParamNotFlag(std::string_view Param);
    void ParseLast(bool Last);
};

// Whether Word is one of the flag words, compared as each is compared
// ("p", "pt", "dde" case-sensitively, the others ignoring case).
bool IsCommandLineFlag(std::string_view Word);

// Parses the program arguments (without the program name) into Info.
void ParseCommandLineArgs(TCommandLineInfo& Info, const std::vector<std::string>& Args);

} // namespace dv
