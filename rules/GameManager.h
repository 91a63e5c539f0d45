#pragma once

#include "rules/GameField.h"
#include "rules/HighScore.h"
#include "rules/Labels.h"
#include "rules/MatchEvents.h"
#include "rules/RuleContext.h"
#include "rules/SharedRandom.h"
#include "rules/TickInput.h"

struct GameOptions;

// The whole match as one value, run one tick (150 ms) at a time: the opening, each
// player's step, the nuisance exchange, the read-outs, and the end of the match. It
// holds everything a tick reads or changes besides the options (handed in): both
// boards with their pairs, the shared generator and weight sequence, the high-score
// tables that a one-player match ends in, the labels' texts and the controller's
// counters. Copying it is a snapshot, assigning it back restores one; a tick reports
// what happened to the events it is handed and never draws or sounds itself.
class GameManager {
public:
    GameManager();

    // The program's start-up: the boards' nuisance read-outs, both pairs with a first
    // piece, the boards laid out for the players and the title in the bonus read-out.
    void SetUp(const GameOptions& options, MatchEvents& events);
    // The boards laid out for the number of players in the options: that mode's
    // read-outs at their start, the weight intervals (with two players the attacks),
    // both boards afresh.
    void LayOutBoards(const GameOptions& options, MatchEvents& events);
    // A new match: both boards afresh, laid out for the players, the opening animation
    // next. The one start of a match, wherever it is played.
    void BeginMatch(const GameOptions& options, MatchEvents& events);
    // What the next tick reads of the players' input.
    InputNeeds NextTickReads(const GameOptions& options) const;
    // One tick, applying the input read for it.
    void Tick(const GameOptions& options, const TickInput& input, MatchEvents& events);

    // The context the rules run in, for the steps a shell takes between ticks
    // (laying out the boards for a number of players).
    RuleContext Context(const GameOptions& options, MatchEvents& events)
    {
        return {options, random, weights, labels, events};
    }
    const LabelValue& LabelShown(Label label) const { return labels[static_cast<std::size_t>(label)]; }
    // A label's text in the game's own words.
    std::string LabelText(Label label) const { return WordLabel(LabelShown(label)); }

    friend bool operator==(const GameManager&, const GameManager&) = default;

    SharedRandom random;
    WeightSequence weights;
    HighScoreTables highScores = DefaultHighScoreTables();
    LabelValues labels = InitialLabelValues();
    bool isStarting = true;
    bool isGameOver = false;
    GameField board1P;
    GameField board2P;
    int openingCounter = 0;
    int gameOverCounter = 0;

private:
    void TickOpening(RuleContext& context);
    void TickGameOver(RuleContext& context);
    void PlayerStep(RuleContext& context, GameField& board, const TickInput& input);
    static bool ReadsInput(const GameField& board) { return board.eraseTimer < 1 && !board.busy; }
    // Enters a one-player score into its table; the rank reached, or 0.
    int RankScore(const GameOptions& options);
    void EndMatch(RuleContext& context);
};
