/*
 * Writes a ReplayHeader as the comment lines that open a replay and parses them back.
 * WriteReplayHeader puts the format line first, then one "# name value" line per field, writing
 * either the two-player entries (opponent, winner) or the one-player ones (score, level) depending
 * on the players count. ReadReplayHeader checks the first line with ReplayFormatOf, then splits
 * each later comment line with SplitEntry and converts numbers with ParseWhole. It stops at the
 * first line that is not a comment. Entries may come in any order, and a repeated name keeps its
 * last value.
 */
#include "core/ReplayHeader.h"

#include <charconv>
#include <sstream>
#include <vector>

namespace {

// Succeeds only when the whole text is a number that fits Number. from_chars takes no leading
// blank or '+', so " 5" and "+5" fail. "5x" fails because the end stops short, and a value too
// large for Number fails with result_out_of_range.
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
    // An entry must start with '#' followed by a blank; "#name" or a lone "#" is not an entry.
    if (line.size() < 2 || line[0] != '#' || line[1] != ' ')
        return false;
    line.remove_prefix(2);
    // The name runs to the first blank and the value is everything after it, blanks included. "#
    // program a b" gives name "program" and value "a b". "# ticks" gives an empty value, and "#
    // x" gives an empty name, which is rejected.
    const std::size_t blank = line.find(' ');
    name = line.substr(0, blank);
    value = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
    return !name.empty();
}

}  // namespace

std::optional<int> ReplayFormatOf(std::string_view line)
{
    // A line without the prefix is not a format line at all. A line with the prefix but no whole
    // number of 1 or more after it gives -1, so "...format 0" and "...format 1x" both read as -1.
    if (line.substr(0, kReplayFormatPrefix.size()) != kReplayFormatPrefix)
        return std::nullopt;
    int format = 0;
    if (!ParseWhole(line.substr(kReplayFormatPrefix.size()), format) || format < 1)
        return -1;
    return format;
}

std::string WriteReplayHeader(const ReplayHeader& header)
{
    std::ostringstream text;
    // The format line must come first, because the reader checks only line one for it.
    text << kReplayFormatPrefix << header.format << '\n';
    text << "# program " << header.program << '\n';
    text << "# date " << header.date << '\n';
    text << "# players " << header.players << '\n';
    text << "# rules " << header.rules << '\n';
    // Fields of the other player count are not written, so a reader leaves them at their defaults.
    if (header.players == 2)
        text << "# opponent " << header.opponent << '\n';
    text << "# ending " << (header.ending == ReplayHeader::Ending::GameOver ? "gameover" : "abandoned") << '\n';
    if (header.players == 2)
        text << "# winner " << header.winner << '\n';
    else
        text << "# score " << header.score << '\n' << "# level " << header.level << '\n';
    // Written as 0 or 1, the only two values the reader accepts.
    text << "# highscore " << (header.highScore ? 1 : 0) << '\n';
    text << "# ticks " << header.ticks << '\n';
    return text.str();
}

std::optional<ReplayHeader> ReadReplayHeader(std::string_view text, std::string& error)
{
    ReplayHeader header;
    bool first = true;
    while (!text.empty()) {
        // Lines end with LF, CR LF or CR, as the runner reads them.
        const std::size_t end = text.find_first_of("\r\n");
        std::string_view line = text.substr(0, end);
        std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        // A CR directly followed by LF counts as one break; a lone CR still ends the line.
        if (end != std::string_view::npos && text[end] == '\r' && next < text.size() && text[next] == '\n')
            ++next;
        text.remove_prefix(next);
        if (first) {
            first = false;
            // A UTF-8 byte-order mark is stripped only from the first line.
            if (line.substr(0, 3) == "\xEF\xBB\xBF")
                line.remove_prefix(3);
            const std::optional<int> format = ReplayFormatOf(line);
            if (!format) {
                error = "not a replay: the first line is not \"" + std::string(kReplayFormatPrefix) + "N\"";
                return std::nullopt;
            }
            // ReplayFormatOf's -1 lands here as "not a number". A format above kReplayFormat is
            // refused, for example 2 when kReplayFormat is 1.
            if (*format < 1 || *format > kReplayFormat) {
                error = *format < 1 ? "the replay format is not a number"
                                    : "replay format " + std::to_string(*format) + " is newer than this program reads (" +
                                          std::to_string(kReplayFormat) + ")";
                return std::nullopt;
            }
            header.format = *format;
            continue;
        }
        // The header ends at the first empty line or line not starting with '#', which is the
        // first command. Nothing after it is read.
        if (line.empty() || line[0] != '#')
            break;
        std::string_view name, value;
        // Comment lines that are not "# name value" entries are passed over.
        if (!SplitEntry(line, name, value))
            continue;
        // Names not listed below leave valid true and are skipped.
        bool valid = true;
        if (name == "program")
            header.program = value;
        else if (name == "date")
            header.date = value;
        else if (name == "players")
            valid = ParseWhole(value, header.players) && (header.players == 1 || header.players == 2);
        else if (name == "rules")
            valid = ParseWhole(value, header.rules) && (header.rules == 0 || header.rules == 1);
        else if (name == "opponent")
            valid = ParseWhole(value, header.opponent) && header.opponent >= 0 && header.opponent <= 4;
        else if (name == "ending") {
            // The field is set even when the value is neither word, but the check below then fails
            // the whole read.
            valid = value == "gameover" || value == "abandoned";
            header.ending = value == "gameover" ? ReplayHeader::Ending::GameOver : ReplayHeader::Ending::Abandoned;
        } else if (name == "winner")
            valid = ParseWhole(value, header.winner) && header.winner >= 0 && header.winner <= 2;
        else if (name == "score")
            valid = ParseWhole(value, header.score);
        else if (name == "level")
            valid = ParseWhole(value, header.level);
        else if (name == "highscore") {
            valid = value == "0" || value == "1";
            header.highScore = value == "1";
        } else if (name == "ticks")
            valid = ParseWhole(value, header.ticks) && header.ticks >= 0;
        if (!valid) {
            // Only the first 64 bytes of the offending line go into the message.
            error = "bad header entry: " + std::string(line.substr(0, 64));
            return std::nullopt;
        }
    }
    // Still true only when the loop never ran, that is, when the text was empty. A blank first
    // line fails earlier as not a replay.
    if (first) {
        error = "the file is empty";
        return std::nullopt;
    }
    return header;
}
