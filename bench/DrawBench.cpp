// The cost of drawing the boards on their images, without a window.
#include <benchmark/benchmark.h>

#include "qt/QtBoardCanvas.h"

namespace {

// One tick of a two-player match whose boards need no rebuild: each board's
// off-screen image is copied to the screen image and its pair is drawn over it.
void BM_TickWithoutRebuild(benchmark::State& state)
{
    QtBoardCanvas canvas;
    for (int player : {0, 1})
        canvas.CopyBackToWork(player);
    for (auto _ : state) {
        for (int player : {0, 1}) {
            canvas.CopyWorkToShown(player);
            canvas.DrawCellOnShown(player, 1 + player, 96, 100);
            canvas.DrawCellOnShown(player, 3, 96, 68);
        }
        benchmark::DoNotOptimize(canvas.Shown(0).constBits());
        benchmark::DoNotOptimize(canvas.Shown(1).constBits());
    }
}
BENCHMARK(BM_TickWithoutRebuild);

// A board rebuilt: the background, then all 70 visible cells drawn masked.
void BM_BoardRebuild(benchmark::State& state)
{
    QtBoardCanvas canvas;
    for (auto _ : state) {
        canvas.CopyBackToWork(0);
        for (int column = 0; column < 7; ++column)
            for (int row = 0; row < 10; ++row)
                canvas.DrawCellOnWork(0, 1 + (column + row) % 6, 32 * column, 32 * row);
        benchmark::DoNotOptimize(canvas.Work(0).constBits());
    }
}
BENCHMARK(BM_BoardRebuild);

// One masked sprite of 32 × 32.
void BM_MaskedSprite(benchmark::State& state)
{
    QtBoardCanvas canvas;
    for (auto _ : state) {
        canvas.DrawCellOnShown(0, 2, 64, 64);
        benchmark::DoNotOptimize(canvas.Shown(0).constBits());
    }
}
BENCHMARK(BM_MaskedSprite);

}  // namespace

BENCHMARK_MAIN();
