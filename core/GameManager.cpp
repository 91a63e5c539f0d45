/*
 * Drives a match one tick at a time. StartGame resets both boards and timers and sets isStarting,
 * so Tick plays the ten-frame opening first. After that, each tick steps every playing board,
 * draws it, trades nuisance between boards and updates the read-outs. When a board's gameOver is
 * set, Tick switches to the ten-frame game-over animation, whose last frame calls EndMatch.
 * NextTickReads must agree with PlayerStep: it asks for a player's input slots only on ticks when
 * that board will apply them.
 */
#include "core/GameManager.h"

#include <string>

#include "core/GameContext.h"
#include "core/GameShell.h"
#include "core/Joystick.h"
#include "core/Sound.h"
#include "core/SystemAdapter.h"

namespace {

// Both animations run frames 1 … 10. AnimationY gives kBoardHeight - 75 at frame 1, its highest
// point kBoardHeight - 255 at frame 7, and kBoardHeight - 210 at frame 10.
constexpr int kAnimationFrames = 10;

// Height of an animation picture's frame n (1 … 10): it rises from the bottom of the
// board, slows, and drops back a little.
int AnimationY(int frame) { return 5 * (frame * frame - 14 * frame) + kBoardHeight - 10; }

}  // namespace

GameManager::GameManager(GameContext& context)
    : character1P(context, 0),
      character2P(context, 1),
      board1P(context, 0, character1P),
      board2P(context, 1, character2P),
      context_(context)
{
}

void GameManager::StartGame()
{
    board1P.Reset();
    board2P.Reset();
    // A pause press that only a tick saw (the joystick timer was off) ends here: it
    // must not pause the new match.
    for (JoystickBinding& joystick : context_.records.keys.joystick)
        ClearJoystickHits(joystick);
    GameShell& shell = context_.shell;
    shell.SetMenuEnabled(MenuItem::Pause, true);
    shell.SetMenuChecked(MenuItem::Pause, false);
    shell.SetTimerEnabled(Timer::Main, true);
    shell.SetTimerEnabled(Timer::Joystick, true);
    shell.ShowTitleCaption();
    shell.LayoutWindow();
    isStarting = true;
    // A start during the game-over animation discards the old match's end: the new
    // match must not be ended by a game over it did not produce.
    isGameOver = false;
    gameOverCounter = 0;
}

InputNeeds GameManager::NextTickReads() const
{
    // No input is read during the opening or the game-over animation, because Tick returns before
    // any PlayerStep then.
    if (isStarting || isGameOver)
        return {};
    InputNeeds needs{true, 0};
    // The low kActionsPerPlayer bits are player 1's slots and the rest of kAllSlots are player
    // 2's. ApplyInputs indexes them the same way, with base player * kActionsPerPlayer.
    constexpr std::uint16_t kFirstPlayer = (1u << kActionsPerPlayer) - 1;
    constexpr std::uint16_t kSecondPlayer = TickInput::kAllSlots & ~kFirstPlayer;
    const bool onePlayer = context_.options().Players == 1;
    // In a one-player match both sets of slots drive the one board.
    if (ReadsInput(board1P))
        needs.slotsRead |= onePlayer ? TickInput::kAllSlots : kFirstPlayer;
    if (!onePlayer && ReadsInput(board2P))
        needs.slotsRead |= kSecondPlayer;
    return needs;
}

