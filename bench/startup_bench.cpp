// Start-up latency: from starting the kestrix process until its first frame
// with a 10 MB C file has painted, in milliseconds. The program runs on the
// offscreen platform and, asked by KESTRIX_EXIT_AFTER_FIRST_PAINT, writes one
// line to stdout when the first document view has painted and ends.
//
// Opening from the recent-files list: kestrix starts without a file, puts the
// 100 MB file given by KESTRIX_OPEN_RECENT on top of the list and clicks it;
// it reports the milliseconds from the click to the file's first painted
// screen ("painted 123.4").
#include "Corpus.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

std::string KestrixPath() {
    if (const char* p = std::getenv("KESTRIX_BIN")) return p;
    // bench/startup_bench -> src/kestrix/kestrix in the same build tree.
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    return (self.parent_path().parent_path() / "src/kestrix/kestrix").string();
}

// Runs kestrix FILE once; the milliseconds until it reported its first paint,
// or a negative value when it did not.
// With a recent file, the figure kestrix reported (click to paint).
double RunOnce(const std::string& exe, const std::string& file, const std::string& configDir,
               const std::string& recent = "") {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    std::string cfg = "XDG_CONFIG_HOME=" + configDir;
    std::string data = "XDG_DATA_HOME=" + configDir;
    std::string run = "XDG_RUNTIME_DIR=" + configDir;
    std::vector<std::string> envs = {"QT_QPA_PLATFORM=offscreen",
                                     "KESTRIX_EXIT_AFTER_FIRST_PAINT=1", cfg, data, run};
    if (!recent.empty()) envs.push_back("KESTRIX_OPEN_RECENT=" + recent);
    for (char** e = environ; *e; ++e) {
        std::string_view v(*e);
        if (v.starts_with("QT_QPA_PLATFORM=") || v.starts_with("XDG_CONFIG_HOME=") ||
            v.starts_with("XDG_DATA_HOME=") || v.starts_with("XDG_RUNTIME_DIR="))
            continue;
        envs.emplace_back(v);
    }
    std::vector<char*> envp;
    for (auto& e : envs) envp.push_back(e.data());
    envp.push_back(nullptr);
    // Without a file the editor offers a new document in the File-New
    // dialog; the recent-files run starts with nothing (/NoLogo) instead.
    std::string a0 = exe, a1 = file.empty() ? "/NoLogo" : file;
    char* argv[] = {a0.data(), a1.data(), nullptr};

    auto t0 = std::chrono::steady_clock::now();
    pid_t pid;
    int rc = posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&fa);
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        return -1;
    }
    double ms = -1;
    pollfd p{out[0], POLLIN, 0};
    char buf[256] = {};
    if (poll(&p, 1, 60000) > 0 && read(out[0], buf, sizeof buf - 1) > 0) {
        ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                 .count();
        if (!recent.empty()) ms = std::strncmp(buf, "painted ", 8) == 0 ? std::atof(buf + 8) : -1;
    }
    close(out[0]);
    kill(pid, SIGTERM);
    int status;
    waitpid(pid, &status, 0);
    return ms;
}

// Runs kestrix once per iteration on a generated C file of Size bytes: given
// on the command line, or (Recent) opened from the recent-files list.
void RunSeries(benchmark::State& state, size_t Size, bool Recent, const char* Counter) {
    const std::string exe = KestrixPath();
    if (access(exe.c_str(), X_OK) != 0) {
        state.SkipWithError(("kestrix not found at " + exe + " (set KESTRIX_BIN)").c_str());
        return;
    }
    const std::string file = kxbench::WriteTempFile(kxbench::MakeCLikeText(Size), ".c");
    char tmpl[] = "/tmp/kxstartupXXXXXX";
    std::string configDir = mkdtemp(tmpl) ? tmpl : "/tmp";
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        double ms = Recent ? RunOnce(exe, "", configDir, file) : RunOnce(exe, file, configDir);
        if (ms < 0) {
            state.SkipWithError("kestrix did not report a painted frame");
            break;
        }
        state.SetIterationTime(ms / 1000.0);
        total += ms;
        ++runs;
    }
    if (runs > 0) state.counters[Counter] = total / runs;
    std::filesystem::remove(file);
    std::filesystem::remove_all(configDir);
}

void BM_StartupToFirstPaint10MB(benchmark::State& state) {
    RunSeries(state, 10 << 20, false, "ms_to_first_paint");
}
BENCHMARK(BM_StartupToFirstPaint10MB)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_OpenRecentFile100MB(benchmark::State& state) {
    RunSeries(state, size_t(100) << 20, true, "ms_click_to_first_paint");
}
BENCHMARK(BM_OpenRecentFile100MB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
