/*
 * Turns SIGTERM and SIGINT into calls on the Qt event loop by way of a pipe. The signal handler
 * writes one byte, a socket notifier wakes on the read end, and its slot empties the pipe and
 * calls the stored function with each number. Pipe and state are process-wide, so one function is
 * installed at a time and a new install first removes the old one.
 */
#include "Signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <memory>

namespace vcl {

namespace {

int gPipe[2] = {-1, -1};

struct TState {
    std::function<void(int)> Handler;
    std::unique_ptr<QSocketNotifier> Notifier;
};

TState& State() {
    static TState s;
    return s;
}

extern "C" void OnTerminationSignal(int sig) {
    // The write may change errno, which the interrupted code could be about to read.
    int saved = errno;
    unsigned char b = static_cast<unsigned char>(sig);
    if (gPipe[1] >= 0) (void)!::write(gPipe[1], &b, 1);
    errno = saved;
}

} // namespace

bool InstallTerminationHandler(std::function<void(int Signal)> Handler) {
    if (!QCoreApplication::instance()) return false;
    RemoveTerminationHandler();
    if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        gPipe[0] = gPipe[1] = -1;
        return false;
    }
    TState& s = State();
    s.Handler = std::move(Handler);
    s.Notifier = std::make_unique<QSocketNotifier>(gPipe[0], QSocketNotifier::Read);
    QObject::connect(s.Notifier.get(), &QSocketNotifier::activated, s.Notifier.get(), [] {
        unsigned char b;
        while (::read(gPipe[0], &b, 1) == 1)
            if (State().Handler) State().Handler(int(b));
    });
    struct sigaction sa {};
    sa.sa_handler = OnTerminationSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    return true;
}

void RemoveTerminationHandler() {
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    TState& s = State();
    // The notifier goes before the descriptor it watches is closed below.
    s.Notifier.reset();
    s.Handler = nullptr;
    for (int& fd : gPipe) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

} // namespace vcl
