/*
 * Plays one computer player. Each tick KeysFor checks that the player is in play and steering. It
 * then either plays the next key of the stored plan, while the piece is where Trace predicted, or
 * plans again. Decide gets the candidate routes from the planner and picks one with the brain,
 * using dice seeded from the sight. It then lets the planner add drop presses to that route. keys_
 * and expected_ run in step: expected_[i] is the piece state before keys_[i] is pressed.
 */
#include "opponent/ComputerPlayer.h"

#include "rules/GameManager.h"
#include "rules/GameOptions.h"

namespace opponent {

std::uint64_t SeedFrom(const Sight& sight)
{
    // FNV-1a over the cells of both boards, the pieces and the counters.
    std::uint64_t hash = 0xCBF29CE484222325ull;
    // Each value goes through uint32 first, so -1 mixes in as 0xFFFFFFFF rather than 64 set bits.
    const auto mix = [&hash](int value) {
        hash ^= static_cast<std::uint64_t>(static_cast<std::uint32_t>(value));
        hash *= 0x100000001B3ull;
    };
    for (const Board* board : {&sight.own, &sight.opponent})
        for (int column = 1; column <= kColumns; ++column)
            for (int row = 1; row <= kRows; ++row)
                mix(board->At(column, row));
    for (int value : {sight.kind1, sight.kind2, sight.nextKind1, sight.nextKind2, sight.pending, sight.opponentPending,
                      sight.piece.x1, sight.piece.y1, sight.piece.x2, sight.piece.y2})
        mix(value);
    return hash;
}

ComputerPlayer::ComputerPlayer(int player, const Strength& strength) : player_(player), strength_(strength) {}

Route ComputerPlayer::Decide(const Sight& sight)
{
    std::vector<Route> routes = planner_.Routes(sight, strength_.pace);
    if (routes.empty())
        return {};
    // The seed comes from the sight alone, so the same view leads to the same choice.
    Dice dice(SeedFrom(sight));
    Route route = routes[brain_.Choose(sight, routes, strength_, dice)];
    // Drops are added only after the choice, so the route's landing stays the one that was
    // weighed.
    planner_.Hasten(sight, strength_.pace, route);
    return route;
}

KeySet ComputerPlayer::KeysFor(const GameManager& game, const GameOptions& options)
{
    // In a one-player game only player 0 plays. Clearing the plan here forces a fresh decision
    // when play resumes.
    const bool inPlay = !game.isStarting && !game.isGameOver && (options.Players == 2 || player_ == 0);
    if (!inPlay) {
        keys_.clear();
        return 0;
    }
    const Sight sight = Look(game, options, player_);
    if (!sight.steering)
        return 0;
    // expected_ holds one state per key, so next_ indexes both. A piece that has left the
    // predicted path fails this test.
    if (next_ < keys_.size() && expected_[next_] == sight.piece)
        return keys_[next_++];

    // A new piece, or the piece is not where the plan expects it: think again.
    const Route route = Decide(sight);
    keys_ = route.keys;
    expected_ = planner_.Trace(sight, route);
    next_ = 0;
    return keys_.empty() ? KeySet{0} : keys_[next_++];
}

}  // namespace opponent
