/*
 * Drives a match tick by tick through three phases: the opening animation while isStarting, play,
 * and the game-over animation while isGameOver, which ends in EndMatch and fresh boards. A play
 * tick steps each board (erase countdown, gravity or the falling pair), shows it, passes nuisance
 * between two boards and updates the labels. Its only output is events added to the match's event
 * list. Each entry point builds a RuleContext from the options and events it is handed, and both
 * boards' pairs are built on one shared random source.
 */
#include "rules/GameManager.h"

#include <array>
#include <span>
#include <string>

#include "rules/GameOptions.h"

namespace {

constexpr int kAnimationFrames = 10;

// Height of an animation picture's frame n (1 … 10): it rises from the bottom of the
// board, slows, and drops back a little.
int AnimationY(int frame) { return 5 * (frame * frame - 14 * frame) + kBoardHeight - 10; }

// A player's six key slots of a tick's input as that player's actions.
ActionKeys ActionsOf(const TickInput& input, int player)
{
    // Player 0 takes the low kActionsPerPlayer bits of the requested slots, player 1 the next
    // kActionsPerPlayer bits.
    return static_cast<ActionKeys>(input.requested >> (player * kActionsPerPlayer) & ((1u << kActionsPerPlayer) - 1));
}

void Repaint(RuleContext& context, int player) { context.events.Add(event::BoardRepainted{player}); }
void Clear(RuleContext& context, int player) { context.events.Add(event::BoardCleared{player}); }

}  // namespace

GameManager::GameManager() : board1P(0, random), board2P(1, random) {}

void GameManager::SetUp(const GameOptions& options, MatchEvents& events)
{
    board1P.pendingLabel = Label::lblojama1;
    board2P.pendingLabel = Label::lblojama2;
    RuleContext context = Context(options, events);
    for (MovingCharacter* pair : {&board1P.pair, &board2P.pair}) {
        pair->Spawn();
        pair->NextPair(context);
    }
    LayOutBoards(options, events);
    // Set after the layout, which empties this label, so this text is what stays shown.
    context.SetLabel(Label::lbl1pBonus, LabelValue::Plain("Vozerore!2"));
}

void GameManager::LayOutBoards(const GameOptions& options, MatchEvents& events)
{
    RuleContext context = Context(options, events);
    using Form = LabelValue::Form;
    if (options.Players == 1) {
        context.SetLabel(Label::lbl1pLevel, LabelValue::Of(Form::Level, 1));
        context.SetLabel(Label::lbl1pScore, LabelValue::Of(Form::Score, 0));
        context.SetLabel(Label::lbl1pChain, LabelValue::Plain(""));
        context.SetLabel(Label::lbl1pKillnum, LabelValue::Of(Form::Caught, 0));
        context.SetLabel(Label::lbl1pBonus, LabelValue::Plain(""));
        // Intervals are set before the boards are reset, since Reset derives each board's first
        // weight threshold from them.
        board1P.weightInterval = ItemIntervalTable(options.ItemIntervalSingle);
    } else {
        for (Label label : {Label::lblojama1, Label::lblojama2, Label::lblRemove1, Label::lblRemove2})
            context.SetLabel(label, LabelValue::Of(Form::Count, 0));
        board1P.weightInterval = ItemIntervalTable(options.ItemInterval1P);
        board2P.weightInterval = ItemIntervalTable(options.ItemInterval2P);
        board1P.attack = options.Attack1P;
        board2P.attack = options.Attack2P;
    }
    board1P.Reset(context);
    board2P.Reset(context);
}

void GameManager::BeginMatch(const GameOptions& options, MatchEvents& events)
{
    RuleContext context = Context(options, events);
    board1P.Reset(context);
    board2P.Reset(context);
    isStarting = true;
    // A start during the game-over animation discards the old match's end: the new
    // match must not be ended by a game over it did not produce.
    isGameOver = false;
    gameOverCounter = 0;
    // The boards are laid out again, and so afresh once more: a start deals twice.
    LayOutBoards(options, events);
}

