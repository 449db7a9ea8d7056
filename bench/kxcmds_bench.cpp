// One keystroke in the default command table (ns): a hit at the top of the
// table, a key that matches nothing (the whole table scanned), a hit near
// its end, and a two-stroke sequence (both strokes).
#include "kxtextedit/KXCmds.h"

#include <benchmark/benchmark.h>

namespace {

void BM_MatchCommand(benchmark::State& state, uint16_t key, vcl::TShiftState shift) {
    kx::TKXCommandList table;
    kx::LoadDefaultCommands(&table);
    for (auto _ : state) {
        uint16_t k = key;
        benchmark::DoNotOptimize(table.MatchCommand(k, shift));
    }
}
BENCHMARK_CAPTURE(BM_MatchCommand, Up_first, vcl::VK_UP, vcl::TShiftState{});
BENCHMARK_CAPTURE(BM_MatchCommand, plain_letter_miss, uint16_t('A'), vcl::TShiftState{});
BENCHMARK_CAPTURE(BM_MatchCommand, CtrlShiftF8_late, vcl::VK_F8,
                  vcl::TShiftState{vcl::ssCtrl, vcl::ssShift});

void BM_MatchTwoStrokes(benchmark::State& state) {
    kx::TKXCommandList table;
    kx::LoadDefaultCommands(&table);
    for (auto _ : state) {
        uint16_t k = 'K';
        table.MatchCommand(k, {vcl::ssCtrl});
        k = '5';
        benchmark::DoNotOptimize(table.MatchCommand(k, {}));
    }
}
BENCHMARK(BM_MatchTwoStrokes);

} // namespace

BENCHMARK_MAIN();
