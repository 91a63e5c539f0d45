/*
 * Reads and writes the header of a replay script: a first line of kReplayFormatPrefix and a format
 * number, then "# name value" lines. ScriptLines splits a stream into lines, skipping a byte-order
 * mark, taking \n, \r or \r\n as a break, capping line length and turning a thrown read error into
 * Failed. ReadReplayHeader checks the format line, then feeds each following line to
 * ReplayHeaderEntries::Take until a line not starting with '#'. Each known name is read through
 * the kHeaderFields table. WriteReplayHeader writes the same entries, leaving out those that do
 * not apply to the player count.
 */
#include "formats/ReplayHeader.h"

#include <cerrno>
#include <charconv>
#include <exception>
#include <sstream>

#include "formats/Utf8.h"

namespace {

// Succeeds only when the whole text is one number that fits Number. from_chars takes no '+' or
// blanks, "12x" fails because the end is not reached, and an out-of-range value fails.
template <typename Number>
bool ParseWhole(std::string_view text, Number& value)
{
    if (text.empty())
        return false;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
    return failure == std::errc() && end == text.data() + text.size();
}

// The entry name and value of a header line "# name value".
bool SplitEntry(std::string_view line, std::string_view& name, std::string_view& value)
{
    // The line must start with exactly "# ". The name runs to the next blank, and the value is
    // everything after that one blank, blanks included. "# players 2" gives "players" and "2", "#
    // program" gives an empty value, and "#  x" fails on the empty name.
    if (line.size() < 2 || line[0] != '#' || line[1] != ' ')
        return false;
    line.remove_prefix(2);
    const std::size_t blank = line.find(' ');
    name = line.substr(0, blank);
    value = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
    return !name.empty();
}

// C0 controls, DEL and the C1 range.
bool IsControl(char32_t code) { return code < 0x20 || (code >= 0x7F && code <= 0x9F); }

// A text value: UTF-8 without control characters.
bool IsPlainText(std::string_view text)
{
    while (!text.empty()) {
        char32_t code = 0;
        const std::size_t length = Utf8SequenceLength(text, &code);
        if (length == 0 || IsControl(code))
            return false;
        text.remove_prefix(length);
    }
    return true;
}

template <typename Number>
bool ParseBetween(std::string_view text, Number& value, Number lowest, Number highest)
{
    // Both bounds are inclusive; a whole number outside them fails just as unparsable text does.
    return ParseWhole(text, value) && value >= lowest && value <= highest;
}

// A header entry: its name and how its value is read into the header (false for a
// value out of range).
struct HeaderField {
    std::string_view name;
    bool (*read)(std::string_view value, ReplayHeader& header);
};
// Each reader stores what it can into the header and returns false to refuse the entry; program
// and date are stored even when they are refused.
constexpr HeaderField kHeaderFields[] = {
    {"program", [](std::string_view v, ReplayHeader& h) { h.program = v; return IsPlainText(v); }},
    {"date", [](std::string_view v, ReplayHeader& h) { h.date = v; return IsPlainText(v); }},
    {"players", [](std::string_view v, ReplayHeader& h) { return ParseBetween(v, h.players, 1, 2); }},
    {"rules", [](std::string_view v, ReplayHeader& h) { return ParseBetween(v, h.rules, 0, 1); }},
    {"opponent", [](std::string_view v, ReplayHeader& h) { return ParseBetween(v, h.opponent, 0, 4); }},
    {"left", [](std::string_view v, ReplayHeader& h) { return ParseBetween(v, h.leftComputer, 0, 4); }},
    {"net",
     [](std::string_view v, ReplayHeader& h) {
         // Any value but "host" or "guest" leaves 0 and is refused.
         h.netSide = v == "host" ? 1 : v == "guest" ? 2 : 0;
         return h.netSide != 0;
     }},
    {"ending",
     [](std::string_view v, ReplayHeader& h) {
         // An unknown value leaves Abandoned and is refused.
         h.ending = v == "gameover" ? ReplayHeader::Ending::GameOver : ReplayHeader::Ending::Abandoned;
         return v == "gameover" || v == "abandoned";
     }},
    {"winner", [](std::string_view v, ReplayHeader& h) { return ParseBetween(v, h.winner, 0, 2); }},
    {"score", [](std::string_view v, ReplayHeader& h) { return ParseWhole(v, h.score); }},
    {"level", [](std::string_view v, ReplayHeader& h) { return ParseWhole(v, h.level); }},
    {"highscore",
     [](std::string_view v, ReplayHeader& h) {
         h.highScore = v == "1";
         return v == "0" || v == "1";
     }},
    {"ticks",
     [](std::string_view v, ReplayHeader& h) {
         return ParseBetween(v, h.ticks, std::int64_t{0}, std::int64_t{INT64_MAX});
     }},
};

}  // namespace