void GameManager::Tick(const TickInput& input)
{
    if (isStarting) {
        TickOpening();
        return;
    }
    if (isGameOver) {
        TickGameOver();
        return;
    }

    const bool twoPlayers = context_.options().Players == 2;
    PlayerStep(0, character1P, board1P, input);
    if (twoPlayers)
        PlayerStep(1, character2P, board2P, input);

    SystemAdapter& adapter = context_.adapter;
    adapter.DrawField(board1P, false);
    // This must follow DrawField: the marked cells vanish only after the board has been shown with
    // the countdown at 1.
    board1P.RemoveErasedCellsIfDue();
    adapter.DrawCharacter(character1P);
    if (twoPlayers) {
        adapter.DrawField(board2P, false);
        board2P.RemoveErasedCellsIfDue();
        adapter.DrawCharacter(character2P);
        // Nuisance is exchanged only in two-player mode, in both directions, after both players
        // have stepped this tick.
        board1P.ReceiveNuisance(board2P);
        board2P.ReceiveNuisance(board1P);
    }

    adapter.ShowRemoved(0, board1P.removed);
    adapter.ShowRemoved(1, board2P.removed);

    if (context_.options().Players == 1) {
        adapter.ShowKillCount(board1P.removed);
        // The level rises every 10 removed cells. For example, 25 removed gives level 3 and a fall
        // speed of 6; from level 20 on, the speed stays at 40.
        board1P.level = board1P.removed / 10 + 1;
        adapter.ShowLevel(board1P.level);
        character1P.speed1P = board1P.level <= 20 ? 2 * board1P.level : 40;
        adapter.ShowChain(board1P.chainText);
        adapter.ShowScore("Score\n" + std::to_string(board1P.score));
        adapter.ShowBonus(board1P.bonusText);
    }

    // This is checked after the boards were drawn and refreshed, so a board that filled this tick
    // is still shown; the next tick enters TickGameOver.
    if (board1P.gameOver || board2P.gameOver) {
        context_.shell.SetTimerEnabled(Timer::Joystick, false);
        isGameOver = true;
    }

    adapter.RefreshBoard(0);
    adapter.RefreshBoard(1);
}

void GameManager::ApplyInputs(int base, const TickInput& input, MovingCharacter& pair)
{
    for (int n = 0; n < kActionsPerPlayer; ++n) {
        if (!input.Requested(base + n))
            continue;
        // Slot base + n is cast straight to KeyAction n, so the action enum's order must match the
        // slot order.
        switch (n) {
        case MoveLeft:
        case MoveRight:
        case Drop: pair.Move(static_cast<KeyAction>(n)); break;
        case TurnLeft:
        case TurnRight: pair.Rotate(static_cast<KeyAction>(n)); break;
        case QuickTurn: pair.Flip(); break;
        default: break;
        }
    }
}

void GameManager::PlayerStep(int player, MovingCharacter& pair, GameField& board, const TickInput& input)
{
    // While the erase countdown runs, the board neither falls nor reads input; ReadsInput mirrors
    // this test.
    if (board.eraseTimer >= 1) {
        --board.eraseTimer;
        board.redraw = true;
        // Player 1's board resumes in the tick in which the flashing ends; player 2's
        // waits for the next tick's settling step.
        if (player == 0 && board.eraseTimer == 0)
            board.GravityStep();
        return;
    }
    // A busy board advances its settling by one GravityStep per tick while the pair stays put.
    if (board.busy) {
        board.GravityStep();
        board.redraw = true;
        return;
    }

    const bool onePlayer = context_.options().Players == 1;
    // A pair resting in its grace ticks does not fall. Two-player mode passes 0, which Fall
    // replaces with twoPlayerSpeed.
    if (pair.grace == 0)
        pair.Fall(onePlayer ? pair.speed1P : 0, true);
    board.nuisanceDropped = false;

    ApplyInputs(player * kActionsPerPlayer, input, pair);
    // In one-player mode the second player's slots also drive player 1's pair, matching the slots
    // NextTickReads asks for.
    if (onePlayer && player == 0)
        ApplyInputs(kActionsPerPlayer, input, pair);

    // Each landed tick spends one grace tick; when grace runs out, the landing count restarts and
    // the board takes the pair with Land.
    if (pair.IsLanded()) {
        --pair.grace;
        if (pair.grace < 1) {
            pair.landings = 0;
            board.redraw = true;
            board.Land();
        }
    }
}

