#include "opponent/PieceMotion.h"

namespace opponent {

PieceMotion::PieceMotion() = default;

// Copies the player count, kinds, speeds and stack heights once per plan. The following Steps then
// start from this view.
void PieceMotion::Prepare(const Sight& sight)
{
    options_.Players = static_cast<std::int16_t>(sight.players);
    pair_.kind1 = sight.kind1;
    pair_.kind2 = sight.kind2;
    pair_.onePlayerSpeed = sight.onePlayerSpeed;
    pair_.twoPlayerSpeed = sight.twoPlayerSpeed;
    for (std::size_t column = 0; column < pair_.heights.size(); ++column)
        pair_.heights[column] = sight.heights[column];
    heights_ = sight.heights;
}

bool PieceMotion::Step(PieceState& state, KeySet keys, Landing& landing)
{
    pair_.x1 = state.x1;
    pair_.y1 = state.y1;
    pair_.x2 = state.x2;
    pair_.y2 = state.y2;
    pair_.grace = state.grace;
    pair_.landings = state.landings;
    pair_.turnArmed = state.turnArmed;
    // Between ticks the pair's columns and rows always match its positions.
    pair_.UpdateCells();

    const ActionKeys keySets[] = {keys};
    bool fixed = false;
    if (pair_.Step(options_, unseen_, keySets)) {
        pair_.UpdateCells();
        landing = {pair_.c1, pair_.r1, pair_.kind1, pair_.c2, pair_.r2, pair_.kind2};
        // The private heights are raised with the fixed cells; the match's board stays as it was.
        LiftOntoStacks(heights_, landing.column1, landing.row1, landing.column2, landing.row2);
        fixed = true;
    }
    // The state is written back whether or not the piece was fixed.
    state = {pair_.x1, pair_.y1, pair_.x2, pair_.y2, pair_.grace, pair_.landings, pair_.turnArmed};
    return fixed;
}

}  // namespace opponent
