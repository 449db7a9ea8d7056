/*
 * Tests the DDE channel end to end: the server on its Unix socket, the sending side that hands
 * file names to it, the building of commands and the atom table. The server runs on the test's own
 * Qt event loop, so whatever waits for it, a reply or a child process, has to keep processing
 * events. The fixture points XDG_RUNTIME_DIR at a temporary folder and collects executed commands
 * and debug messages, against which the tests compare. Hand-written conversations go through a raw
 * socket client in this process, while the real sender runs as a separate probe program.
 */
#include "TempDir.h"
#include "platform/core/Debug.h"
#include "platform/os/Dde.h"
#include "platform/os/OsPaths.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <cstring>
#include <fstream>
#include <sstream>

// Passed to the probe, so that it inherits XDG_RUNTIME_DIR and the KX_PROBE_ variables and looks
// for its socket where the tests put theirs.
extern char** environ;

using namespace vcl;

namespace {

// Made on the first call and shared by later tests. QCoreApplication keeps references to argc and
// argv, so these must be static too.
QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "os_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Members are destroyed in reverse order, so RuntimeVar goes before the folder its value names.
class Dde : public ::testing::Test {
protected:
    TTempDir Runtime;
    std::optional<TEnvVar> RuntimeVar;
    std::vector<std::string> Executed;
    std::vector<std::string> Debug;
    TDebugSink OldSink;
    void SetUp() override {
        App();
        chmod(Runtime.Path.c_str(), 0700);
        RuntimeVar.emplace("XDG_RUNTIME_DIR", Runtime.Path);
        // The sink captures this fixture, so TearDown has to put the old one back before the
        // fixture is destroyed.
        OldSink = SetDebugSink([this](std::string_view t) { Debug.emplace_back(t); });
    }
    void TearDown() override { SetDebugSink(OldSink); }
    // Runs for the full time. It serves checks that something did not happen, where there is no
    // condition to wait for.
    void Pump(int ms = 50) {
        QDeadlineTimer t(ms);
        while (!t.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // The condition is evaluated once more at the end, so one that came true in the last pass
    // still counts after the deadline.
    template <typename F> bool PumpUntil(F cond, int ms = 5000) {
        QDeadlineTimer t(ms);
        while (!cond() && !t.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return cond();
    }
    // The handler refers to the fixture, so the server must not outlive the test body. A failing
    // ASSERT leaves only this helper, not the calling test.
    void Serve(TDdeServer& s) {
        s.OnExecute = [this](const std::string& c) {
            Executed.push_back(c);
            return true;
        };
        ASSERT_TRUE(s.Start()) << s.ErrorText();
    }
};

// A raw client on the server's socket, for conversations the real client never has.
class TRawClient {
public:
    explicit TRawClient(const std::string& path) {
        Fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strcpy(a.sun_path, path.c_str());
        // The kernel completes the connection from the listen queue, so this succeeds before the
        // server has accepted and needs no event processing.
        Connected = ::connect(Fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~TRawClient() { ::close(Fd); }
    // The server may already have hung up; without MSG_NOSIGNAL the write would then raise SIGPIPE
    // and end the test program.
    void Send(const std::string& s) { (void)::send(Fd, s.data(), s.size(), MSG_NOSIGNAL); }
    // What the server sent until it closed or went quiet; Closed tells which.
    std::string Receive(Dde& t, bool& Closed) {
        std::string got;
        Closed = false;
        // The limit covers the whole wait and is not renewed by arriving data. A server that keeps
        // the connection open therefore costs the full 1500 ms and leaves Closed false.
        QDeadlineTimer deadline(1500);
        while (!deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            pollfd p{Fd, POLLIN, 0};
            // The short poll alternates with event processing, because the server can only read
            // and answer while this thread runs the loop.
            if (::poll(&p, 1, 5) <= 0) continue;
            char buf[256];
            ssize_t n = ::recv(Fd, buf, sizeof buf, 0);
            if (n <= 0) {
                Closed = true;
                break;
            }
            got.append(buf, size_t(n));
        }
        return got;
    }
    int Fd;
    bool Connected = false;
};

// A whole conversation from this process (the server runs on our own event
// loop, so the blocking client cannot be used here).
std::string Converse(Dde& t, const std::string& path, const std::string& cmd) {
    TRawClient c(path);
    // Everything is sent at once, without waiting for the ACKs. The byte count marks where the
    // command ends, so no newline follows it: "x" is sent as "EXECUTE 1", a newline, then
    // "xTERMINATE".
    c.Send("INITIATE kestrix system\nEXECUTE " + std::to_string(cmd.size()) + "\n" + cmd +
           "TERMINATE\n");
    bool closed = false;
    return c.Receive(t, closed);
}

// An empty result means the variable is unset, and the tests that need the probe skip themselves.
std::string Probe() {
    const char* p = std::getenv("KX_DDE_PROBE");
    return p ? p : "";
}

// Runs the probe with args in dir; returns its exit code, pumping our events meanwhile.
int RunProbe(Dde* t, const std::vector<std::string>& args, const std::string& dir,
             std::string* errText = nullptr) {
    std::string exe = Probe();
    std::vector<std::string> a{exe};
    a.insert(a.end(), args.begin(), args.end());
    // Holds pointers into the strings of a, which must not change from here until the spawn.
    std::vector<char*> argv;
    for (auto& s : a) argv.push_back(s.data());
    argv.push_back(nullptr);
    std::string errFile = dir + "/probe.err";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The child changes folder before it executes, so relative file arguments count from dir, as
    // would a relative path to the probe itself.
    posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
    posix_spawn_file_actions_addopen(&fa, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid;
    int rc = posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // The helper's own results are negative to stay apart from exit codes 0 to 255: -100 not
    // started, -101 killed after 20 seconds, -102 ended by a signal.
    if (rc != 0) return -100;
    int status = 0;
    QDeadlineTimer deadline(20000);
    // A blocking wait would stall both sides, since the probe may be waiting for the server on
    // this event loop.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (deadline.hasExpired()) {
            kill(pid, SIGKILL);
            // Collects the killed child, which would otherwise remain as a zombie.
            waitpid(pid, &status, 0);
            return -101;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    if (errText) *errText = kxtest::ReadFileBytes(errFile);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -102;
}

} // namespace

TEST_F(Dde, ConversationRunsTheCommandAfterTheAck) {
    TDdeServer s("kestrix", "system");
    Serve(s);
    struct stat st;
    ASSERT_EQ(stat(ExtractFileDir(s.SocketPath()).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "the socket's folder is owner-only";
    EXPECT_EQ(s.SocketPath(), Runtime.Path + "/kestrix/kestrix.system");

    TRawClient c(s.SocketPath());
    ASSERT_TRUE(c.Connected);
    const std::string cmd = "[open(\"/tmp/a b.c\")]";
    c.Send("INITIATE KESTRIX System\nEXECUTE " + std::to_string(cmd.size()) + "\n" + cmd +
           "TERMINATE\n");
    bool closed = false;
    // One ACK answers INITIATE, the second EXECUTE, and TERMINATE is the server's own goodbye.
    EXPECT_EQ(c.Receive(*this, closed), "ACK\nACK\nTERMINATE\n") << "names compare ignoring case";
    EXPECT_TRUE(closed);
    EXPECT_EQ(Executed, (std::vector<std::string>{"[open(\"/tmp/a b.c\")]"}));
}

TEST_F(Dde, ForgedConversationsAreRefused) {
    TDdeServer s("kestrix", "system");
    Serve(s);
    // Answer is all that arrives before the hang-up. A conversation refused at its first request
    // gets NACK; one refused after a good INITIATE shows only the ACK for that, then the close.
    struct Row {
        const char* Name;
        std::string Send;
        const char* Answer;
    };
    const Row rows[] = {
        {"wrong application", "INITIATE other system\n", "NACK\n"},
        {"wrong topic", "INITIATE kestrix files\n", "NACK\n"},
        {"execute without initiate", "EXECUTE 4\nabcd", "NACK\n"},
        {"oversized execute", "INITIATE kestrix system\nEXECUTE 5000\n", "ACK\n"},
        {"negative length", "INITIATE kestrix system\nEXECUTE -1\n", "ACK\n"},
        {"hexadecimal length", "INITIATE kestrix system\nEXECUTE $4\nabcd", "ACK\n"},
        {"length with a sign", "INITIATE kestrix system\nEXECUTE +4\nabcd", "ACK\n"},
        {"length with a prefix", "INITIATE kestrix system\nEXECUTE 0x4\nabcd", "ACK\n"},
        {"unknown request", "INITIATE kestrix system\nPOKE x\n", "ACK\n"},
        {"endless line", std::string(600, 'x'), ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        TRawClient c(s.SocketPath());
        ASSERT_TRUE(c.Connected);
        c.Send(r.Send);
        bool closed = false;
        EXPECT_EQ(c.Receive(*this, closed), r.Answer);
        EXPECT_TRUE(closed) << "the server hangs up";
    }
    // Checked after all rows, so none of the odd spellings of the length 4 was accepted and led to
    // "abcd" being run.
    EXPECT_TRUE(Executed.empty());
}

TEST_F(Dde, IdleConnectionsAreCapped) {
    TDdeServer s("kestrix", "system");
    Serve(s);
    std::vector<std::unique_ptr<TRawClient>> idle;
    for (size_t i = 0; i < DdeMaxConnections; ++i)
        idle.push_back(std::make_unique<TRawClient>(s.SocketPath()));
    // Lets the server accept the idle clients first, so that they hold every place when the extra
    // one is handled.
    Pump(100);
    TRawClient extra(s.SocketPath());
    extra.Send("INITIATE kestrix system\n");
    bool closed = false;
    EXPECT_EQ(extra.Receive(*this, closed), "");
    EXPECT_TRUE(closed);
    idle.clear();
    // The server has to notice the hang-ups before it can give the places away again.
    Pump(100);
    EXPECT_EQ(Converse(*this, s.SocketPath(), "x"), "ACK\nACK\nTERMINATE\n")
        << "room again once they are gone";
}

TEST_F(Dde, LongCommandsAreCutAtTheReceiverLimit) {
    TDdeServer s("kestrix", "system");
    Serve(s);
    // 600 bytes are accepted and acknowledged in full but reach the handler shortened, unlike the
    // 5000 of the refusal test, which end the conversation.
    std::string cmd(600, 'y');
    EXPECT_EQ(Converse(*this, s.SocketPath(), cmd), "ACK\nACK\nTERMINATE\n");
    ASSERT_TRUE(PumpUntil([&] { return !Executed.empty(); }));
    EXPECT_EQ(Executed[0], std::string(DdeMaxCommand, 'y'));
}

TEST_F(Dde, DisabledWindowAcknowledgesButDoesNotRun) {
    TDdeServer s("kestrix", "system");
    Serve(s);
    bool enabled = false;
    s.EnabledCheck = [&] { return enabled; };
    EXPECT_EQ(Converse(*this, s.SocketPath(), "[open(\"x\")]"), "ACK\nACK\nTERMINATE\n");
    Pump();
    EXPECT_TRUE(Executed.empty());
    EXPECT_EQ(Debug,
              (std::vector<std::string>{
                  "Warning: DDE command \"[open(\"x\")]\" ignored because window is disabled."}));
    enabled = true;
    // The client's answer stays the same when the handler fails: the ACK confirms receipt, and the
    // failure appears only in the debug output.
    s.OnExecute = [](const std::string&) { return false; };
    Debug.clear();
    EXPECT_EQ(Converse(*this, s.SocketPath(), "[bad]"), "ACK\nACK\nTERMINATE\n");
    Pump();
    EXPECT_EQ(Debug, (std::vector<std::string>{"Error: failed To Execute DDE command \"[bad]\"."}));
}

TEST_F(Dde, OneServerPerUserAndUnsafeFoldersAreRefused) {
    TDdeServer a("kestrix", "system");
    Serve(a);
    TDdeServer b("kestrix", "system");
    EXPECT_FALSE(b.Start());
    EXPECT_NE(b.ErrorText().find("andere Instanz"), std::string::npos) << b.ErrorText();
    a.Stop();
    // The blocking client can be used here because no server on this event loop has to answer it.
    EXPECT_EQ(DdeClientExecute("kestrix", "system", "x", 500), ddeNoServer);

    chmod((Runtime.Path + "/kestrix").c_str(), 0755);
    TDdeServer c("kestrix", "system");
    EXPECT_FALSE(c.Start()) << "a folder others can enter is not used";
    EXPECT_NE(c.ErrorText().find("nicht privat"), std::string::npos) << c.ErrorText();
    // The client checks the folder as well, and reports it differently from a missing server.
    EXPECT_EQ(DdeClientExecute("kestrix", "system", "x", 500), ddeFailed);
}

TEST_F(Dde, AnotherUsersConnectionIsRefused) {
    if (getuid() != 0) GTEST_SKIP() << "needs root to act as a second user";
    TDdeServer s("kestrix", "system");
    Serve(s);
    std::string path = s.SocketPath();
    // The private folder alone keeps another user out...
    pid_t pid = fork();
    if (pid == 0) {
        // The group must go first, since after setuid the process may no longer change it. The
        // child leaves through _exit so that it does not run on into the test framework.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(10);
        TRawClient c(path);
        _exit(c.Connected ? 11 : (errno == EACCES ? 0 : 12));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the folder lets the other user in";
    // ...and should it ever be opened up, the peer check still refuses.
    chmod(Runtime.Path.c_str(), 0755);
    chmod((Runtime.Path + "/kestrix").c_str(), 0777);
    chmod(path.c_str(), 0777);
    int pipefd[2];
    ASSERT_EQ(pipe(pipefd), 0);
    pid = fork();
    if (pid == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(10);
        TRawClient c(path);
        if (!c.Connected) _exit(13);
        c.Send("INITIATE kestrix system\nEXECUTE 3\nabc");
        char buf[16];
        pollfd p{c.Fd, POLLIN, 0};
        int got = 0;
        if (::poll(&p, 1, 3000) > 0) got = int(::recv(c.Fd, buf, sizeof buf, 0));
        _exit(got > 0 ? 14 : 0); // 0: closed without an answer
    }
    close(pipefd[0]);
    close(pipefd[1]);
    QDeadlineTimer t(5000);
    // This time the connection reaches the server, so the parent has to process events while it
    // waits.
    while (waitpid(pid, &status, WNOHANG) == 0 && !t.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the server answered another user";
    EXPECT_TRUE(Executed.empty());
    // The message shows that the peer check made the refusal, not some other failure.
    EXPECT_EQ(Debug, (std::vector<std::string>{
                         "Warnung: DDE-Verbindung eines anderen Benutzers abgelehnt"}));
}

TEST_F(Dde, SendFlagHandsFilesToTheRunningInstance) {
    if (Probe().empty()) GTEST_SKIP() << "KX_DDE_PROBE not set";
    TTempDir work;
    // Bears the name the probe's sender looks for, so the commands arrive here and no new instance
    // is started.
    TDdeServer s("kx_dde_send_probe", "system");
    Serve(s);
    EXPECT_EQ(RunProbe(this, {"-dde-send", "open", "rel.c", "/abs/x.h"}, work.Path), 0);
    EXPECT_EQ(
        RunProbe(this, {"-dde-send", "printto", "sub/../p.c", "Laser", "drv", "LPT1:"}, work.Path),
        0);
    // Three commands from two runs: open sends one for each file, printto a single one with its
    // printer arguments.
    ASSERT_TRUE(PumpUntil([&] { return Executed.size() == 3; }));
    EXPECT_EQ(Executed, (std::vector<std::string>{
                            "[open(\"" + work.Path + "/rel.c\")]",
                            "[open(\"/abs/x.h\")]",
                            "[printto(\"" + work.Path + "/p.c\",\"Laser\",\"drv\",\"LPT1:\")]",
                        }))
        << "relative names are made absolute in the sender's folder";

    std::string err;
    EXPECT_EQ(RunProbe(this, {"-dde-send", "open", "a\"b.c"}, work.Path, &err), 2);
    EXPECT_NE(err.find("Anführungszeichen"), std::string::npos) << err;
    Pump();
    EXPECT_EQ(Executed.size(), 3u) << "a name with a double quote is not sent, not even cut";
}

TEST_F(Dde, SendFlagStartsAnInstanceWhenNoneAnswers) {
    if (Probe().empty()) GTEST_SKIP() << "KX_DDE_PROBE not set";
    for (bool early : {false, true}) {
        SCOPED_TRACE(early ? "server started before the application object"
                           : "server started on the event loop");
        TTempDir work;
        TEnvVar out("KX_PROBE_OUT", work / "received");
        std::optional<TEnvVar> e;
        if (early) e.emplace("KX_PROBE_EARLY", "1");
        // The probe, started with /dde, serves the one command and exits.
        EXPECT_EQ(RunProbe(this, {"-dde-send", "print", "f.c"}, work.Path), 0);
        std::string got;
        QDeadlineTimer t(10000);
        // The receiver is a separate process, so its file is polled; until it exists, getline
        // leaves got empty.
        while (got.empty() && !t.hasExpired()) {
            std::ifstream in(work / "received");
            std::getline(in, got);
            if (got.empty()) usleep(20000);
        }
        EXPECT_EQ(got, "[print(\"" + work.Path + "/f.c\")]");
        // Let the instance go before the next round starts another.
        QDeadlineTimer gone(5000);
        while (DdeClientExecute("kx_dde_send_probe", "system", "", 0) != ddeNoServer &&
               !gone.hasExpired())
            usleep(20000);
    }
}

TEST(DdeCommands, BuiltFromTheFlagsArguments) {
    std::vector<std::string> c;
    std::string err;
    ASSERT_TRUE(BuildDdeCommands({"open", "a.c", "/x/./y/../b.c"}, "/home/u", c, err));
    EXPECT_EQ(c, (std::vector<std::string>{"[open(\"/home/u/a.c\")]", "[open(\"/x/b.c\")]"}));
    ASSERT_TRUE(BuildDdeCommands({"printto", "/f"}, "/", c, err));
    // Missing printer, driver and port are filled in as empty strings, so the command has four
    // arguments either way.
    EXPECT_EQ(c, (std::vector<std::string>{"[printto(\"/f\",\"\",\"\",\"\")]"}));
    struct Bad {
        std::vector<std::string> Args;
        const char* Says;
    };
    const Bad bad[] = {
        {{"open", "a\"b"}, "Anführungszeichen"},
        {{"open", "a\nb"}, "Steuerzeichen"},
        {{"open", std::string("a\x01") + "b"}, "Steuerzeichen"},
        {{"printto", "/f", "La\"ser"}, "Druckername"},
        {{"open", "/" + std::string(600, 'n')}, "abgeschnitten"},
        {{"edit", "/f"}, "Unbekanntes Verb"},
        {{"open"}, "Aufruf"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.Says);
        EXPECT_FALSE(BuildDdeCommands(b.Args, "/", c, err));
        EXPECT_NE(err.find(b.Says), std::string::npos) << err;
        // On the first row c still holds the printto command from above, so this also shows that a
        // failure clears the list.
        EXPECT_TRUE(c.empty());
    }
    char a0[] = "kestrix", a1[] = "file.c";
    char* argv[] = {a0, a1, nullptr};
    EXPECT_EQ(HandleDdeSendFlag(2, argv), -1) << "without the flag the normal start goes on";
}

TEST(Atoms, CountReferencesAndIgnoreCase) {
    uint16_t a = GlobalAddAtom("kestrix");
    ASSERT_GE(a, 0xC000);
    // The same atom comes back with a second reference, which is why it takes two deletions below
    // to remove it.
    EXPECT_EQ(GlobalAddAtom("KESTRIX"), a);
    EXPECT_EQ(GlobalGetAtomName(a), "kestrix");
    uint16_t t = GlobalAddAtom("system");
    EXPECT_NE(t, a);
    EXPECT_EQ(GlobalDeleteAtom(a), 0);
    EXPECT_EQ(GlobalFindAtom("kestrix"), a) << "one reference left";
    EXPECT_EQ(GlobalDeleteAtom(a), 0);
    EXPECT_EQ(GlobalFindAtom("kestrix"), 0);
    // Zero means success; a failure returns the atom itself.
    EXPECT_EQ(GlobalDeleteAtom(a), a) << "deleting a missing atom fails";
    GlobalDeleteAtom(t);
}
