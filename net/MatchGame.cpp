/*
 * Hashes a match's state, advances a net match tick by tick, and turns net match settings into
 * game options, a starting script and a replay. StateBytes writes every described field as fixed
 * little-endian bytes, and XXH3 hashes the result. MatchGame::Tick passes on only the input slots
 * the match will read, and marks the match ended when its ending finishes. MakeMatch carries out
 * in code the same steps, in the same order, that StartingScript writes as lines. MatchReplay adds
 * run-length tick lines and a closing dump to that script.
 */
#include "net/MatchGame.h"

#include <algorithm>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <xxhash.h>

#include "rules/MatchFields.h"
#include "formats/ScriptFields.h"
#include "rules/RuleContext.h"

namespace net {

namespace {

// The match written out field by field as its description lists them, little-endian,
// so that the hash depends on the values only (never on padding or the machine).
class StateBytes {
public:
    template <typename Number>
        requires std::is_integral_v<Number> || std::is_enum_v<Number>
    void Add(Number value)
    {
        // Sign-extends through int64, so each integer or enum takes eight bytes whatever its
        // width. An int16 of -1 becomes eight FF bytes, and true becomes 01 followed by seven zero
        // bytes.
        auto wide = static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
        for (int byte = 0; byte < 8; ++byte, wide >>= 8)
            bytes_.push_back(static_cast<unsigned char>(wide & 0xFFu));
    }
    void Add(const std::string& text)
    {
        // The length prefix keeps "ab" followed by "c" from hashing the same as "a" followed by
        // "bc".
        Add(text.size());
        bytes_.insert(bytes_.end(), text.begin(), text.end());
    }
    void Add(const LabelValue& value)
    {
        Add(value.form);
        Add(value.text);
        Add(value.numbers);
    }
    void Add(const std::optional<Label>& label)
    {
        Add(label.has_value());
        // An absent label still writes a flag and one value, so later fields stay at the same
        // offsets. The flag tells an absent label apart from a present lblojama1.
        Add(label.value_or(Label::lblojama1));
    }
    void Add(const CellGrid& cells)
    {
        // Cells are written column by column, so changing the loop order would change every hash.
        for (int column = 0; column <= kColumns + 1; ++column)
            for (int row = 0; row < CellGrid::kStride; ++row)
                Add(cells.At(column, row));
    }
    template <typename Element, std::size_t Size>
    void Add(const std::array<Element, Size>& values)
    {
        for (const Element& value : values)
            Add(value);
    }
    template <DescribedPart Part>
    void Add(const Part& part)
    {
        // Each field goes to the overload that matches its type, and nested described parts
        // recurse into their own fields.
        DescribeFields(part, [this](const FieldUse&, const auto& field) { Add(field); });
    }
    const std::vector<unsigned char>& Bytes() const { return bytes_; }

private:
    std::vector<unsigned char> bytes_;
};

}  // namespace

std::uint64_t MatchHash(const GameManager& match)
{
    StateBytes state;
    state.Add(match);
    return XXH3_64bits(state.Bytes().data(), state.Bytes().size());
}

void MatchGame::Tick(State& state, const TickInput& input, Events& events) const
{
    // Once the match has ended, ticks change nothing, and ticksPlayed stops counting.
    if (state.ended)
        return;
    // The window reads only the slots the tick needs (none in the opening or the ending);
    // the runner's replay does the same, so the slots read here are the ones it gets.
    const InputNeeds needs = state.match.NextTickReads(options);
    // If requested is 0b0110 and slotsRead is 0b0011, the match reads 0b0010. When the tick does
    // not poll, it reads no keys at all.
    const TickInput read{static_cast<std::uint16_t>(needs.polls ? input.requested & needs.slotsRead : 0)};
    const bool wasEnding = state.match.isGameOver;
    // The left board's wins are taken before the tick, so the winner can be told from whether that
    // count changed.
    const int leftWins = state.match.board1P.wins;
    state.match.Tick(options, read, events);
    ++state.ticksPlayed;
    // The last frame of the ending clears the flag and counts the win: the match is decided.
    if (wasEnding && !state.match.isGameOver) {
        state.ended = true;
        state.winner = state.match.board1P.wins != leftWins ? 1 : 2;
    }
}

std::uint64_t MatchGame::Hash(const State& state) const
{
    // Puts ticksPlayed above bit 3, winner in bits 1 and 2, and ended in bit 0. For example, 100
    // ticks with winner 2, ended, gives 800 | 4 | 1 = 805. Progress therefore changes the hash
    // even when the board is unchanged.
    const std::uint64_t played = static_cast<std::uint64_t>(state.ticksPlayed) << 3 |
                                 static_cast<std::uint64_t>(state.winner) << 1 | (state.ended ? 1u : 0u);
    return MatchHash(state.match) ^ XXH3_64bits(&played, sizeof played);
}

GameOptions MatchOptions(const MatchSettings& settings)
{
    GameOptions options;
    // Options the settings do not carry keep the GameOptions defaults.
    options.Players = 2;
    options.EraseMode = settings.eraseMode;
    options.Attack1P = settings.attack1P;
    options.Attack2P = settings.attack2P;
    options.ItemInterval1P = settings.itemInterval1P;
    options.ItemInterval2P = settings.itemInterval2P;
    options.isSousai = settings.isSousai;
    return options;
}

MatchSettings SettingsFrom(const GameOptions& options, std::int32_t fallSpeed1P, std::int32_t fallSpeed2P,
                           std::uint16_t tickMs, std::uint32_t randomState)
{
    const MatchSettings defaults;
    const auto within = [](auto value, auto lowest, auto highest, auto fallback) {
        return value >= lowest && value <= highest ? value : fallback;
    };
    MatchSettings settings;
    // Any nonzero EraseMode becomes 1.
    settings.eraseMode = static_cast<std::int16_t>(options.EraseMode == 0 ? 0 : 1);
    // A value the dialogs do not offer takes the table default. For example, Attack1P 9 is outside
    // 0 to 5 and becomes 3.
    settings.attack1P = OfferedValue(OptionNamed("Attack1P"), options);
    settings.attack2P = OfferedValue(OptionNamed("Attack2P"), options);
    settings.itemInterval1P = OfferedValue(OptionNamed("ItemInterval1P"), options);
    settings.itemInterval2P = OfferedValue(OptionNamed("ItemInterval2P"), options);
    settings.isSousai = options.isSousai;
    // Fall speeds and tick lengths out of bounds take the MatchSettings defaults, while
    // randomState is kept as given.
    settings.fallSpeed1P = within(fallSpeed1P, kMinFallSpeed, kMaxFallSpeed, defaults.fallSpeed1P);
    settings.fallSpeed2P = within(fallSpeed2P, kMinFallSpeed, kMaxFallSpeed, defaults.fallSpeed2P);
    settings.tickMs = within(tickMs, kMinTickMs, kMaxTickMs, defaults.tickMs);
    settings.randomState = randomState;
    return settings;
}

std::string StartingScript(const MatchSettings& settings, Wins wins)
{
    const GameOptions options = MatchOptions(settings);
    std::string script;
    // Writes every option in the table in table order, including those MatchOptions leaves at
    // their defaults.
    for (const ScriptOption& field : kScriptOptions)
        script += OptionLine(field, options);
    script += "boot\n";
    script += "speed 0 " + std::to_string(settings.fallSpeed1P) + '\n';
    script += "speed 1 " + std::to_string(settings.fallSpeed2P) + '\n';
    script += "restore rng " + std::to_string(settings.randomState) + '\n';
    for (std::size_t player = 0; player < wins.size(); ++player) {
        // A board with no wins gets no lines, and MakeMatch skips it the same way.
        if (wins[player] == 0)
            continue;
        script += "restore board " + std::to_string(player) + " wins " + std::to_string(wins[player]) + '\n';
        // The label shows the bare number, the same text MakeMatch sets with LabelValue::Plain.
        script += std::string("restore label ") + (player == 0 ? "lblWin1 " : "lblWin2 ") +
                  std::to_string(wins[player]) + '\n';
    }
    script += "start\n";
    return script;
}

// Starts with no wins carried over from before.
std::pair<MatchGame, MatchState> MakeMatch(const MatchSettings& settings) { return MakeMatch(settings, {}); }

std::pair<MatchGame, MatchState> MakeMatch(const MatchSettings& settings, Wins wins)
{
    // What the starting lines do, step by step: start-up with the options, the fall
    // speeds, the generator, the wins before, and the start.
    MatchGame game{MatchOptions(settings)};
    MatchState state;
    GameManager& match = state.match;
    MatchEvents unseen(false);
    match.SetUp(game.options, unseen);
    // Follows the script's order: set-up with the options, then the speed lines, the rng, the wins
    // and the start.
    match.board1P.pair.twoPlayerSpeed = settings.fallSpeed1P;
    match.board2P.pair.twoPlayerSpeed = settings.fallSpeed2P;
    match.random.state = settings.randomState;
    RuleContext context = match.Context(game.options, unseen);
    for (std::size_t player = 0; player < wins.size(); ++player) {
        if (wins[player] == 0)
            continue;
        (player == 0 ? match.board1P : match.board2P).wins = wins[player];
        context.SetLabel(player == 0 ? Label::lblWin1 : Label::lblWin2, LabelValue::Plain(std::to_string(wins[player])));
    }
    match.BeginMatch(game.options, unseen);
    return {game, state};
}

NetReplay MatchReplay(const MatchSettings& settings, const std::vector<TickInput>& confirmed,
                      const MatchState& confirmedState, ReplayHeader header, Wins winsBefore)
{
    // Limited by both the inputs and the ticks played, so extra confirmed inputs are left out and
    // a short input list is never read past its end.
    const std::size_t ticks = std::min<std::size_t>(confirmed.size(), confirmedState.ticksPlayed);
    header.players = 2;
    header.rules = HighScoreTableFor(settings.eraseMode);
    header.ticks = static_cast<std::int64_t>(ticks);
    header.ending = confirmedState.ended ? ReplayHeader::Ending::GameOver : ReplayHeader::Ending::Abandoned;
    header.winner = confirmedState.winner;

    std::string body = StartingScript(settings, winsBefore);
    // Runs of equal input as one line each, as the window's recorder writes them.
    for (std::size_t tick = 0; tick < ticks;) {
        std::size_t run = 1;
        // Inputs A A A B give one line of 3 ticks for A and then one line of 1 tick for B.
        while (tick + run < ticks && confirmed[tick + run] == confirmed[tick])
            ++run;
        body += TickLine(static_cast<std::int64_t>(run), confirmed[tick]);
        tick += run;
    }
    // A replay without this closing dump counts as cut short.
    body += "dump\n";
    // The header's comment lines come before the script body.
    return {header, WriteReplayHeader(header) + body};
}

}  // namespace net
