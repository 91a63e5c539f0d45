#pragma once

#include <random>
#include <string>

#include "opponent/RuleModel.h"
#include "../support/TestRig.h"

namespace opponent_test {

// A random board as play leaves it: columns of characters with some nuisance, of
// random heights from `lowest` to `highest`.
inline opponent::Board RandomBoard(std::mt19937& random, int lowest, int highest, int nuisancePercent)
{
    opponent::Board board;
    std::uniform_int_distribution<int> height(lowest, highest), kind(1, 4), percent(0, 99);
    for (int column = 1; column <= kColumns; ++column) {
        const int top = height(random);
        for (int row = 1; row <= top; ++row)
            board.Set(column, row, percent(random) < nuisancePercent ? cell::Nuisance : kind(random));
    }
    return board;
}

inline opponent::Board ModelOf(const GameField& field)
{
    opponent::Board board;
    for (int column = 1; column <= kColumns; ++column)
        for (int row = 1; row <= kRows; ++row)
            board.Set(column, row, field.Cell(column, row));
    return board;
}

inline void PutBoard(GameField& field, const opponent::Board& board)
{
    for (int column = 1; column <= kColumns; ++column)
        for (int row = 1; row <= kRows; ++row)
            field.SetCell(column, row, board.At(column, row));
    field.UpdateHeights();
}

// A board as a picture in the rig's format ('.' empty, '1'–'4', 'o' nuisance), the
// last line row 1.
inline opponent::Board BoardFrom(const std::string& picture)
{
    opponent::Board board;
    const auto lines = PictureLines(picture);
    const int top = static_cast<int>(lines.size());
    for (int i = 0; i < top; ++i)
        for (int column = 1; column <= kColumns && column <= static_cast<int>(lines[static_cast<std::size_t>(i)].size());
             ++column)
            board.Set(column, top - i, CellKind(lines[static_cast<std::size_t>(i)][static_cast<std::size_t>(column - 1)]));
    return board;
}

inline std::string PictureOf(const opponent::Board& board, int rows)
{
    std::string picture;
    for (int row = rows; row >= 1; --row) {
        for (int column = 1; column <= kColumns; ++column)
            picture += CellChar(board.At(column, row));
        picture += '\n';
    }
    return picture;
}

// Starts play in the rig without the opening.
inline void StartPlay(Rig& rig, int players, int eraseMode)
{
    rig.records.options.Players = static_cast<std::int16_t>(players);
    rig.records.options.EraseMode = static_cast<std::int16_t>(eraseMode);
    rig.game.board1P.Reset(rig.Rules());
    rig.game.board2P.Reset(rig.Rules());
    rig.game.isStarting = false;
}

// Ticks until player 1's board has finished its turn (neither blinking nor
// settling); false if it never does.
inline bool TickUntilSteering(Rig& rig, int limit = 5000)
{
    for (int tick = 0; tick < limit; ++tick) {
        rig.Tick();
        if (rig.game.board1P.eraseTimer == 0 && !rig.game.board1P.busy)
            return true;
    }
    return false;
}

// The chain count a turn showed in its chain text ("N れんさ"), 0 without one.
inline int ChainShown(const GameField& field)
{
    return field.chainText.form == LabelValue::Form::Chain ? field.chainText.numbers[0] : 0;
}

}  // namespace opponent_test
