/*
 * Passes command strings from a launcher process to a running instance over a Unix socket in the
 * user's private runtime folder, and keeps a small table of atoms. The client sends INITIATE with
 * application and topic, then EXECUTE with a byte count and the command itself, and last
 * TERMINATE. The server binds and listens with plain system calls, so it can start before the
 * toolkit; a Qt server adopts the descriptor later and answers from the event loop.
 * HandleDdeSendFlag builds the commands from the command line and starts an instance when none
 * answers.
 */
#include "Dde.h"

#include "OsPaths.h"
#include "platform/core/Debug.h"
#include "platform/core/Files.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <thread>

extern char** environ;

namespace vcl {

// Server and client both derive the path here, so they meet at the same file: App "Foo" and Topic
// "System" give "foo.system" in the runtime folder. An empty result means failure, with the reason
// in Error.
std::string DdeSocketPath(std::string_view App, std::string_view Topic, std::string& Error) {
    std::string dir = PrivateRuntimeDir(Error);
    if (dir.empty()) return {};
    std::string path = IncludeTrailingPathDelimiter(dir) + LowerCase(App) + "." + LowerCase(Topic);
    // The longest path allowed is one byte shorter than sun_path, because the callers copy the
    // terminating zero as well.
    if (path.size() >= sizeof(sockaddr_un{}.sun_path)) {
        Error = Format("Der Pfad %s ist zu lang für einen lokalen Socket", path);
        return {};
    }
    return path;
}

// Asks the kernel who is at the other end, so the answer does not depend on anything the peer
// sends. A failed query counts as a different user.
bool PeerIsSameUser(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
        return false;
    return cred.uid == getuid();
}

// ---- server

namespace {

// The reading state of one client. While Pending is -1 the buffer is read as lines; from 0 upwards
// that many raw bytes are awaited as the command.
struct TConnection {
    QPointer<QLocalSocket> Socket;
    QByteArray Buffer;
    bool Initiated = false;
    long Pending = -1; // bytes of an EXECUTE still to come
};

} // namespace

struct TDdeServer::TImpl {
    int ListenFd = -1; // bound and listening; handed to the Qt server when adopted
    ino_t Inode = 0;   // of the socket file we made, so Stop removes only ours
    std::unique_ptr<QLocalServer> Server;
    std::map<QLocalSocket*, TConnection> Connections;
    // Takes over the listening socket on the event loop.
    void Adopt(TDdeServer* owner);
};

namespace {

// The abort can run the disconnected handler, which erases the connection's entry, so callers must
// return or move on without touching that entry. Deletion is deferred because this is called from
// the socket's own signal handlers.
void Refuse(QLocalSocket* s) {
    s->abort();
    s->deleteLater();
}

// The byte count of EXECUTE: decimal digits only, at most DdeMaxMessage.
bool DecimalCount(const std::string& s, long& n) {
    // Six digits at most keep the sum below one million, so it cannot overflow before it is
    // compared with the limit.
    if (s.empty() || s.size() > 6) return false;
    n = 0;
    for (char ch : s) {
        if (ch < '0' || ch > '9') return false;
        n = n * 10 + (ch - '0');
    }
    return size_t(n) <= DdeMaxMessage;
}

// Flushed at once, because a Refuse that follows aborts the socket and would discard an answer
// still in its buffer.
void Send(QLocalSocket* s, const char* line) {
    s->write(line);
    s->flush();
}

// Servers started before the toolkit: they listen already (so the name is
// taken and clients queue up) and are served once the application exists.
std::vector<TDdeServer*>& PendingServers() {
    static std::vector<TDdeServer*> p;
    return p;
}

} // namespace

void DdeAdoptPendingServers(TDdeServer* only);

namespace {
// Runs while the application object is being constructed; the queued call puts the adoption off
// until the event loop turns.
void AdoptOnStartUp() {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { DdeAdoptPendingServers(nullptr); },
        Qt::QueuedConnection);
}
} // namespace