InputNeeds GameManager::NextTickReads(const GameOptions& options) const
{
    // During either animation no input is read.
    if (isStarting || isGameOver)
        return {};
    InputNeeds needs{true, 0};
    // Player 1's slots are the low kActionsPerPlayer bits of the mask, player 2's every other
    // slot.
    constexpr std::uint16_t kFirstPlayer = (1u << kActionsPerPlayer) - 1;
    constexpr std::uint16_t kSecondPlayer = TickInput::kAllSlots & ~kFirstPlayer;
    const bool onePlayer = options.Players == 1;
    // In a one-player match both sets of slots drive the one board.
    if (ReadsInput(board1P))
        needs.slotsRead |= onePlayer ? TickInput::kAllSlots : kFirstPlayer;
    if (!onePlayer && ReadsInput(board2P))
        needs.slotsRead |= kSecondPlayer;
    return needs;
}

void GameManager::Tick(const GameOptions& options, const TickInput& input, MatchEvents& events)
{
    RuleContext context = Context(options, events);
    if (isStarting) {
        TickOpening(context);
        return;
    }
    if (isGameOver) {
        TickGameOver(context);
        return;
    }

    const bool twoPlayers = options.Players == 2;
    // Both boards step before either is shown, and both are shown before nuisance moves, so
    // nuisance produced in a tick reaches the other board's pending count in the same tick; board
    // 1 takes board 2's first.
    PlayerStep(context, board1P, input);
    if (twoPlayers)
        PlayerStep(context, board2P, input);

    board1P.Show(context, false);
    board1P.pair.ShowPiece(context);
    if (twoPlayers) {
        board2P.Show(context, false);
        board2P.pair.ShowPiece(context);
        board1P.ReceiveNuisance(context, board2P);
        board2P.ReceiveNuisance(context, board1P);
    }

    using Form = LabelValue::Form;
    context.SetLabel(Label::lblRemove1, LabelValue::Of(Form::Count, board1P.removed));
    context.SetLabel(Label::lblRemove2, LabelValue::Of(Form::Count, board2P.removed));

    if (options.Players == 1) {
        context.SetLabel(Label::lbl1pKillnum, LabelValue::Of(Form::Caught, board1P.removed));
        // The level follows the total erased: 57 cells give level 6 and a speed of 12; from level
        // 20 on the speed stays at 40.
        board1P.level = board1P.removed / 10 + 1;
        context.SetLabel(Label::lbl1pLevel, LabelValue::Of(Form::Level, board1P.level));
        board1P.pair.onePlayerSpeed = board1P.level <= 20 ? 2 * board1P.level : 40;
        context.SetLabel(Label::lbl1pChain, board1P.chainText);
        context.SetLabel(Label::lbl1pScore, LabelValue::Of(Form::Score, board1P.score));
        context.SetLabel(Label::lbl1pBonus, board1P.bonusText);
    }

    if (board1P.gameOver || board2P.gameOver) {
        events.Add(event::ResultShowing{});
        // From the next tick on, only the game-over animation runs until EndMatch.
        isGameOver = true;
    }

    Repaint(context, 0);
    Repaint(context, 1);
}

void GameManager::PlayerStep(RuleContext& context, GameField& board, const TickInput& input)
{
    const int player = board.player;
    MovingCharacter& pair = board.pair;
    // While the countdown runs the board does nothing else; each tick lowers it by one and asks
    // for a redraw, which the blinking needs.
    if (board.eraseTimer >= 1) {
        --board.eraseTimer;
        board.redraw = true;
        // Player 1's board resumes in the tick in which the flashing ends; player 2's
        // waits for the next tick's settling step.
        if (player == 0 && board.eraseTimer == 0)
            board.GravityStep(context);
        return;
    }
    // A busy board moves one row a tick until Settle finds it at rest.
    if (board.busy) {
        board.GravityStep(context);
        board.redraw = true;
        return;
    }

    // The pair only moves once the board is idle, which starts a new turn, so nuisance may drop
    // again.
    board.nuisanceDropped = false;
    // In a one-player match player 2's keys steer the one board too, after player 1's.
    const std::array<ActionKeys, 2> keySets{ActionsOf(input, player), ActionsOf(input, 1)};
    const bool bothSets = context.options.Players == 1 && player == 0;
    // Step returning true means the pair has landed.
    if (pair.Step(context.options, context.events, std::span(keySets.data(), bothSets ? 2 : 1))) {
        board.redraw = true;
        board.Land(context);
    }
}

