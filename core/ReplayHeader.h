#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A replay is a runner script that reproduces one match from the program's start-up,
// preceded by a header of comment lines that say what the match was. Its first line
// names the format; the runner refuses a format newer than it reads.
constexpr int kReplayFormat = 1;
constexpr std::string_view kReplayFormatPrefix = "# vozerore2 replay format ";
// Replays carry this file-name extension.
constexpr std::string_view kReplayExtension = ".vzreplay";

// What a replay's header says about its match.
struct ReplayHeader {
    enum class Ending { GameOver, Abandoned };

    int format = kReplayFormat;
    std::string program;        // the program's version
    std::string date;           // when the match started, ISO 8601 with the offset
    int players = 1;            // 1 or 2
    int rules = 0;              // 0 オリジナル, 1 ぽよぽよ
    int opponent = 0;           // two players: the computer's strength on the right board, 0 a person
    Ending ending = Ending::Abandoned;
    int winner = 0;             // two players, ended by a game over: 1 (left board) or 2
    std::int32_t score = 0;     // one player: the score and level reached
    std::int32_t level = 0;
    bool highScore = false;     // the score entered a high-score table
    std::int64_t ticks = 0;     // ticks of play (150 ms each)

    friend bool operator==(const ReplayHeader&, const ReplayHeader&) = default;
};

// The header as comment lines, each ending with a line break; the format line first.
std::string WriteReplayHeader(const ReplayHeader& header);

// Reads the header at the start of a replay's text (its comment lines up to the first
// command). Nothing when the text does not start with a format line, names a format
// newer than kReplayFormat, or a known entry holds a value out of range; `error` then
// says why (English, one line). Unknown entries are skipped.
std::optional<ReplayHeader> ReadReplayHeader(std::string_view text, std::string& error);

// The replay format named by a line, when the line is a format line ("# vozerore2
// replay format N"); -1 when it names no number.
std::optional<int> ReplayFormatOf(std::string_view line);
