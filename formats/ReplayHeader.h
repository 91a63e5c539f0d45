#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <streambuf>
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
    int leftComputer = 0;       // two players: the computer's strength on the left board, 0 a person
    // A net match: the board this machine played, 1 (left: the host) or 2 (right: the
    // guest); 0 for a match played on one machine. Older replays lack it.
    int netSide = 0;
    Ending ending = Ending::Abandoned;
    int winner = 0;             // two players, ended by a game over: 1 (left board) or 2
    std::int32_t score = 0;     // one player: the score and level reached
    std::int32_t level = 0;
    bool highScore = false;     // the score entered a high-score table
    std::int64_t ticks = 0;     // ticks of play (150 ms each)

    friend bool operator==(const ReplayHeader&, const ReplayHeader&) = default;
};

// Why a script or a replay was refused, as far as callers tell the cases apart; the
// message says the details.
enum class ScriptProblem {
    None,
    NotAReplay,   // a replay was asked for: the text does not start with a format line (or is empty)
    NewerFormat,  // a replay of a format newer than kReplayFormat
    CutShort,     // a replay that ends before its closing dump
    Unreadable,   // the input could not be read
    Damaged,      // anything else: a line that cannot be run
};

// The header as comment lines, each ending with a line break; the format line first.
std::string WriteReplayHeader(const ReplayHeader& header);

// Reads the header at the start of a replay's text (its comment lines up to the first
// line that is not a comment). Nothing when the text does not start with a format
// line, names a format newer than kReplayFormat, or a known entry holds a value out of
// range or a control character; `problem` and `error` then say why (English, one
// line). Unknown entries are skipped.
std::optional<ReplayHeader> ReadReplayHeader(std::string_view text, ScriptProblem& problem, std::string& error);
std::optional<ReplayHeader> ReadReplayHeader(std::string_view text, std::string& error);

// The replay format named by a line, when the line is a format line ("# vozerore2
// replay format N"); -1 when it names no number.
std::optional<int> ReplayFormatOf(std::string_view line);

// Reads a replay's header entries one line at a time, after its format line: the
// runner and the header reader both go through it, so they agree on every file.
class ReplayHeaderEntries {
public:
    enum class Step { Entry, End, Refused };
    // Takes the next line: an entry (or a comment that names none) of the header, the
    // first line after it, or an entry with a bad value (`error` says which).
    Step Take(std::string_view line, std::string& error);
    const ReplayHeader& Header() const { return header_; }
    ReplayHeader& Header() { return header_; }

private:
    ReplayHeader header_;
};

// The longest line a script (or replay) may have, line end excluded.
constexpr std::size_t kMaxScriptLineLength = 4096;

// The lines of a script or replay: each ends with LF, CR LF or CR, and a UTF-8
// byte-order mark before the first is skipped. The one splitter for the runner and
// the replay header.
class ScriptLines {
public:
    explicit ScriptLines(std::streambuf& in) : in_(in) {}

    // A line; the end of the text; a line longer than kMaxScriptLineLength (the rest of
    // the text is not read); a read error (`ReadError()` holds the system's error number).
    enum class Read { Line, End, TooLong, Failed };
    Read Next(std::string& line);
    int ReadError() const { return readError_; }
    // Whether the last line read ended with a line break: false for a last line that
    // the text's end cuts off (a file cut short in the middle of a line).
    bool LineEnded() const { return lineEnded_; }

private:
    using Traits = std::char_traits<char>;
    // The next byte, or eof (also on a read error, which is noted).
    Traits::int_type Take();
    Traits::int_type Peek();
    void SkipByteOrderMark(std::string& line);

    std::streambuf& in_;
    bool first_ = true;
    bool lineEnded_ = false;
    int readError_ = 0;
};

// A text in memory read as a stream, without a copy (for ScriptLines).
class TextBuffer final : public std::streambuf {
public:
    explicit TextBuffer(std::string_view text)
    {
        char* start = const_cast<char*>(text.data());
        setg(start, start, start + text.size());
    }
};

// A word of a script or a header as a message shows it: its first 32 characters only,
// with control characters, backslashes and bytes that are not UTF-8 written as escapes,
// so that nothing in a file can steer a terminal or a message box.
std::string Excerpt(std::string_view word);