// Shows at most 32 code points of a line for an error message, then "…". Invalid bytes and control
// characters are shown as \x escapes, and a backslash is doubled so it cannot be mistaken for one.
// For example, "a\tb" gives "a\x09b" and U+0085 (C2 85) gives "\xc2\x85".
std::string Excerpt(std::string_view word)
{
    constexpr std::size_t kExcerptCharacters = 32;
    std::string shown;
    const auto escapeBytes = [&shown](std::string_view bytes) {
        for (const char c : bytes) {
            static constexpr char kHex[] = "0123456789abcdef";
            const auto byte = static_cast<unsigned char>(c);
            shown += "\\x";
            shown += kHex[byte >> 4];
            shown += kHex[byte & 0xF];
        }
    };
    // Each invalid byte counts as one character toward the limit.
    for (std::size_t characters = 0; !word.empty(); ++characters) {
        if (characters == kExcerptCharacters) {
            shown += "…";
            break;
        }
        char32_t code = 0;
        const std::size_t length = Utf8SequenceLength(word, &code);
        if (length == 0) {
            escapeBytes(word.substr(0, 1));
            word.remove_prefix(1);
            continue;
        }
        if (IsControl(code))
            escapeBytes(word.substr(0, length));
        else if (code == '\\')
            shown += "\\\\";
        else
            shown.append(word.substr(0, length));
        word.remove_prefix(length);
    }
    return shown;
}

ScriptLines::Traits::int_type ScriptLines::Take()
{
    // sbumpc returns the byte and moves past it. A thrown read failure is kept in readError_ as
    // errno, or EIO when errno was not set, and reads as the end.
    try {
        return in_.sbumpc();
    } catch (const std::exception&) {
        // A file stream reports a failed read (a folder, a device error) by throwing.
        readError_ = errno != 0 ? errno : EIO;
        return Traits::eof();
    }
}

ScriptLines::Traits::int_type ScriptLines::Peek()
{
    try {
        return in_.sgetc();
    } catch (const std::exception&) {
        readError_ = errno != 0 ? errno : EIO;
        return Traits::eof();
    }
}

// Skips the byte-order mark when the text starts with one; otherwise the bytes read
// while looking for it begin the first line.
void ScriptLines::SkipByteOrderMark(std::string& line)
{
    // Bytes are taken only while they match. On "\xEF\xBB" followed by another byte, those two
    // taken bytes become the start of the first line, since they cannot be put back.
    std::string read;
    for (const char expected : std::string_view("\xEF\xBB\xBF")) {
        if (!Traits::eq_int_type(Peek(), Traits::to_int_type(expected))) {
            line = read;
            return;
        }
        read += Traits::to_char_type(Take());
    }
}

ScriptLines::Read ScriptLines::Next(std::string& line)
{
    line.clear();
    // lineEnded_ tells whether the line just read ended with a line break rather than with the end
    // of the text.
    lineEnded_ = false;
    if (first_) {
        first_ = false;
        // errno is cleared once, before the first read, so that a stale value is not reported as a
        // read failure.
        errno = 0;
        SkipByteOrderMark(line);
    }
    for (;;) {
        const Traits::int_type c = Take();
        if (readError_ != 0)
            return Read::Failed;
        if (Traits::eq_int_type(c, Traits::eof()))
            return line.empty() ? Read::End : Read::Line;
        const char character = Traits::to_char_type(c);
        if (character == '\n' || character == '\r') {
            // \r\n counts as one break; a lone \r also ends the line.
            if (character == '\r' && Traits::eq_int_type(Peek(), Traits::to_int_type('\n')))
                Take();
            lineEnded_ = true;
            return readError_ != 0 ? Read::Failed : Read::Line;
        }
        // The length is checked before appending. A line of exactly kMaxScriptLineLength bytes is
        // accepted, and one more byte returns TooLong with the rest of the line left unread.
        if (line.size() == kMaxScriptLineLength)
            return Read::TooLong;
        line += character;
    }
}

std::optional<int> ReplayFormatOf(std::string_view line)
{
    // Gives nullopt when the prefix is missing, and -1 when the prefix is there but not followed
    // by a whole number of at least 1. For example, prefix+"3" gives 3, while prefix+"0" and
    // prefix+"x" give -1.
    if (line.substr(0, kReplayFormatPrefix.size()) != kReplayFormatPrefix)
        return std::nullopt;
    int format = 0;
    if (!ParseWhole(line.substr(kReplayFormatPrefix.size()), format) || format < 1)
        return -1;
    return format;
}