void GameManager::TickOpening()
{
    const int frame = ++openingCounter;
    SystemAdapter& adapter = context_.adapter;
    adapter.DrawField(board1P, true);
    board1P.RemoveErasedCellsIfDue();
    adapter.DrawField(board2P, true);
    board2P.RemoveErasedCellsIfDue();
    adapter.ClearBoard(board1P);
    adapter.ClearBoard(board2P);
    // The picture is centred horizontally and drawn at the same place on both boards; after frame
    // 10 the counter restarts for the next match.
    const int x = (kBoardWidth - kStartPictureWidth) / 2;
    const int y = AnimationY(frame);
    adapter.Canvas().DrawPicture(0, Picture::Start, x, y);
    adapter.Canvas().DrawPicture(1, Picture::Start, x, y);
    adapter.RefreshBoard(0);
    adapter.RefreshBoard(1);
    if (frame >= kAnimationFrames) {
        openingCounter = 0;
        isStarting = false;
    }
}

void GameManager::TickGameOver()
{
    const int frame = ++gameOverCounter;
    if (frame == 1)
        context_.sound.PlayWave(wave::FlyUp);
    SystemAdapter& adapter = context_.adapter;
    adapter.ClearBoard(board1P);
    adapter.ClearBoard(board2P);
    adapter.DrawCells(board1P);
    adapter.DrawCells(board2P);
    const int x = (kBoardWidth - kGameOverPictureWidth) / 2;
    const int y = AnimationY(frame);
    BoardCanvas& canvas = adapter.Canvas();
    if (context_.options().Players == 1) {
        canvas.DrawPicture(0, Picture::GameOver, x, y);
    } else {
        // Player 1 is tested first: when both boards fill up in one tick, player 1 loses.
        const bool firstLoses = board1P.gameOver;
        // If only board2P filled, firstLoses is false and player 2 gets the Lose picture.
        canvas.DrawPicture(0, firstLoses ? Picture::Lose : Picture::Win, x, y);
        canvas.DrawPicture(1, firstLoses ? Picture::Win : Picture::Lose, x, y);
    }
    adapter.RefreshBoard(0);
    adapter.RefreshBoard(1);
    if (frame >= kAnimationFrames)
        EndMatch();
}

void GameManager::EndMatch()
{
    context_.sound.PlayWave(wave::Break);
    gameOverCounter = 0;
    isGameOver = false;
    GameShell& shell = context_.shell;
    shell.SetTimerEnabled(Timer::Main, false);
    shell.SetTimerEnabled(Timer::Joystick, false);

    MatchOutcome outcome;
    if (context_.options().Players == 1) {
        outcome.score = board1P.score;
        outcome.level = board1P.level;
        outcome.rank = RankScore();
    } else {
        // Loser is 0 when board1P filled. The winner's count goes to its own label, so lblWin2 is
        // set when player 1 lost.
        const int loser = board1P.gameOver ? 0 : 1;
        GameField& winner = loser == 0 ? board2P : board1P;
        context_.adapter.Canvas().DarkenShown(loser);
        context_.adapter.RefreshBoard(loser);
        ++winner.wins;
        context_.adapter.Labels().SetText(loser == 0 ? Label::lblWin2 : Label::lblWin1, std::to_string(winner.wins));
        outcome.loser = loser;
    }
    // The shell hears the outcome while the boards still hold the final score, level and gameOver,
    // since Reset comes after.
    shell.MatchEnded(outcome);

    board1P.Reset();
    board2P.Reset();
    shell.SetMenuEnabled(MenuItem::Pause, false);
    shell.SetMenuEnabled(MenuItem::Option, true);
    shell.SetMenuEnabled(MenuItem::Help, true);
}

int GameManager::RankScore()
{
    const int table = HighScoreTableFor(context_.options().EraseMode);
    HighScoreTable& entries = context_.records.highScores[static_cast<std::size_t>(table)];
    const int rank = InsertHighScore(entries, board1P.score, board1P.level);
    // Ranks are 1-based and 0 means the score did not enter the table, so entry rank - 1 receives
    // the name the shell asks for.
    if (rank > 0)
        entries[static_cast<std::size_t>(rank - 1)].Name = context_.shell.AskHighScoreName(table, rank);
    return rank;
}