// With a server given, only that one is adopted; nullptr adopts all that wait.
void DdeAdoptPendingServers(TDdeServer* only) {
    auto& p = PendingServers();
    for (size_t i = 0; i < p.size();) {
        TDdeServer* s = p[i];
        if (only && s != only) {
            ++i;
            continue;
        }
        // Removed before adoption, so a server is adopted at most once per Start; the index stays,
        // as the next entry has moved into this place.
        p.erase(p.begin() + long(i));
        s->FImpl->Adopt(s);
    }
}

TDdeServer::TDdeServer(std::string App, std::string Topic)
    : FApp(std::move(App)), FTopic(std::move(Topic)), FImpl(std::make_unique<TImpl>()) {}

TDdeServer::~TDdeServer() {
    Stop();
}

// A started server is held either by the raw descriptor, before adoption, or by the Qt server
// after it.
bool TDdeServer::Active() const {
    return FImpl->ListenFd >= 0 || (FImpl->Server && FImpl->Server->isListening());
}

void TDdeServer::Stop() {
    auto& p = PendingServers();
    // A server that is stopped or destroyed before the application exists must leave the list, or
    // the later adoption would use a dangling pointer.
    p.erase(std::remove(p.begin(), p.end(), this), p.end());
    for (auto& [s, c] : FImpl->Connections)
        if (c.Socket) c.Socket->abort();
    FImpl->Connections.clear();
    if (FImpl->Server) {
        FImpl->Server->close();
        FImpl->Server.reset();
    }
    if (FImpl->ListenFd >= 0) ::close(FImpl->ListenFd);
    FImpl->ListenFd = -1;
    struct stat st;
    // Another instance may have put its own socket at this path in the meantime; the inode tells
    // the two apart, and a foreign file stays.
    if (FImpl->Inode && lstat(FPath.c_str(), &st) == 0 && st.st_ino == FImpl->Inode)
        ::unlink(FPath.c_str());
    FImpl->Inode = 0;
}

// Returns true at once when already active. Otherwise it works out the path, probes for a running
// instance, clears a leftover socket, then binds and listens. FError holds the reason after a
// failure, and FFolderRefused tells that no usable path was found.
bool TDdeServer::Start() {
    if (Active()) return true;
    FFolderRefused = false;
    FPath = DdeSocketPath(FApp, FTopic, FError);
    if (FPath.empty()) {
        FFolderRefused = true;
        return false;
    }
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, FPath.c_str(), FPath.size() + 1);
    // A socket that still answers belongs to a running instance; one that
    // does not is left over from a crash and may go.
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        FError = SysErrorMessage(errno);
        return false;
    }
    // Only the success of the connection counts; the probe says nothing and is closed again, which
    // the other server sees as a client that left.
    bool answered = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    if (answered) {
        FError = Format("Eine andere Instanz antwortet bereits auf %s", FPath);
        return false;
    }
    struct stat st;
    if (lstat(FPath.c_str(), &st) == 0) {
        // Only a socket is removed; an ordinary file or a symbolic link at this path is reported
        // and left in place, which is why lstat is used rather than stat.
        if (!S_ISSOCK(st.st_mode)) {
            FError = Format("%s ist kein Socket", FPath);
            return false;
        }
        ::unlink(FPath.c_str());
    }
    // The access mode is narrowed between bind and listen, so no client can connect before it
    // applies. The final lstat fetches the inode that Stop compares.
    fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        chmod(FPath.c_str(), 0600) != 0 || ::listen(fd, 16) != 0 ||
        lstat(FPath.c_str(), &st) != 0) {
        FError = Format("DDE-Server kann nicht auf %s warten: %s", FPath, SysErrorMessage(errno));
        if (fd >= 0) ::close(fd);
        return false;
    }
    FImpl->ListenFd = fd;
    FImpl->Inode = st.st_ino;
    PendingServers().push_back(this);
    // With an application running the server is adopted right away; otherwise a single start-up
    // routine is registered, which serves all waiting servers however many were started.
    if (QCoreApplication::instance()) {
        DdeAdoptPendingServers(this);
    } else {
        static bool hooked = false;
        if (!hooked) qAddPreRoutine(&AdoptOnStartUp);
        hooked = true;
    }
    return true;
}