// Two-player headers carry opponent and winner, and left and net when they apply. One-player
// headers carry score and level instead.
std::string WriteReplayHeader(const ReplayHeader& header)
{
    std::ostringstream text;
    text << kReplayFormatPrefix << header.format << '\n';
    text << "# program " << header.program << '\n';
    text << "# date " << header.date << '\n';
    text << "# players " << header.players << '\n';
    text << "# rules " << header.rules << '\n';
    if (header.players == 2)
        text << "# opponent " << header.opponent << '\n';
    // Only a match the computer played on both boards names the left one.
    if (header.players == 2 && header.leftComputer != 0)
        text << "# left " << header.leftComputer << '\n';
    // Only a net match says whose side this replay was kept on.
    if (header.players == 2 && (header.netSide == 1 || header.netSide == 2))
        text << "# net " << (header.netSide == 1 ? "host" : "guest") << '\n';
    text << "# ending " << (header.ending == ReplayHeader::Ending::GameOver ? "gameover" : "abandoned") << '\n';
    if (header.players == 2)
        text << "# winner " << header.winner << '\n';
    else
        text << "# score " << header.score << '\n' << "# level " << header.level << '\n';
    text << "# highscore " << (header.highScore ? 1 : 0) << '\n';
    text << "# ticks " << header.ticks << '\n';
    return text.str();
}

ReplayHeaderEntries::Step ReplayHeaderEntries::Take(std::string_view line, std::string& error)
{
    // The first line not starting with '#' ends the header. A '#' line not of the form "# name"
    // and an entry with an unknown name are passed over, and only the first field with a matching
    // name reads the value.
    if (line.empty() || line[0] != '#')
        return Step::End;
    std::string_view name, value;
    if (!SplitEntry(line, name, value))
        return Step::Entry;
    for (const HeaderField& field : kHeaderFields) {
        if (field.name != name)
            continue;
        if (!field.read(value, header_)) {
            error = "bad header entry: " + Excerpt(line);
            return Step::Refused;
        }
        break;
    }
    return Step::Entry;
}

std::optional<ReplayHeader> ReadReplayHeader(std::string_view text, ScriptProblem& problem, std::string& error)
{
    TextBuffer buffer(text);
    ScriptLines lines(buffer);
    std::string line;
    const auto refuse = [&problem, &error](ScriptProblem why, std::string message) -> std::optional<ReplayHeader> {
        problem = why;
        error = std::move(message);
        return std::nullopt;
    };
    // Only End counts as an empty text; any other result is checked as the format line.
    if (lines.Next(line) == ScriptLines::Read::End)
        return refuse(ScriptProblem::NotAReplay, "the file is empty");
    const std::optional<int> format = ReplayFormatOf(line);
    if (!format)
        return refuse(ScriptProblem::NotAReplay,
                      "not a replay: the first line is not \"" + std::string(kReplayFormatPrefix) + "N\"");
    // This is the -1 from ReplayFormatOf: the prefix is there, but the number is not.
    if (*format < 1)
        return refuse(ScriptProblem::Damaged, "the replay format is not a number");
    if (*format > kReplayFormat)
        return refuse(ScriptProblem::NewerFormat, "replay format " + std::to_string(*format) +
                                                      " is newer than this program reads (" +
                                                      std::to_string(kReplayFormat) + ")");
    ReplayHeaderEntries entries;
    // Entries absent from the text keep the values the header starts with.
    entries.Header().format = *format;
    for (;;) {
        const ScriptLines::Read read = lines.Next(line);
        if (read == ScriptLines::Read::End)
            break;
        if (read == ScriptLines::Read::TooLong)
            return refuse(ScriptProblem::Damaged,
                          "line too long (more than " + std::to_string(kMaxScriptLineLength) + " bytes)");
        const ReplayHeaderEntries::Step step = entries.Take(line, error);
        if (step == ReplayHeaderEntries::Step::Refused)
            return refuse(ScriptProblem::Damaged, error);
        // What follows the header's last '#' line is not read.
        if (step == ReplayHeaderEntries::Step::End)
            break;
    }
    problem = ScriptProblem::None;
    return entries.Header();
}

// For callers that need the message but not the kind of problem.
std::optional<ReplayHeader> ReadReplayHeader(std::string_view text, std::string& error)
{
    ScriptProblem ignored = ScriptProblem::None;
    return ReadReplayHeader(text, ignored, error);
}
