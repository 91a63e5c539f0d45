#include "net/MatchGame.h"

#include <string>
#include <type_traits>
#include <vector>

#include <xxhash.h>

namespace net {

namespace {

// The match written out field by field in a fixed order, little-endian, so that the
// hash depends on the values only (never on padding or the machine).
class StateBytes {
public:
    template <typename Number>
    void Add(Number value)
    {
        static_assert(std::is_integral_v<Number> || std::is_enum_v<Number>);
        auto wide = static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
        for (int byte = 0; byte < 8; ++byte, wide >>= 8)
            bytes_.push_back(static_cast<unsigned char>(wide & 0xFFu));
    }
    void Add(const std::string& text)
    {
        Add(text.size());
        bytes_.insert(bytes_.end(), text.begin(), text.end());
    }
    void Add(const LabelValue& value)
    {
        Add(value.form);
        Add(value.text);
        Add(value.numbers);
    }
    template <typename Element, std::size_t Size>
    void Add(const std::array<Element, Size>& values)
    {
        for (const Element& value : values)
            Add(value);
    }
    void Add(const MovingCharacter& pair)
    {
        for (const std::int32_t value : {pair.x1, pair.y1, pair.x2, pair.y2, pair.c1, pair.r1, pair.c2, pair.r2,
                                         pair.kind1, pair.kind2, pair.nextKind1, pair.nextKind2, pair.speed2P,
                                         pair.speed1P, pair.grace, pair.landings, pair.kindCount})
            Add(value);
        Add(pair.player);
        Add(pair.turnArmed);
        Add(pair.heights);
    }
    void Add(const GameField& board)
    {
        Add(board.player);
        Add(board.pair);
        for (int column = 0; column <= kColumns + 1; ++column)
            for (int row = 0; row < CellGrid::kStride; ++row)
                Add(board.cells.At(column, row));
        Add(board.marks);
        Add(board.gapRow);
        for (const bool flag : {board.busy, board.somethingFell, board.erasedThisTurn, board.redraw, board.gameOver,
                                board.nuisanceDropped, board.pendingLabel.has_value()})
            Add(flag);
        Add(board.pendingLabel.value_or(Label::lblojama1));
        for (const std::int32_t value : {board.eraseTimer, board.chain, board.removed, board.turnStartRemoved,
                                         board.outgoing, board.pending, board.attack, board.weightInterval,
                                         board.nextWeightAt, board.level, board.score, board.lastGain})
            Add(value);
        Add(board.bonusText);
        Add(board.chainText);
        Add(board.wins);
    }
    const std::vector<unsigned char>& Bytes() const { return bytes_; }

private:
    std::vector<unsigned char> bytes_;
};

}  // namespace

std::uint64_t MatchHash(const GameManager& match)
{
    StateBytes state;
    state.Add(match.random.state);
    state.Add(match.weights.step);
    state.Add(match.weights.breakSoundPlayed);
    for (const HighScoreTable& table : match.highScores)
        for (const shighScore& entry : table) {
            state.Add(entry.Score);
            state.Add(entry.Level);
            state.Add(entry.Name);
        }
    state.Add(match.labels);
    state.Add(match.isStarting);
    state.Add(match.isGameOver);
    state.Add(match.openingCounter);
    state.Add(match.gameOverCounter);
    state.Add(match.board1P);
    state.Add(match.board2P);
    return XXH3_64bits(state.Bytes().data(), state.Bytes().size());
}

}  // namespace net