// Wraps the listening descriptor in a Qt server and installs the handlers. They are bound to the
// server or to the client's socket as context, so Qt drops them when that object goes.
void TDdeServer::TImpl::Adopt(TDdeServer* owner) {
    Server = std::make_unique<QLocalServer>();
    if (!Server->listen(qintptr(ListenFd))) {
        OutputDebugString(Format("FEHLER: DDE-Server auf %s: %s", owner->SocketPath(),
                                 Server->errorString().toStdString()));
        Server.reset();
        return;
    }
    ListenFd = -1; // the Qt server owns it now
    QLocalServer* server = Server.get();
    QObject::connect(server, &QLocalServer::newConnection, server, [this, server, owner] {
        while (QLocalSocket* s = server->nextPendingConnection()) {
            if (!PeerIsSameUser(int(s->socketDescriptor()))) {
                OutputDebugString("Warnung: DDE-Verbindung eines anderen Benutzers abgelehnt");
                Refuse(s);
                continue;
            }
            if (Connections.size() >= DdeMaxConnections) {
                Refuse(s); // a flood of idle connections must not use up the descriptors
                continue;
            }
            // The entry must exist before data arrives, because the read handler ignores a socket
            // that it does not find in the map.
            Connections[s].Socket = s;
            // A client that stalls does not keep its connection.
            QTimer::singleShot(10000, s, [s] { s->abort(); });
            QObject::connect(s, &QLocalSocket::disconnected, s, [this, s] {
                Connections.erase(s);
                s->deleteLater();
            });
            QObject::connect(s, &QLocalSocket::readyRead, s, [this, s, owner] {
                auto it = Connections.find(s);
                if (it == Connections.end()) return;
                TConnection& c = it->second;
                // Data may arrive in pieces or several messages at once, so it is collected and
                // the loop takes out whole messages. "EXECUTE 3\nabc" first sets Pending to 3, and
                // the next round takes "abc" as the command; if only "ab" has come, the handler
                // returns and waits for more.
                c.Buffer += s->readAll();
                for (;;) {
                    // Checked before the search for a line end, since the bytes of a command may
                    // contain newlines themselves.
                    if (c.Pending >= 0) {
                        if (c.Buffer.size() < c.Pending) return;
                        std::string cmd(c.Buffer.constData(), size_t(c.Pending));
                        c.Buffer.remove(0, qsizetype(c.Pending));
                        c.Pending = -1;
                        // ACK confirms receipt, not success: the client does not learn what became
                        // of the command.
                        Send(s, "ACK\n");
                        // A longer command is cut yet acknowledged; BuildDdeCommands therefore
                        // rejects such commands before they are sent.
                        if (cmd.size() > DdeMaxCommand) cmd.resize(DdeMaxCommand);
                        // Executed from the event loop, after the client has its answer:
                        // the command may show dialogs.
                        QTimer::singleShot(0, Server.get(), [owner, cmd] {
                            // Asked when the command is about to run, not when it arrived, as a
                            // dialog may have opened in between. Without an EnabledCheck the
                            // command goes ahead.
                            if (owner->EnabledCheck && !owner->EnabledCheck()) {
                                OutputDebugString(Format("Warning: DDE command \"%s\" ignored "
                                                         "because window is disabled.",
                                                         cmd));
                                return;
                            }
                            if (owner->OnExecute && !owner->OnExecute(cmd))
                                OutputDebugString(
                                    Format("Error: failed To Execute DDE command \"%s\".", cmd));
                        });
                        continue;
                    }
                    qsizetype nl = c.Buffer.indexOf('\n');
                    if (nl < 0) {
                        // No line end yet: waiting goes on only while the unfinished line is
                        // within the limit, so the buffer cannot grow without bound.
                        if (size_t(c.Buffer.size()) > DdeMaxLine) Refuse(s);
                        return;
                    }
                    std::string line(c.Buffer.constData(), size_t(nl));
                    c.Buffer.remove(0, nl + 1);
                    std::vector<std::string> w;
                    // Splits at spaces, and runs of them give no empty words: "A  B" yields "A" at
                    // 0, nothing at 2 and "B" at 3.
                    for (size_t i = 0; i < line.size();) {
                        size_t j = line.find(' ', i);
                        if (j == std::string::npos) j = line.size();
                        if (j > i) w.push_back(line.substr(i, j - i));
                        i = j + 1;
                    }
                    // The first line must be a matching INITIATE; nothing else is accepted before
                    // it. Application and topic are compared without regard to case, in line with
                    // the lower-case socket path.
                    if (!c.Initiated) {
                        if (w.size() == 3 && w[0] == "INITIATE" && SameText(w[1], owner->App()) &&
                            SameText(w[2], owner->Topic())) {
                            c.Initiated = true;
                            Send(s, "ACK\n");
                            continue;
                        }
                        Send(s, "NACK\n");
                        Refuse(s);
                        return;
                    }
                    long n = -1;
                    if (w.size() == 2 && w[0] == "EXECUTE" && DecimalCount(w[1], n)) {
                        c.Pending = n;
                        continue;
                    }
                    if (w.size() == 1 && w[0] == "TERMINATE") {
                        Send(s, "TERMINATE\n");
                        // Unlike abort, this lets the answer go out before the connection closes.
                        s->disconnectFromServer();
                        return;
                    }
                    Refuse(s);
                    return;
                }
            });
        }
    });
}

