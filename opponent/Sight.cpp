/*
 * Builds what one player sees from the running game: the match settings, its own board copied cell
 * by cell, the falling pair and preview, and, with two players, the opponent's board and state.
 * Look picks each source by player index and fills a fresh Sight, and CopyBoard is the path cells
 * take into it.
 */
#include "opponent/Sight.h"

#include "rules/GameManager.h"
#include "rules/GameOptions.h"

namespace opponent {

namespace {

Board CopyBoard(const GameField& field)
{
    Board board;
    for (int column = 1; column <= kColumns; ++column)
        for (int row = 1; row <= kRows; ++row) {
            const int kind = field.Cell(column, row);
            // Kinds outside 0 … 255 are read as nuisance, so every copied cell holds a kind in
            // that range.
            board.Set(column, row, kind >= 0 && kind <= 255 ? kind : cell::Nuisance);
        }
    return board;
}

}  // namespace

Sight Look(const GameManager& game, const GameOptions& options, int player)
{
    // Player 0 reads board1P as its own; any other value reads board2P.
    const GameField& field = player == 0 ? game.board1P : game.board2P;
    const GameField& other = player == 0 ? game.board2P : game.board1P;
    const MovingCharacter& pair = player == 0 ? game.board1P.pair : game.board2P.pair;

    Sight sight;
    sight.rules = RuleSetFor(options.EraseMode);
    sight.players = options.Players;
    sight.twoPlayers = options.Players == 2;
    sight.offsetting = options.isSousai;
    sight.attack = field.attack;
    sight.opponentAttack = other.attack;
    sight.level = field.level;

    sight.own = CopyBoard(field);
    for (std::size_t column = 0; column < sight.heights.size(); ++column)
        sight.heights[column] = pair.heights[column];
    sight.piece = {pair.x1, pair.y1, pair.x2, pair.y2, pair.grace, pair.landings, pair.turnArmed};
    sight.kind1 = pair.kind1;
    sight.kind2 = pair.kind2;
    sight.nextKind1 = pair.nextKind1;
    sight.nextKind2 = pair.nextKind2;
    sight.onePlayerSpeed = pair.onePlayerSpeed;
    sight.twoPlayerSpeed = pair.twoPlayerSpeed;

    // With one player the opponent fields keep their defaults.
    if (sight.twoPlayers) {
        sight.opponent = CopyBoard(other);
        sight.opponentResolving = other.eraseTimer > 0 || other.busy;
        sight.opponentPending = other.pending;
    }
    sight.pending = field.pending;
    // The player steers only while its board neither counts down an erase nor is busy.
    sight.steering = field.eraseTimer == 0 && !field.busy;
    return sight;
}

}  // namespace opponent
