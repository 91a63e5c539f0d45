#pragma once

#include <array>
#include <cstdint>
#include <variant>
#include <vector>

#include "core/BoardCanvas.h"
#include "core/Labels.h"
#include "core/Sound.h"

// How a match ended, told before the boards are cleared.
struct MatchOutcome {
    int loser = -1;             // two players: the board that filled up (0 or 1); one player: -1
    std::int32_t score = 0;     // one player: the score and level reached
    std::int32_t level = 0;
    int rank = 0;               // one player: the high-score rank reached, 1 … 5, or 0

    friend bool operator==(const MatchOutcome&, const MatchOutcome&) = default;
};

// What the rules report of a tick (or of a start), in the order it happened, for the
// presenter to show and sound: the window draws it, the runner logs its sounds, a
// replay watcher shows it, a tick simulated again is simply not presented. Nothing in
// here refers to the state it came from.


// The visible part of a board as it is to be drawn: columns 1 … 7, rows 1 … 10 (index
// [column - 1][row - 1]), the kind of each cell, 0 where nothing is drawn.
using VisibleCells = std::array<std::array<std::int32_t, 10>, 7>;

namespace event {

// The board picture is rebuilt from the cells (cells marked for erasing are left out
// in the dark phase of their blinking), then shown.
struct BoardDrawn {
    int player;
    VisibleCells cells;
    friend bool operator==(const BoardDrawn&, const BoardDrawn&) = default;
};
// The board picture (as last built) is shown again, over whatever was drawn on top.
struct BoardShown {
    int player;
    friend bool operator==(const BoardShown&, const BoardShown&) = default;
};
// Cells drawn on top of the shown board (the landing, the game-over frames).
struct CellsOverlaid {
    int player;
    VisibleCells cells;
    friend bool operator==(const CellsOverlaid&, const CellsOverlaid&) = default;
};
// The falling piece drawn on top of the shown board.
struct PieceDrawn {
    int player;
    int kind1, x1, y1, kind2, x2, y2;
    friend bool operator==(const PieceDrawn&, const PieceDrawn&) = default;
};
// The next-piece preview.
struct NextDrawn {
    int player;
    int kind1, kind2;
    friend bool operator==(const NextDrawn&, const NextDrawn&) = default;
};
// The shown board emptied to its background.
struct BoardCleared {
    int player;
    friend bool operator==(const BoardCleared&, const BoardCleared&) = default;
};
// An animation picture on the shown board.
struct PictureDrawn {
    int player;
    Picture picture;
    int x, y;
    friend bool operator==(const PictureDrawn&, const PictureDrawn&) = default;
};
// The loser's board darkened.
struct BoardDarkened {
    int player;
    friend bool operator==(const BoardDarkened&, const BoardDarkened&) = default;
};
// The shown board goes to the screen.
struct BoardRepainted {
    int player;
    friend bool operator==(const BoardRepainted&, const BoardRepainted&) = default;
};
struct SoundPlayed {
    SoundEffect effect;
    SoundMode mode;
    friend bool operator==(const SoundPlayed&, const SoundPlayed&) = default;
};
// A label's text changed (the state holds the new text).
struct LabelChanged {
    Label label;
    friend bool operator==(const LabelChanged&, const LabelChanged&) = default;
};
// The match is decided: the joystick timer stops while the result is shown.
struct ResultShowing {
    friend bool operator==(const ResultShowing&, const ResultShowing&) = default;
};
// The match is over (after its last frame): the outcome, and for a one-player score
// that entered a high-score table, its rank (the entry waits for its name).
struct MatchOver {
    MatchOutcome outcome;
    int table = 0;
    friend bool operator==(const MatchOver&, const MatchOver&) = default;
};

}  // namespace event

using MatchEvent = std::variant<event::BoardDrawn, event::BoardShown, event::CellsOverlaid, event::PieceDrawn,
                                event::NextDrawn, event::BoardCleared, event::PictureDrawn, event::BoardDarkened,
                                event::BoardRepainted, event::SoundPlayed, event::LabelChanged, event::ResultShowing,
                                event::MatchOver>;

// The events of one step of the rules. A muted list (ticks simulated again) keeps
// nothing.
class MatchEvents {
public:
    MatchEvents() = default;
    explicit MatchEvents(bool kept) : kept_(kept) {}

    bool Kept() const { return kept_; }
    void Add(const MatchEvent& happened)
    {
        if (kept_)
            list_.push_back(happened);
    }
    void Clear() { list_.clear(); }
    const std::vector<MatchEvent>& List() const { return list_; }

private:
    bool kept_ = true;
    std::vector<MatchEvent> list_;
};