// ---- client

namespace {

// A send may take only part of the data, so the rest is sent in further rounds. MSG_NOSIGNAL turns
// a closed peer into an error return; without it SIGPIPE would end the process.
bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t w = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(size_t(w));
    }
    return true;
}

// Reads byte by byte, so nothing after the newline is taken from the socket. The deadline covers
// the whole line, so a peer that sends slowly cannot extend it, and a timeout of 0 fails at once.
// The newline is not part of the result.
bool ReadLine(int fd, std::string& line, int timeoutMs) {
    line.clear();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(
                           deadline - std::chrono::steady_clock::now())
                           .count());
        if (left <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        int r = ::poll(&p, 1, left);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        char ch;
        ssize_t n = ::recv(fd, &ch, 1, 0);
        if (n <= 0) return false;
        if (ch == '\n') return true;
        line += ch;
        if (line.size() > DdeMaxLine) return false;
    }
}

} // namespace

// Delivers one command over a connection of its own. ddeNoServer is kept for the case that nobody
// listens, since HandleDdeSendFlag starts an instance on that result alone. Error is written only
// on failure and may be null.
TDdeResult DdeClientExecute(std::string_view App, std::string_view Topic, std::string_view Command,
                            int TimeoutMs, std::string* Error) {
    std::string err;
    auto fail = [&](TDdeResult r, std::string text) {
        if (Error) *Error = std::move(text);
        return r;
    };
    if (Command.size() > DdeMaxMessage) return fail(ddeFailed, "Befehl zu lang");
    std::string path = DdeSocketPath(App, Topic, err);
    if (path.empty()) return fail(ddeFailed, err);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return fail(ddeFailed, SysErrorMessage(errno));
    // Closes the descriptor on every return below.
    struct TClose {
        int Fd;
        ~TClose() { ::close(Fd); }
    } closer{fd};
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        int e = errno;
        // ENOENT means there is no socket file, ECONNREFUSED that one exists but nobody listens on
        // it.
        if (e == ENOENT || e == ECONNREFUSED) return fail(ddeNoServer, SysErrorMessage(e));
        return fail(ddeFailed, SysErrorMessage(e));
    }
    // The folder is private, but the other end must still prove it is ours.
    if (!PeerIsSameUser(fd))
        return fail(ddeRefused, "Der DDE-Server läuft unter einem anderen Benutzer");
    std::string line;
    if (!WriteAll(fd, Format("INITIATE %s %s\n", App, Topic)) || !ReadLine(fd, line, TimeoutMs))
        return fail(ddeFailed, "Keine Antwort auf INITIATE");
    if (line != "ACK") return fail(ddeRefused, "INITIATE abgelehnt");
    // The count is in bytes and the command follows without a line end; the server relies on the
    // count to find where it stops.
    if (!WriteAll(fd, Format("EXECUTE %u\n", unsigned(Command.size()))) || !WriteAll(fd, Command) ||
        !ReadLine(fd, line, TimeoutMs) || line != "ACK")
        return fail(ddeFailed, "EXECUTE nicht bestätigt");
    // The command has been acknowledged by now, so a missing reply to TERMINATE does not turn the
    // result into a failure.
    if (WriteAll(fd, "TERMINATE\n")) ReadLine(fd, line, TimeoutMs);
    return ddeOk;
}

