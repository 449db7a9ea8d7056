// The channel standing in for DDE: the running instance listens on a local
// socket "<application>.system" in the user's private runtime folder (0700,
// see PrivateRuntimeDir); every peer must run as the same user (SO_PEERCRED).
//
// The conversation, one line each ("\n" ends a line; lines are at most 512
// bytes, execute strings at most 4096):
//   client: INITIATE <application> <topic>   server: ACK (both names equal its own,
//                                                     ignoring case), else NACK and close
//   client: EXECUTE <n>, then n bytes         server: ACK at once; the first 520
//                                                     bytes are then executed (n in
//                                                     decimal digits only)
//   client: TERMINATE                         server: TERMINATE and close
// Anything else closes the connection.
//
// The sending side of the desktop shell is the launcher flag
//   kestrix -dde-send open|print FILE ...
//   kestrix -dde-send printto FILE PRINTER DRIVER PORT
// handled by HandleDdeSendFlag before the command line is parsed.
#pragma once

#include "platform/core/Classes.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {

constexpr size_t DdeMaxCommand = 520;  // what the receiver takes of an execute string
constexpr size_t DdeMaxMessage = 4096; // longest execute string the channel carries
constexpr size_t DdeMaxLine = 512;
constexpr size_t DdeMaxConnections = 16; // open at once; more are closed at once

// The socket for an application and topic; "" with Error when the private
// runtime folder is not safe to use.
std::string DdeSocketPath(std::string_view App, std::string_view Topic, std::string& Error);

// Whether the peer of a connected local socket runs as this process's user.
bool PeerIsSameUser(int fd);

// The server side, run by the main window on the GUI thread's event loop.
class TDdeServer : public TObject {
public:
    TDdeServer(std::string App, std::string Topic);
    ~TDdeServer() override;
    // Listens; false with ErrorText() when another instance already answers
    // or the folder is unsafe. Started before the application object exists,
    // the server holds its name at once and serves once the event loop runs.
    bool Start();
    void Stop();
    bool Active() const;
    const std::string& ErrorText() const { return FError; }
    // After a failed Start: true when the private folder was refused (taken
    // by another user, or not private), not because another instance answers.
    bool FolderRefused() const { return FFolderRefused; }
    const std::string& SocketPath() const { return FPath; }
    const std::string& App() const { return FApp; }
    const std::string& Topic() const { return FTopic; }

    // Runs after the client has its ACK, on the event loop. With EnabledCheck
    // set and answering false, the command is not run and the diagnostic
    // "Warning: DDE command \"%s\" ignored because window is disabled." is
    // written; when OnExecute returns false, "Error: failed To Execute DDE
    // command \"%s\"." is written.
    std::function<bool(const std::string& Command)> OnExecute;
    std::function<bool()> EnabledCheck;

    struct TImpl;

private:
    friend void DdeAdoptPendingServers(TDdeServer* only);
    std::string FApp, FTopic, FPath, FError;
    bool FFolderRefused = false;
    std::unique_ptr<TImpl> FImpl;
};

enum TDdeResult : uint8_t { ddeOk, ddeNoServer, ddeRefused, ddeFailed };

// One conversation that sends Command; ddeNoServer when nobody listens.
TDdeResult DdeClientExecute(std::string_view App, std::string_view Topic, std::string_view Command,
                            int TimeoutMs, std::string* Error = nullptr);

// The execute strings for the flag's arguments (verb, then files; printto:
// file, printer, driver, port). Relative names are made absolute against Cwd
// (the running instance has a folder of its own). A name with a double quote
// or a control byte cannot travel inside the execute string, and one longer
// than the receiver takes would arrive cut: all are refused with Error set,
// and nothing is built.
bool BuildDdeCommands(const std::vector<std::string>& Args, const std::string& Cwd,
                      std::vector<std::string>& Commands, std::string& Error);

// Whether s holds a byte below 0x20 or DEL (never part of a file name we pass on).
bool HasControlByte(std::string_view s);

// When argv[1] is "-dde-send": sends the commands to the running instance,
// starting "<this executable> /dde" when none answers, and returns the exit
// code (0 = all sent; messages on stderr). Returns -1 when the flag is absent.
int HandleDdeSendFlag(int argc, char** argv);

// Process-local atom table, so that the document manager's atom bookkeeping
// stays as written: names ignoring case, reference counted, ids from 0xC000.
uint16_t GlobalAddAtom(std::string_view Name);
uint16_t GlobalFindAtom(std::string_view Name);
std::string GlobalGetAtomName(uint16_t Atom);
// Drops one reference; 0 on success, the atom itself when it was not in the table.
uint16_t GlobalDeleteAtom(uint16_t Atom);

} // namespace vcl
