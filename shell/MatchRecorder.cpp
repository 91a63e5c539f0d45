/*
 * Builds a replay script as text while a match is played. MatchStarting writes the starting
 * options, fall speeds, kept game and board fields, high scores and labels, then a "start" line.
 * Each BeforeTick and AfterTick pair adds one tick. Runs of ticks with equal input are held in
 * pending_ and pendingInput_ and written as a single tick line. Option or speed changes, pauses
 * and the typed name flush that run first, so every line lands after the ticks that came before
 * it. Finish writes "dump", puts the header in front and hands the replay to the sink.
 */
#include "shell/MatchRecorder.h"

#include <string_view>
#include <utility>

#include "rules/MatchFields.h"
#include "formats/ScriptFields.h"

namespace {

// A text as a `restore` line carries it: a backslash doubled, a line break as \n.
std::string Escaped(std::string_view text)
{
    // Works one character at a time, so a backslash added by escaping is never escaped again: a
    // backslash becomes two backslashes and a line break becomes backslash and n. Every other
    // character, '\r' included, passes through unchanged.
    std::string escaped;
    for (const char c : text) {
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '\n')
            escaped += "\\n";
        else
            escaped += c;
    }
    return escaped;
}

// A name as a `name` line carries it: the line's raw rest, so a line break cannot be
// in it (the name box takes none).
std::string OnOneLine(std::string text)
{
    // Each '\n' or '\r' becomes one space, so the length is kept: "A\r\nB" becomes "A", two
    // spaces, "B".
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    return text;
}

}  // namespace

// Either function may be empty: without describe the header starts from its defaults, and without
// sink a finished replay is dropped.
MatchRecorder::MatchRecorder(Describe describe, Sink sink) : describe_(std::move(describe)), sink_(std::move(sink)) {}

void MatchRecorder::MatchStarting(const GameRecords& records)
{
    // A match still being recorded cannot have reached game over, because that already finished it
    // in AfterTick. It is therefore written out as abandoned before the new one starts.
    if (recording_)
        Finish(records);
    recording_ = true;
    // The described header is taken first; the fields below overwrite whatever it set for them.
    header_ = describe_ ? describe_() : ReplayHeader{};
    const GameOptions& options = records.options;
    // Any number of players other than 1 is recorded as 2.
    header_.players = options.Players == 1 ? 1 : 2;
    header_.rules = HighScoreTableFor(options.EraseMode);
    if (header_.players == 1)
        header_.opponent = 0;
    // Stays Abandoned unless AfterTick sees an outcome.
    header_.ending = ReplayHeader::Ending::Abandoned;
    header_.ticks = 0;
    body_.clear();
    pending_ = 0;
    outcome_.reset();
    // Also sets options_ and speeds_, which later changes are compared against.
    WriteStartingState(records);
    body_ += "start\n";
}

void MatchRecorder::WriteStartingState(const GameRecords& records)
{
    const GameManager& game = records.match;
    options_ = records.options;
    for (const ScriptOption& field : kScriptOptions)
        body_ += OptionLine(field, options_);
    body_ += "boot\n";
    // The speeds written here become the baseline for WriteChangedOptions.
    speeds_ = {game.board1P.pair.twoPlayerSpeed, game.board2P.pair.twoPlayerSpeed};
    for (int player = 0; player < 2; ++player)
        body_ += "speed " + std::to_string(player) + ' ' + std::to_string(speeds_[static_cast<std::size_t>(player)]) + '\n';
    // What a start keeps from before it, field by field, as the descriptions name them.
    ForEachKeptField(game, [this](const FieldUse& use, const auto& field) {
        // Each kept field is widened to a 64-bit integer, so it is printed as a plain number
        // whatever its integer type.
        body_ += std::string("restore ") + use.name + ' ' + std::to_string(static_cast<std::int64_t>(field)) + '\n';
    });
    for (int player = 0; player < 2; ++player) {
        // One line per board: the player index, then a " name value" pair for each kept field of
        // that board.
        body_ += "restore board " + std::to_string(player);
        ForEachKeptField(player == 0 ? game.board1P : game.board2P, [this](const FieldUse& use, const auto& field) {
            body_ += std::string(" ") + use.name + ' ' + std::to_string(static_cast<std::int64_t>(field));
        });
        body_ += '\n';
    }
    for (std::size_t table = 0; table < records.match.highScores.size(); ++table)
        for (std::size_t rank = 0; rank < records.match.highScores[table].size(); ++rank) {
            const shighScore& entry = records.match.highScores[table][rank];
            // The rank is written counting from 1. The escaped name comes last, so it can hold
            // spaces as the rest of the line.
            body_ += "restore highScore " + std::to_string(table) + ' ' + std::to_string(rank + 1) + ' ' +
                     std::to_string(entry.Score) + ' ' + std::to_string(entry.Level) + ' ' + Escaped(entry.Name) + '\n';
        }
    for (const auto& [name, label] : kLabelNames)
        body_ += std::string("restore label ") + name + ' ' + Escaped(records.match.LabelText(label)) + '\n';
}