// ---- the launcher flag

bool HasControlByte(std::string_view s) {
    // The bytes are taken as unsigned: as signed values those of UTF-8 letters such as "ä" would
    // be negative and pass for control characters.
    for (unsigned char ch : s)
        if (ch < 0x20 || ch == 0x7F) return true;
    return false;
}

// Turns the launcher's arguments into command strings. With Cwd "/w", "open a.txt b.txt" gives
// [open("/w/a.txt")] and [open("/w/b.txt")], one command per file, while printto yields a single
// command. Commands is meant for use only when the result is true.
bool BuildDdeCommands(const std::vector<std::string>& Args, const std::string& Cwd,
                      std::vector<std::string>& Commands, std::string& Error) {
    Commands.clear();
    if (Args.size() < 2) {
        Error = "Aufruf: kestrix -dde-send open|print DATEI ... | printto DATEI DRUCKER TREIBER "
                "ANSCHLUSS";
        return false;
    }
    const std::string& verb = Args[0];
    // Names are made absolute here, because the receiving instance may have another working
    // directory.
    auto absolute = [&](const std::string& f) {
        return ExpandFileName(!f.empty() && f[0] == '/' ? f
                                                        : IncludeTrailingPathDelimiter(Cwd) + f);
    };
    auto checked = [&](const std::string& text, const char* what) {
        // The arguments stand between quotation marks without any escaping, so a mark inside one
        // would end it early.
        if (text.find('"') != std::string::npos) {
            Error = Format("%s \"%s\" enthält ein Anführungszeichen und kann nicht an die laufende "
                           "Instanz übergeben werden.",
                           what, text);
            return false;
        }
        if (HasControlByte(text)) {
            Error = Format("%s \"%s\" enthält ein Steuerzeichen und kann nicht an die laufende "
                           "Instanz übergeben werden.",
                           what, text);
            return false;
        }
        return true;
    };
    if (verb == "open" || verb == "print") {
        for (size_t i = 1; i < Args.size(); ++i) {
            std::string f = absolute(Args[i]);
            if (!checked(f, "Der Dateiname")) return false;
            Commands.push_back(Format("[%s(\"%s\")]", verb, f));
        }
    } else if (verb == "printto") {
        if (Args.size() > 5) {
            Error = "printto erwartet DATEI DRUCKER TREIBER ANSCHLUSS";
            return false;
        }
        std::vector<std::string> a(Args.begin() + 1, Args.end());
        // Missing printer arguments become empty strings, so the command has four in every case:
        // "printto a.txt P" in "/w" gives [printto("/w/a.txt","P","","")].
        a.resize(4);
        a[0] = absolute(a[0]);
        if (!checked(a[0], "Der Dateiname") || !checked(a[1], "Der Druckername") ||
            !checked(a[2], "Der Treibername") || !checked(a[3], "Der Anschluss"))
            return false;
        Commands.push_back(
            Format("[printto(\"%s\",\"%s\",\"%s\",\"%s\")]", a[0], a[1], a[2], a[3]));
    } else {
        Error = Format("Unbekanntes Verb \"%s\" (erwartet: open, print, printto)", verb);
        return false;
    }
    for (const auto& c : Commands)
        if (c.size() > DdeMaxCommand) {
            Error =
                Format("Der Befehl %s ist länger als %d Zeichen und würde abgeschnitten ankommen.",
                       c, int(DdeMaxCommand));
            // One command that is too long drops the whole list, so none of the files is sent.
            Commands.clear();
            return false;
        }
    return true;
}

