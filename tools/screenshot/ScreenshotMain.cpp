// vozerore2-screenshot: the picture of the game that the software centres show. It
// opens the real main window off screen, plays a two-player match with the keyboard
// (each player steers its pairs to columns drawn from a fixed sequence, so every run
// shows the same match), and saves the window as it looks at the first moment when
// both wells are about a quarter full and both falling pairs are in view:
//
//   vozerore2-screenshot <file.png>
//
// No music, no sound device, no settings file: the settings live in memory.
#include <cstdio>
#include <memory>
#include <random>

#include <QApplication>
#include <QKeyEvent>

#include "formats/IniFile.h"
#include "shell/Settings.h"
#include "window/TfrmMain.h"

namespace {

// The keys of one player under the default bindings.
struct PlayerKeys {
    Qt::Key left;
    Qt::Key right;
    Qt::Key drop;
    Qt::Key turn;
    Qt::KeyboardModifiers turnModifiers;
};

constexpr PlayerKeys kPlayerKeys[] = {
    {Qt::Key_S, Qt::Key_D, Qt::Key_X, Qt::Key_H, Qt::NoModifier},
    {Qt::Key_Left, Qt::Key_Right, Qt::Key_Down, Qt::Key_3, Qt::KeypadModifier},
};

constexpr int kCellSize = 32;
constexpr int kMostTicks = 3000;

// A key pressed and let go between two ticks: the game reads it as pressed once.
void Tap(QWidget& window, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(&window, &press);
    QApplication::sendEvent(&window, &release);
}

int FilledCells(const GameField& board)
{
    int filled = 0;
    for (int column = 1; column <= kColumns; ++column)
        for (int row = 1; row <= kVisibleRows; ++row)
            filled += board.Cell(column, row) != cell::Empty ? 1 : 0;
    return filled;
}

int HighestStack(const GameField& board)
{
    int highest = 0;
    for (int column = 1; column <= kColumns; ++column)
        for (int row = 1; row <= kVisibleRows; ++row)
            if (board.Cell(column, row) != cell::Empty && row > highest)
                highest = row;
    return highest;
}

bool InView(const MovingCharacter& pair) { return pair.y1 >= kCellSize && pair.y2 >= kCellSize; }

// Worth a picture: both wells about a quarter full, nobody near losing, both pairs
// falling in view, and something already erased.
bool WorthShowing(const GameManager& game)
{
    for (const GameField* board : {&game.board1P, &game.board2P})
        if (FilledCells(*board) < 16 || HighestStack(*board) > 7)
            return false;
    return game.board1P.removed + game.board2P.removed > 0 && !game.isStarting && !game.isGameOver &&
           InView(game.board1P.pair) && InView(game.board2P.pair);
}

// One player's hand: a target column for each new pair, now and then a turn, one step
// towards the column a tick, and down once it is there.
class Steering {
public:
    explicit Steering(unsigned seed) : draws_(seed) {}

    void Step(QWidget& window, const MovingCharacter& pair, const PlayerKeys& keys)
    {
        if (pair.nextKind1 != lastNext1_ || pair.nextKind2 != lastNext2_) {
            lastNext1_ = pair.nextKind1;
            lastNext2_ = pair.nextKind2;
            target_ = 1 + static_cast<int>(draws_() % kColumns);
            if (draws_() % 2 == 0)
                Tap(window, keys.turn, keys.turnModifiers);
            return;
        }
        const int column = pair.x1 / kCellSize + 1;
        if (column > target_)
            Tap(window, keys.left, Qt::NoModifier);
        else if (column < target_)
            Tap(window, keys.right, Qt::NoModifier);
        else
            Tap(window, keys.drop, Qt::NoModifier);
    }

private:
    std::mt19937 draws_;
    int target_ = 4;
    int lastNext1_ = -1;
    int lastNext2_ = -1;
};

}  // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("SDL_AUDIODRIVER", "dummy");
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: vozerore2-screenshot <file.png>\n");
        return 2;
    }

    auto settings = std::make_unique<MemoryIniFile>();
    settings->WriteInteger(kSection, "Players", 2);
    settings->WriteInteger(kSection, "SelectBGM", 0);
    TfrmMain window(std::move(settings));
    // The match played for the picture is not a match anyone played: it is not kept.
    window.Form().SetRecorder(nullptr);
    window.show();
    window.activateWindow();
    QApplication::processEvents();

    window.Form().ChooseStart();
    // The game timer rests: the ticks below are the match's clock.
    int status = 1;
    bool shown = false;
    window.Form().WithTimersHeld([&] {
        GameManager& game = window.Form().Game();
        Steering steering[] = {Steering(2), Steering(52)};
        for (int tick = 0; tick < kMostTicks && !shown; ++tick) {
            steering[0].Step(window, game.board1P.pair, kPlayerKeys[0]);
            steering[1].Step(window, game.board2P.pair, kPlayerKeys[1]);
            window.Form().MainTimer();
            QApplication::processEvents();
            if (!WorthShowing(game))
                continue;
            shown = true;
            if (!window.grab().save(QString::fromLocal8Bit(argv[1]), "PNG")) {
                std::fprintf(stderr, "vozerore2-screenshot: cannot write %s\n", argv[1]);
                return;
            }
            std::printf("vozerore2-screenshot: tick %d, %s\n", tick + 1, argv[1]);
            status = 0;
        }
    });
    if (shown)
        return status;
    std::fprintf(stderr, "vozerore2-screenshot: no scene worth showing in %d ticks\n", kMostTicks);
    return 1;
}
