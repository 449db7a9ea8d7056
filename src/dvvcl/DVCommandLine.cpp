/*
 * Reduces the program arguments to one start action, a file name and printer data. Each argument
 * is classed as flag or name; a flag is looked up in one table whose entry changes the info, and a
 * name fills the next free field. After the last argument a start action that is still "new"
 * becomes "open" if there is a file name.
 */
#include "dvvcl/DVCommandLine.h"

#include "platform/core/SysUtils.h"

namespace dv {

namespace {

struct FlagWord {
    std::string_view Word;
    bool CaseSensitive;
    // Applies the flag; the start action for most.
    void (*Apply)(TCommandLineInfo&);
};

// Whole words are compared, so the order of "pt" and "p" does not matter. The entries without
// effect still count as flag words, which keeps "/Embedding" from being taken for a file name.
constexpr FlagWord kFlags[] = {
    {"pt", true, [](TCommandLineInfo& i) { i.StartAction = saFilePrintTo; }},
    {"p", true, [](TCommandLineInfo& i) { i.StartAction = saFilePrint; }},
    {"Unregister", false, [](TCommandLineInfo& i) { i.StartAction = saAppUnregister; }},
    {"Unregserver", false, [](TCommandLineInfo& i) { i.StartAction = saAppUnregister; }},
    {"RegisterShellFileTypes", false,
     [](TCommandLineInfo& i) { i.StartAction = saRegisterShellTypes; }},
    {"dde", true,
     [](TCommandLineInfo& i) {
         i.StartAction = saFileDDE;
         i.StayResident = false;
     }},
    {"Embedding", false, [](TCommandLineInfo&) {}},
    {"Automation", false, [](TCommandLineInfo&) {}},
    {"NoLogo", false, [](TCommandLineInfo& i) { i.StartAction = saNothing; }},
};

const FlagWord* FindFlag(std::string_view word) {
    for (const FlagWord& f : kFlags)
        if (f.CaseSensitive ? word == f.Word : vcl::SameText(word, f.Word)) return &f;
    return nullptr;
}

} // namespace

bool IsCommandLineFlag(std::string_view Word) {
    return FindFlag(Word) != nullptr;
}

void TCommandLineInfo::ParseParam(std::string_view Param, bool Flag, bool Last) {
    if (Flag)
        ParseParamFlag(Param);
    else
        ParseParamNotFlag(Param);
    ParseLast(Last);
}

void TCommandLineInfo::ParseParamFlag(std::string_view Param) {
    if (const FlagWord* f = FindFlag(Param)) f->Apply(*this);
}

// The first name is the file; later ones count only after "pt" has been seen. After "-pt" the
// names a.txt, P, D and X fill file, printer, driver and port, and further ones are dropped.
void TCommandLineInfo::ParseParamNotFlag(std::string_view Param) {
    if (FileName.empty()) {
        FileName = Param;
        return;
    }
    if (StartAction != saFilePrintTo) return;
    if (PrinterName.empty())
        PrinterName = Param;
    else if (DriverName.empty())
        DriverName = Param;
    else if (PortName.empty())
        PortName = Param;
}

void TCommandLineInfo::ParseLast(bool Last) {
    // Runs after the last argument has been applied, flags included, so "a.txt -p" still prints.
    // An empty argument list leaves saFileNew.
    if (Last && StartAction == saFileNew && !FileName.empty()) StartAction = saFileOpen;
}

void ParseCommandLineArgs(TCommandLineInfo& Info, const std::vector<std::string>& Args) {
    for (size_t i = 0; i < Args.size(); ++i) {
        std::string_view a = Args[i];
        bool last = i + 1 == Args.size();
        // "-" always introduces a flag; "/" only before a flag word, since it
        // also begins every absolute path.
        if (!a.empty() && a[0] == '-')
            Info.ParseParam(a.substr(1), true, last);
        else if (!a.empty() && a[0] == '/' && IsCommandLineFlag(a.substr(1)))
            Info.ParseParam(a.substr(1), true, last);
        else
            Info.ParseParam(a, false, last);
    }
}

} // namespace dv