namespace {

// Starts this same program with "/dde" and returns without waiting for it; true means only that
// the process was created, not that it listens yet.
bool SpawnDdeInstance(std::string& err) {
    std::string exe = ExeFileName();
    if (exe.empty()) {
        err = "Das eigene Programm ist nicht auffindbar";
        return false;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // A session of its own detaches the instance from the launcher's terminal, so it can outlive
    // it; its standard input is /dev/null for the same reason.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    std::string flag = "/dde";
    char* argv[] = {exe.data(), flag.data(), nullptr};
    pid_t pid;
    int r = posix_spawn(&pid, exe.c_str(), &fa, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    if (r != 0) {
        // posix_spawn returns the error number itself, so r is reported rather than errno.
        err = Format("%s kann nicht gestartet werden: %s", exe, SysErrorMessage(r));
        return false;
    }
    return true;
}

} // namespace

// Returns -1 when the flag is absent and the program should start as usual, 0 when all commands
// were acknowledged, 1 when starting or delivery failed and 2 for wrong arguments. Commands go out
// in order and the first failure ends the run; those sent before it stay delivered.
int HandleDdeSendFlag(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "-dde-send") != 0) return -1;
    std::vector<std::string> args(argv + 2, argv + argc);
    char cwd[4096];
    std::string here = getcwd(cwd, sizeof cwd) ? cwd : "/";
    std::vector<std::string> commands;
    std::string err;
    if (!BuildDdeCommands(args, here, commands, err)) {
        std::fprintf(stderr, "kestrix: %s\n", err.c_str());
        return 2;
    }
    std::string app = DdeApplicationName();
    bool started = false;
    for (const auto& cmd : commands) {
        TDdeResult r = DdeClientExecute(app, "system", cmd, 5000, &err);
        // An instance is started at most once per call, and later commands go to the same one.
        if (r == ddeNoServer && !started) {
            if (!SpawnDdeInstance(err)) {
                std::fprintf(stderr, "kestrix: %s\n", err.c_str());
                return 1;
            }
            started = true;
            // The new instance needs a moment to listen.
            for (int i = 0; i < 150 && r == ddeNoServer; ++i) {
                // 150 rounds of 100 ms wait about 15 seconds in total. A command is repeated only
                // while nobody listens; any other result ends the loop, so one that may have
                // arrived is not sent twice.
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                r = DdeClientExecute(app, "system", cmd, 5000, &err);
            }
        }
        if (r != ddeOk) {
            std::fprintf(stderr, "kestrix: %s konnte nicht übergeben werden: %s\n", cmd.c_str(),
                         err.c_str());
            return 1;
        }
    }
    return 0;
}

// ---- atoms

namespace {
// A name with the number of times it was added; the entry goes when Refs falls to 0.
struct TAtom {
    std::string Name;
    int Refs;
};
std::map<uint16_t, TAtom>& Atoms() {
    static std::map<uint16_t, TAtom> a;
    return a;
}
} // namespace

// Names are compared without regard to case; 0 means not found, which is never a valid id because
// they start at 0xC000.
uint16_t GlobalFindAtom(std::string_view Name) {
    for (auto& [id, a] : Atoms())
        if (SameText(a.Name, Name)) return id;
    return 0;
}

// Adding a known name returns its id and counts one more reference: "Foo" and then "FOO" both give
// 0xC000 in an empty table, the name stays "Foo", and two deletes are needed to remove it. Empty
// names and those over 255 bytes give 0.
uint16_t GlobalAddAtom(std::string_view Name) {
    if (Name.empty() || Name.size() > 255) return 0;
    if (uint16_t id = GlobalFindAtom(Name)) {
        ++Atoms()[id].Refs;
        return id;
    }
    // Takes the lowest free id, so the id of a deleted atom can come back for another name.
    uint16_t id = 0xC000;
    while (Atoms().count(id)) {
        // Stops at the last id before the 16-bit counter would wrap round to 0; a full table holds
        // 0x4000 atoms.
        if (id == 0xFFFF) return 0;
        ++id;
    }
    Atoms()[id] = TAtom{std::string(Name), 1};
    return id;
}

std::string GlobalGetAtomName(uint16_t Atom) {
    auto it = Atoms().find(Atom);
    return it == Atoms().end() ? std::string() : it->second.Name;
}

// The result is 0 on success and the atom itself when it is unknown. Each call takes back one
// GlobalAddAtom.
uint16_t GlobalDeleteAtom(uint16_t Atom) {
    auto it = Atoms().find(Atom);
    if (it == Atoms().end()) return Atom;
    if (--it->second.Refs == 0) Atoms().erase(it);
    return 0;
}

} // namespace vcl
