// The cost of drawing the boards on their images, without a window.
#include <array>

#include <benchmark/benchmark.h>

#include <QPainter>

#include "qt/QtBoardCanvas.h"
#include "qt/ZoomedPicture.h"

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

// The two boards as the window shows them at a zoom factor: each repaint the canvas
// asks for enlarges the changed part and paints it on a screen image (Format_RGB32,
// as an X11 backing store of 24-bit colour), as the board's view does.
class BoardsOnScreen {
public:
    BoardsOnScreen(QtBoardCanvas& canvas, int factor) : boards_{Board(canvas.Shown(0)), Board(canvas.Shown(1))}
    {
        for (int player : {0, 1}) {
            Board& board = boards_[static_cast<std::size_t>(player)];
            board.picture.SetFactor(factor);
            board.screen = QImage(board.picture.Size(), QImage::Format_RGB32);
            canvas.SetRepaintHandlers(
                player,
                [&board](const QRect& changed) {
                    QPainter painter(&board.screen);
                    board.picture.Paint(painter, board.picture.Refresh(changed));
                },
                {});
        }
    }
    BoardsOnScreen(const BoardsOnScreen&) = delete;
    BoardsOnScreen& operator=(const BoardsOnScreen&) = delete;

    const QImage& Screen(int player) const { return boards_[static_cast<std::size_t>(player)].screen; }

private:
    struct Board {
        explicit Board(const QImage& shown) : picture(shown) {}
        ZoomedPicture picture;
        QImage screen;
    };
    std::array<Board, 2> boards_;
};

// One tick of a two-player match on screen at ×1, ×2 and ×3: each board's off-screen
// image is copied to the screen one, its pair drawn over it 4 pixels lower than the
// tick before, and the changed part enlarged and painted.
void BM_TickOnScreen(benchmark::State& state)
{
    QtBoardCanvas canvas;
    BoardsOnScreen screen(canvas, static_cast<int>(state.range(0)));
    for (int player : {0, 1}) {
        canvas.CopyBackToWork(player);
        canvas.CopyWorkToShown(player);
        canvas.RepaintShown(player);
    }
    int fall = 0;
    for (auto _ : state) {
        for (int player : {0, 1}) {
            canvas.CopyWorkToShown(player);
            canvas.DrawCellOnShown(player, 1 + player, 96, 68 + fall);
            canvas.DrawCellOnShown(player, 3, 96, 100 + fall);
            canvas.RepaintShown(player);
        }
        fall = (fall + 4) % 192;
        benchmark::DoNotOptimize(screen.Screen(0).constBits());
        benchmark::DoNotOptimize(screen.Screen(1).constBits());
    }
}
BENCHMARK(BM_TickOnScreen)->DenseRange(1, 3);

// A tick in which one board was rebuilt (a landing, a blink of erased cells, a step
// of a chain), on screen at ×1, ×2 and ×3: the whole board is enlarged and painted.
void BM_BoardRebuildOnScreen(benchmark::State& state)
{
    QtBoardCanvas canvas;
    BoardsOnScreen screen(canvas, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        canvas.CopyBackToWork(0);
        for (int column = 0; column < 7; ++column)
            for (int row = 0; row < 10; ++row)
                canvas.DrawCellOnWork(0, 1 + (column + row) % 6, 32 * column, 32 * row);
        canvas.CopyWorkToShown(0);
        canvas.RepaintShown(0);
        benchmark::DoNotOptimize(screen.Screen(0).constBits());
    }
}
BENCHMARK(BM_BoardRebuildOnScreen)->DenseRange(1, 3);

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