void MatchRecorder::WriteChangedOptions(const GameRecords& records)
{
    const GameOptions& options = records.options;
    const GameManager& game = records.match;
    const std::array<std::int32_t, 2> speeds{game.board1P.pair.twoPlayerSpeed, game.board2P.pair.twoPlayerSpeed};
    std::string changes;
    // Only options whose value differs from the last one written get a line.
    for (const ScriptOption& field : kScriptOptions)
        if (field.read(options) != field.read(options_))
            changes += OptionLine(field, options);
    for (int player = 0; player < 2; ++player)
        if (speeds[static_cast<std::size_t>(player)] != speeds_[static_cast<std::size_t>(player)])
            changes += "speed " + std::to_string(player) + ' ' +
                       std::to_string(speeds[static_cast<std::size_t>(player)]) + '\n';
    if (changes.empty())
        return;
    // Pending ticks are written before the changes, so the changes apply from the coming tick on
    // and not to ticks already counted.
    FlushTicks();
    body_ += changes;
    // The baseline moves only when something changed; an unchanged tick writes nothing.
    options_ = options;
    speeds_ = speeds;
}

void MatchRecorder::Paused()
{
    if (!recording_)
        return;
    // The pause line must follow the ticks played so far, so the pending run is written first.
    FlushTicks();
    body_ += "pause\n";
}

void MatchRecorder::BeforeTick(const GameRecords& records, const TickInput& input)
{
    if (!recording_)
        return;
    // The input is only kept here; AfterTick folds it into the pending run once the tick has run.
    WriteChangedOptions(records);
    tickInput_ = input;
}

void MatchRecorder::NameTyped(const std::string& name)
{
    if (!recording_)
        return;
    // The name is asked during the tick that ends the match: it goes before that tick.
    FlushTicks();
    body_ += "name " + OnOneLine(name) + '\n';
}

void MatchRecorder::MatchEnded(const MatchOutcome& outcome)
{
    // Only the outcome is kept; the header takes it in the AfterTick of the same tick.
    if (recording_)
        outcome_ = outcome;
}

void MatchRecorder::AfterTick(const GameRecords& records)
{
    if (!recording_)
        return;
    // Input that differs from the pending run closes it. For example, three ticks with input A
    // then one with B: pending_ goes 1, 2, 3; the B tick writes a line for 3 ticks of A and leaves
    // 1 tick of B pending.
    if (pending_ > 0 && !(tickInput_ == pendingInput_))
        FlushTicks();
    pendingInput_ = tickInput_;
    ++pending_;
    ++header_.ticks;
    if (outcome_) {
        header_.ending = ReplayHeader::Ending::GameOver;
        if (header_.players == 2) {
            // A loser of 0 gives winner 2; any other loser gives winner 1.
            header_.winner = outcome_->loser == 0 ? 2 : 1;
        } else {
            header_.score = outcome_->score;
            header_.level = outcome_->level;
            header_.highScore = outcome_->rank > 0;
        }
        // The ending tick has already been counted, so it is part of the replay.
        Finish(records);
    }
}

void MatchRecorder::Abandon(const GameRecords& records)
{
    if (recording_)
        Finish(records);
}

void MatchRecorder::FlushTicks()
{
    if (pending_ == 0)
        return;
    body_ += TickLine(pending_, pendingInput_);
    pending_ = 0;
}

void MatchRecorder::Finish(const GameRecords& records)
{
    // Changes made after the last tick are still written, then the last pending run.
    WriteChangedOptions(records);
    FlushTicks();
    // A game over has its score and level from the outcome; an abandoned one-player match takes
    // them from the left board as it stands.
    if (header_.ending == ReplayHeader::Ending::Abandoned && header_.players == 1) {
        header_.score = records.match.board1P.score;
        header_.level = records.match.board1P.level;
    }
    body_ += "dump\n";
    // From here every step is ignored until the next MatchStarting.
    recording_ = false;
    // A match left before its first tick shows nothing: it is not kept.
    if (header_.ticks == 0) {
        body_.clear();
        return;
    }
    // The header text is put in front of the body.
    Replay replay{header_, WriteReplayHeader(header_) + body_};
    body_.clear();
    if (sink_)
        sink_(std::move(replay));
}