void GameManager::TickOpening(RuleContext& context)
{
    // Frames count 1 … 10; the tenth ends the opening and rewinds the counter for the next start.
    const int frame = ++openingCounter;
    board1P.Show(context, true);
    board2P.Show(context, true);
    Clear(context, 0);
    Clear(context, 1);
    const int x = (kBoardWidth - kStartPictureWidth) / 2;
    const int y = AnimationY(frame);
    context.events.Add(event::PictureDrawn{0, Picture::Start, x, y});
    context.events.Add(event::PictureDrawn{1, Picture::Start, x, y});
    Repaint(context, 0);
    Repaint(context, 1);
    if (frame >= kAnimationFrames) {
        openingCounter = 0;
        isStarting = false;
    }
}

void GameManager::TickGameOver(RuleContext& context)
{
    const int frame = ++gameOverCounter;
    // The fly-up sound plays once, on the first frame.
    if (frame == 1)
        context.Play(SoundEffect::FlyUp);
    Clear(context, 0);
    Clear(context, 1);
    // The boards' cells are put under the picture only when events are kept.
    if (context.events.Kept()) {
        context.events.Add(event::CellsOverlaid{0, board1P.VisibleCellKinds()});
        context.events.Add(event::CellsOverlaid{1, board2P.VisibleCellKinds()});
    }
    const int x = (kBoardWidth - kGameOverPictureWidth) / 2;
    const int y = AnimationY(frame);
    // With one player only board 0 gets a picture.
    if (context.options.Players == 1) {
        context.events.Add(event::PictureDrawn{0, Picture::GameOver, x, y});
    } else {
        // Player 1 is tested first: when both boards fill up in one tick, player 1 loses.
        const bool firstLoses = board1P.gameOver;
        context.events.Add(event::PictureDrawn{0, firstLoses ? Picture::Lose : Picture::Win, x, y});
        context.events.Add(event::PictureDrawn{1, firstLoses ? Picture::Win : Picture::Lose, x, y});
    }
    Repaint(context, 0);
    Repaint(context, 1);
    if (frame >= kAnimationFrames)
        EndMatch(context);
}

void GameManager::EndMatch(RuleContext& context)
{
    context.Play(SoundEffect::Break);
    gameOverCounter = 0;
    isGameOver = false;

    event::MatchOver over;
    if (context.options.Players == 1) {
        over.outcome.score = board1P.score;
        over.outcome.level = board1P.level;
        over.table = HighScoreTableFor(context.options.EraseMode);
        over.outcome.rank = RankScore(context.options);
    } else {
        // Matches the choice in TickGameOver: a full board 1 means player 1 lost.
        const int loser = board1P.gameOver ? 0 : 1;
        GameField& winner = loser == 0 ? board2P : board1P;
        context.events.Add(event::BoardDarkened{loser});
        Repaint(context, loser);
        ++winner.wins;
        // The winner's count goes to the winner's label: a loss by player 1 updates player 2's win
        // label.
        context.SetLabel(loser == 0 ? Label::lblWin2 : Label::lblWin1, LabelValue::Of(LabelValue::Form::Count, winner.wins));
        over.outcome.loser = loser;
    }
    context.events.Add(over);

    // The boards are reset only after the outcome event is added; Reset leaves wins alone, so they
    // carry into the next match.
    board1P.Reset(context);
    board2P.Reset(context);
}

int GameManager::RankScore(const GameOptions& options)
{
    const int table = HighScoreTableFor(options.EraseMode);
    // The erase mode picks the table that takes the score; the position InsertHighScore returns
    // becomes the reported rank.
    HighScoreTable& entries = highScores[static_cast<std::size_t>(table)];
    return InsertHighScore(entries, board1P.score, board1P.level);
}
