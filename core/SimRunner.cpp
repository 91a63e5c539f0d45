/*
 * Drives a headless MainForm from a line-based script and reports its state as JSON. Run pulls
 * lines through ScriptLines and hands each to Execute through RunLine. It stops at the first
 * ScriptError, printing "line N: message" and returning 2. `set` lines before `boot` go into
 * stored settings that FormCreate reads; later ones go into the live options. After `boot`, `tick`
 * presses key slots and steps MainTimer, `restore` writes saved state back, and `dump` prints
 * DumpState's JSON. A replay format line as the first line makes the script a replay, which must
 * end with `dump`.
 */
#include "core/SimRunner.h"

#include <cstdint>
#include <istream>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string_view>

#include "core/Settings.h"
#include "core/Utf8.h"
#include "core/Json.h"
#include "core/ReplayHeader.h"
#include "core/ScriptFields.h"

namespace {

// Name lines are cut to this many Unicode characters, not bytes.
constexpr std::size_t kNameLength = 16;

// The first `count` Unicode characters of UTF-8 text.
std::string FirstCharacters(const std::string& text, std::size_t count)
{
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte & 0xC0u) != 0x80u) {
            if (characters == count)
                return text.substr(0, i);
            ++characters;
        }
    }
    return text;
}

// Linear search of kScriptOptions by exact, case-sensitive name; nullptr when nothing matches.
// Both the `set` check and SetOption go through it.
const ScriptOption* FindOption(const std::string& name)
{
    for (const ScriptOption& option : kScriptOptions)
        if (name == option.name)
            return &option;
    return nullptr;
}

// The only error RunLine catches. The parsing helpers throw it, and its message becomes the "line
// N:" report.
class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The longest line a script may have, line end excluded.
constexpr std::size_t kMaxLineLength = 4096;
// The most characters of a script's word that a message repeats.
constexpr std::size_t kExcerptCharacters = 32;

// A word of the script as a message shows it: its first characters only, with
// control characters, backslashes and bytes that are not UTF-8 written as escapes,
// so that nothing in a script can steer the terminal.
std::string Excerpt(std::string_view word)
{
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
    // Counts characters, not bytes; once 32 have been shown, an ellipsis replaces the rest.
    for (std::size_t characters = 0; !word.empty(); ++characters) {
        if (characters == kExcerptCharacters) {
            shown += "…";
            break;
        }
        char32_t code = 0;
        const std::size_t length = Utf8SequenceLength(word, &code);
        // A zero length means no valid sequence starts here. Only the first byte is escaped, and
        // the scan resumes at the next byte.
        if (length == 0) {
            escapeBytes(word.substr(0, 1));
            word.remove_prefix(1);
            continue;
        }
        // C0 controls, DEL and the C1 range are escaped byte by byte, so a tab comes out as \x09.
        // Backslashes are doubled so that a literal "\x09" in a script stays distinguishable from
        // an escape written here.
        if (code < 0x20 || (code >= 0x7F && code <= 0x9F))
            escapeBytes(word.substr(0, length));
        else if (code == '\\')
            shown += "\\\\";
        else
            shown.append(word.substr(0, length));
        word.remove_prefix(length);
    }
    return shown;
}

// The lines of a script: each ends with LF, CR LF or CR; a UTF-8 byte-order mark
// before the first is skipped.
class ScriptLines {
public:
    // Reads bytes straight from the stream's buffer, which must outlive this object.
    explicit ScriptLines(std::istream& in) : in_(*in.rdbuf()) {}

    enum class Read { Line, End, TooLong };

    // Returns Line for a last line that lacks a terminator, and End only when the buffer runs out
    // with nothing read.
    Read Next(std::string& line)
    {
        line.clear();
        if (first_) {
            first_ = false;
            // The first line starts with whatever bytes the mark probe consumed.
            line = ByteOrderMarkOrStart();
        }
        for (;;) {
            const Traits::int_type c = in_.sbumpc();
            if (Traits::eq_int_type(c, Traits::eof()))
                return line.empty() ? Read::End : Read::Line;
            const char character = Traits::to_char_type(c);
            if (character == '\n')
                return Read::Line;
            if (character == '\r') {
                // Peeks so that CR LF counts as one break; a lone CR still ends the line.
                if (Traits::eq_int_type(in_.sgetc(), Traits::to_int_type('\n')))
                    in_.sbumpc();
                return Read::Line;
            }
            // The check comes before appending, so exactly 4096 bytes are allowed. The 4097th
            // returns TooLong with the rest of the line still unread.
            if (line.size() == kMaxLineLength)
                return Read::TooLong;
            line += character;
        }
    }

private:
    using Traits = std::char_traits<char>;

    // Reads the byte-order mark when the script starts with one; otherwise the bytes
    // read while looking for it, which begin the first line.
    std::string ByteOrderMarkOrStart()
    {
        std::string read;
        // Each mark byte is consumed only after sgetc shows it matches. On a mismatch the bytes
        // already taken are returned so they are not lost: "\xEF" followed by 'A' yields "\xEF"
        // and leaves 'A' in the buffer. A full mark yields an empty start.
        for (const char expected : std::string_view("\xEF\xBB\xBF")) {
            if (!Traits::eq_int_type(in_.sgetc(), Traits::to_int_type(expected)))
                return read;
            read += Traits::to_char_type(in_.sbumpc());
        }
        return {};
    }

    std::streambuf& in_;
    bool first_ = true;
};

// Accepts what ParseDecimal reads into 32 bits and widens it, so callers range-check in 64 bits.
std::int64_t ParseNumber(const std::string& word)
{
    std::int32_t value = 0;
    if (!ParseDecimal(word, value))
        throw ScriptError("not a decimal integer: \"" + Excerpt(word) + "\"");
    return value;
}

// A player's number, 0 or 1.
int ParsePlayer(const std::string& word)
{
    // Any other 32-bit number, such as 2 or -1, is refused.
    const std::int64_t player = ParseNumber(word);
    if (player != 0 && player != 1)
        throw ScriptError("player must be 0 or 1: " + Excerpt(word));
    return static_cast<int>(player);
}

std::int64_t ParseCount(const std::string& word)
{
    // Tick counts may be large; accept any non-negative 64-bit number.
    std::int64_t value = 0;
    std::size_t used = 0;
    try {
        // stoll skips leading blanks and stops at junk, so both are checked below. It throws when
        // there are no digits or the value exceeds 64 bits, which gives the same message.
        value = std::stoll(word, &used, 10);
    } catch (const std::exception&) {
        throw ScriptError("not a tick count: \"" + Excerpt(word) + "\"");
    }
    // The word must be all number and start with a digit or sign: "5x" and " 5" fail, while "+7"
    // passes as 7.
    if (used != word.size() || word.empty() || !(std::isdigit(static_cast<unsigned char>(word[0])) || word[0] == '-' || word[0] == '+'))
        throw ScriptError("not a tick count: \"" + Excerpt(word) + "\"");
    // "-0" passes as 0; any other negative value is refused.
    if (value < 0)
        throw ScriptError("negative tick count: " + Excerpt(word));
    return value;
}

std::vector<std::string> Words(const std::string& line);

// The count and key slots of a `tick` line's words.
SimRunner::TickLine ParseTick(const std::vector<std::string>& words)
{
    // Word 0 is taken to be "tick"; callers check it.
    if (words.size() < 2)
        throw ScriptError("usage: tick N [SLOT ...]");
    SimRunner::TickLine tick{ParseCount(words[1]), {}};
    for (std::size_t i = 2; i < words.size(); ++i) {
        // Slots keep their order and may repeat.
        const std::int64_t slot = ParseNumber(words[i]);
        if (slot < 0 || slot >= kKeySlots)
            throw ScriptError("key slot outside 0 … 11: " + Excerpt(words[i]));
        tick.keySlots.push_back(static_cast<int>(slot));
    }
    return tick;
}

std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    // Everything from the first '#' on is a comment, so "tick 3 0 # go" gives tick, 3, 0. A line
    // starting with '#', such as a replay header line, gives no words.
    std::istringstream stream(line.substr(0, line.find('#')));
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
}

// The count includes the command word: "boot" expects 1, "set NAME VALUE" expects 3.
void Expect(const std::vector<std::string>& words, std::size_t count, const char* usage)
{
    if (words.size() != count)
        throw ScriptError(std::string("usage: ") + usage);
}

// A text of a `restore` line: `\\` stands for a backslash, `\n` for a line break.
std::string UnescapeText(const std::string& text)
{
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            plain += text[i];
            continue;
        }
        if (i + 1 == text.size() || (text[i + 1] != '\\' && text[i + 1] != 'n'))
            throw ScriptError("a backslash must be followed by \\ or n: \"" + Excerpt(text) + "\"");
        plain += text[++i] == 'n' ? '\n' : '\\';
    }
    return plain;
}

// A 32-bit integer of a `restore` line within a range.
std::int64_t ParseInRange(const std::string& word, std::int64_t lowest, std::int64_t highest, const std::string& what)
{
    std::int64_t value = 0;
    std::size_t used = 0;
    // Unlike ParseCount, this first-character test refuses '+' and leading blanks.
    bool number = !word.empty() && (std::isdigit(static_cast<unsigned char>(word[0])) || word[0] == '-');
    if (number) {
        try {
            value = std::stoll(word, &used, 10);
        } catch (const std::exception&) {
            // A value beyond 64 bits makes stoll throw and is reported as not a decimal integer.
            number = false;
        }
    }
    if (!number || used != word.size())
        throw ScriptError("not a decimal integer: \"" + Excerpt(word) + "\"");
    // The range is inclusive and compared in 64 bits, so UINT32_MAX works as a highest value.
    if (value < lowest || value > highest)
        throw ScriptError(what + " must be " + std::to_string(lowest) + " … " + std::to_string(highest) + ": " +
                          Excerpt(word));
    return value;
}

// The rest of a line after its first `count` words and one blank.
std::string RestAfterWords(const std::string& line, int count)
{
    // Each round skips blanks and tabs, then the word itself, leaving `at` on the separator after
    // it.
    std::size_t at = 0;
    for (int word = 0; word < count; ++word) {
        at = line.find_first_not_of(" \t", at);
        at = at == std::string::npos ? line.size() : line.find_first_of(" \t", at);
        // When the last counted word has no separator after it, nothing follows it.
        if (at == std::string::npos)
            return {};
    }
    // Only the one separator is dropped: in "restore label lblWin1  hi" the rest is " hi", leading
    // blank kept. The rest comes from the raw line, so unlike Words it keeps '#' and what follows.
    return at + 1 <= line.size() ? line.substr(at + 1) : std::string();
}

void DumpBoard(JsonWriter& json, const GameField& board, const MovingCharacter& pair)
{
    // Key order is fixed: the cells and marks grids, then the pair's members, then the board's.
    json.BeginObject();
    const auto grid = [&](const char* key, auto read) {
        json.Key(key);
        json.BeginArray();
        // Rows and columns are numbered from 1. Each grid is an array of kRows rows, each holding
        // kColumns values.
        for (int row = 1; row <= kRows; ++row) {
            json.BeginArray();
            for (int column = 1; column <= kColumns; ++column)
                json.Value(read(column, row));
            json.EndArray();
        }
        json.EndArray();
    };
    grid("cells", [&](int c, int r) { return board.Cell(c, r); });
    grid("marks", [&](int c, int r) { return board.Mark(c, r); });
    const auto number = [&](const char* key, std::int64_t value) {
        json.Key(key);
        json.Value(value);
    };
    const auto flag = [&](const char* key, bool value) {
        json.Key(key);
        json.Value(value);
    };
    number("x1", pair.x1);
    number("y1", pair.y1);
    number("x2", pair.x2);
    number("y2", pair.y2);
    number("kind1", pair.kind1);
    number("kind2", pair.kind2);
    number("nextKind1", pair.nextKind1);
    number("nextKind2", pair.nextKind2);
    number("grace", pair.grace);
    number("landings", pair.landings);
    flag("turnArmed", pair.turnArmed);
    number("speed1P", pair.speed1P);
    number("speed2P", pair.speed2P);
    json.Key("heights");
    json.BeginArray();
    for (const auto height : pair.heights)
        json.Value(static_cast<std::int64_t>(height));
    json.EndArray();
    number("removed", board.removed);
    number("score", board.score);
    number("lastGain", board.lastGain);
    number("chain", board.chain);
    number("turnStartRemoved", board.turnStartRemoved);
    number("pending", board.pending);
    number("outgoing", board.outgoing);
    number("attack", board.attack);
    number("eraseTimer", board.eraseTimer);
    flag("busy", board.busy);
    flag("somethingFell", board.somethingFell);
    flag("erasedThisTurn", board.erasedThisTurn);
    flag("nuisanceDropped", board.nuisanceDropped);
    flag("gameOver", board.gameOver);
    number("level", board.level);
    number("weightInterval", board.weightInterval);
    number("nextWeightAt", board.nextWeightAt);
    number("wins", board.wins);
    json.Key("bonusText");
    json.Value(board.bonusText);
    json.Key("chainText");
    json.Value(board.chainText);
    json.EndObject();
}

}  // namespace

// Gives nullopt both for lines that are not tick lines and for malformed ones, because ParseTick's
// ScriptError is swallowed here. A '#' comment after the slots is ignored, as in Run.
std::optional<SimRunner::TickLine> SimRunner::TickLineOf(const std::string& line)
{
    const std::vector<std::string> words = Words(line);
    if (words.empty() || words[0] != "tick")
        return std::nullopt;
    try {
        return ParseTick(words);
    } catch (const ScriptError&) {
        return std::nullopt;
    }
}

// Splits a whole script with the same line ends and byte-order-mark handling as Run. A last line
// without a terminator is kept.
std::vector<std::string> ScriptLinesOf(const std::string& script)
{
    std::istringstream in(script);
    ScriptLines lines(in);
    std::vector<std::string> all;
    for (std::string line; lines.Next(line) != ScriptLines::Read::End;)
        all.push_back(line);
    return all;
}

// OnePlayer and TwoPlayers act as a radio pair: checking one unchecks the other, while unchecking
// leaves the other alone.
void HeadlessView::SetMenuChecked(MenuItem item, bool checked)
{
    menuChecked_[Index(item)] = checked;
    if (checked && item == MenuItem::OnePlayer)
        menuChecked_[Index(MenuItem::TwoPlayers)] = false;
    if (checked && item == MenuItem::TwoPlayers)
        menuChecked_[Index(MenuItem::OnePlayer)] = false;
}

// Hands out the name queued by the script's last `name` line, once. Later calls get an empty name
// until another `name` line comes. The two numbers are ignored.
std::string HeadlessView::AskHighScoreName(int, int)
{
    std::string name = nextName.value_or("");
    nextName.reset();
    return name;
}


// Computer seats exist only when a maker is given, built over keyboard_ and the key bindings.
// Without them, `cpu` lines fail.
SimRunner::SimRunner(const SeatsMaker& makeSeats)
{
    if (makeSeats)
        seats_ = makeSeats(keyboard_, records_.keys);
}
// This form has no seats and sends labels, drawing and sound to `shown`.
SimRunner::SimRunner(const ShownOn& shown) : shown_(shown) { view_.arrangedWindow = &shown.window; }

SimRunner::~SimRunner() = default;

void SimRunner::SetComputer(int player, int level)
{
    // Does nothing without seats; in that case Execute refuses `cpu` before reaching here.
    if (seats_)
        seats_->Seat(player, level);
}

void SimRunner::SetOption(const std::string& name, std::int32_t value)
{
    // Before boot, the value goes into the stored settings under kSection, where FormCreate reads
    // it. Afterwards it goes straight into the live options. An unknown name after boot is ignored
    // here because Execute has already rejected it.
    if (!form_) {
        storedSettings_.WriteInteger(kSection, name, value);
        return;
    }
    if (const ScriptOption* option = FindOption(name))
        option->assign(records_.options, value);
}

void SimRunner::Boot()
{
    // With seats present, the form reads keys through them, so the computer players' choices reach
    // the game alongside the script's keys.
    KeyboardState& keyboard = seats_ ? static_cast<KeyboardState&>(*seats_) : keyboard_;
    // Each output goes to `shown` when one is given, otherwise to the runner's own recorders.
    Platform platform{view_,
                      shown_ ? shown_->labels : static_cast<LabelOutput&>(labels_),
                      shown_ ? shown_->canvas : static_cast<BoardCanvas&>(canvas_),
                      keyboard,
                      joysticks_,
                      shown_ ? shown_->waves : static_cast<WaveOutput&>(waves_)};
    form_ = std::make_unique<MainForm>(records_, platform);
    // FormCreate reads storedSettings_, so only `set` lines before `boot` shape the start-up.
    form_->FormCreate(storedSettings_);
}

void SimRunner::Tick(std::int64_t count, const std::vector<int>& slots)
{
    // Keys from an earlier line are released first, so a tick line with no slots plays its ticks
    // with no key down.
    keyboard_.Release();
    for (int slot : slots)
        keyboard_.Press(records_.keys.keyCode[static_cast<std::size_t>(slot)]);
    // Stops early once the main timer is off. Ticks not run are dropped, and ticks_ counts only
    // those played.
    for (std::int64_t i = 0; i < count && view_.TimerEnabled(Timer::Main); ++i) {
        if (seats_)
            seats_->ChooseKeys(form_->Game(), records_.options);
        form_->MainTimer();
        ++ticks_;
    }
    // Releasing again keeps the keys from carrying over into later lines.
    keyboard_.Release();
}

std::string SimRunner::Dump()
{
    // Sounds are cleared after each dump, so each dump lists only those played since the previous
    // one.
    std::string state = DumpState(*form_, ticks_, waves_.played);
    waves_.played.clear();
    return state;
}

std::string DumpState(MainForm& form, std::int64_t ticks, const std::vector<std::pair<std::string, unsigned>>& sounds)
{
    JsonWriter json;
    GameManager& game = form.Game();
    const GameRecords& records = form.Records();
    const MainWindowView& view = form.View();
    json.BeginObject();
    json.Key("ticks");
    json.Value(ticks);
    json.Key("rng");
    // The generator state is widened to 64 bits before it is written.
    json.Value(static_cast<std::int64_t>(records.match.random.state));
    json.Key("tmrMain");
    json.Value(view.TimerEnabled(Timer::Main));
    json.Key("tmrJoystick");
    json.Value(view.TimerEnabled(Timer::Joystick));
    json.Key("pauseEnabled");
    json.Value(view.MenuEnabled(MenuItem::Pause));
    json.Key("pauseChecked");
    json.Value(view.MenuChecked(MenuItem::Pause));
    json.Key("caption");
    json.Value(form.Caption());
    json.Key("isStarting");
    json.Value(game.isStarting);
    json.Key("isGameOver");
    json.Value(game.isGameOver);
    json.Key("openingCounter");
    json.Value(game.openingCounter);
    json.Key("gameOverCounter");
    json.Value(game.gameOverCounter);
    json.Key("weightStep");
    json.Value(records.match.weights.step);
    json.Key("breakSoundPlayed");
    json.Value(records.match.weights.breakSoundPlayed);
    json.Key("boards");
    json.BeginArray();
    // Boards are written 1P first, then 2P, each with its own pair.
    DumpBoard(json, game.board1P, game.board1P.pair);
    DumpBoard(json, game.board2P, game.board2P.pair);
    json.EndArray();
    json.Key("labels");
    json.BeginObject();
    // Labels are keyed by their kLabelNames names, in that table's order.
    for (const auto& [name, label] : kLabelNames) {
        json.Key(name);
        json.Value(form.LabelText(label));
    }
    json.EndObject();
    json.Key("highScores");
    json.BeginArray();
    // One array per high-score table, with entries in stored order.
    for (const HighScoreTable& table : records.match.highScores) {
        json.BeginArray();
        for (const shighScore& entry : table) {
            json.BeginObject();
            json.Key("score");
            json.Value(static_cast<std::int64_t>(entry.Score));
            json.Key("name");
            json.Value(entry.Name);
            json.Key("level");
            json.Value(static_cast<std::int64_t>(entry.Level));
            json.EndObject();
        }
        json.EndArray();
    }
    json.EndArray();
    json.Key("sounds");
    json.BeginArray();
    // Each sound is written as a [name, flags] pair.
    for (const auto& [name, flags] : sounds) {
        json.BeginArray();
        json.Value(name);
        json.Value(flags);
        json.EndArray();
    }
    json.EndArray();
    json.EndObject();
    return json.Text();
}

int SimRunner::Run(std::istream& script, std::ostream& out, std::ostream& errors)
{
    ScriptLines lines(script);
    std::string line;
    // Line numbers count every line from 1, blank and comment lines included, and are the numbers
    // used in error messages.
    long number = 1;
    for (;; ++number) {
        const ScriptLines::Read read = lines.Next(line);
        if (read == ScriptLines::Read::End)
            break;
        std::optional<std::string> error;
        // An overlong line ends the run like any other error.
        if (read == ScriptLines::Read::TooLong)
            error = "line too long (more than " + std::to_string(kMaxLineLength) + " bytes)";
        else
            error = RunLine(line, number, out);
        if (error) {
            // Flushed first so the output so far appears before the message when both streams
            // share a terminal.
            out.flush();
            errors << "line " << number << ": " << *error << '\n';
            return 2;
        }
    }
    // A replay must finish with a `dump`. Blank lines, comment lines and name lines after it leave
    // endsWithDump_ alone, but any other command resets it.
    if (isReplay_ && !endsWithDump_) {
        out.flush();
        errors << "line " << number << ": the replay ends before its closing dump (the file is cut short)\n";
        return 2;
    }
    // Returns 0 on success; the error paths above return 2.
    return 0;
}

std::optional<std::string> SimRunner::RunLine(const std::string& line, long number, std::ostream& out)
{
    try {
        // Only ScriptError becomes a message; any other exception passes up through Run.
        Execute(line, number, out);
    } catch (const ScriptError& error) {
        return std::string(error.what());
    }
    return std::nullopt;
}

void SimRunner::Execute(const std::string& line, long number, std::ostream& out)
{
    if (number == 1) {
        if (const std::optional<int> format = ReplayFormatOf(line)) {
            // A -1 from ReplayFormatOf means the prefix is there but no number of 1 or more
            // follows it.
            if (*format < 1)
                throw ScriptError("the replay format is not a number: \"" + Excerpt(line) + "\"");
            if (*format > kReplayFormat)
                throw ScriptError("replay format " + std::to_string(*format) + " is newer than this program reads (" +
                                  std::to_string(kReplayFormat) + ")");
            isReplay_ = true;
        }
    }
    // A name line keeps its raw text, '#' included.
    const std::size_t start = line.find_first_not_of(" \t");
    // This check runs before Words, which would cut the text at '#'. "name" must be followed by a
    // blank, a tab or the line end, so "names" is not a name line.
    if (start != std::string::npos && line.compare(start, 4, "name") == 0 &&
        (line.size() == start + 4 || line[start + 4] == ' ' || line[start + 4] == '\t')) {
        if (!form_)
            throw ScriptError("name before boot");
        // The text starts one character after "name", and any further blanks stay in it. A bare
        // "name" queues an empty name.
        const std::string text = line.size() > start + 5 ? line.substr(start + 5) : std::string();
        view_.nextName = FirstCharacters(text, kNameLength);
        return;
    }
    const std::vector<std::string> words = Words(line);
    if (words.empty())
        return;
    const std::string& command = words[0];
    // Set by every line with words, so only a `dump` as the last such line counts as the closing
    // dump.
    endsWithDump_ = command == "dump";
    if (command == "set") {
        Expect(words, 3, "set NAME VALUE");
        const ScriptOption* option = FindOption(words[1]);
        if (!option)
            throw ScriptError("unknown option: " + Excerpt(words[1]));
        // ParseNumber limits the value to 32 bits, so even before boot it fits the setting.
        const std::int64_t value = ParseNumber(words[2]);
        // Before start-up any value a settings file can hold; afterwards only
        // what the dialogs and menus produce.
        if (form_ && (value < option->lowest || value > option->highest))
            throw ScriptError("value out of range for " + words[1] + ": " + Excerpt(words[2]));
        SetOption(words[1], static_cast<std::int32_t>(value));
        return;
    }
    if (command == "boot") {
        Expect(words, 1, "boot");
        // A second `boot` is refused.
        if (form_)
            throw ScriptError("boot comes only once");
        Boot();
        return;
    }
    // Unknown commands are reported as unknown even before boot.
    if (command != "speed" && command != "start" && command != "players" && command != "pause" &&
        command != "tick" && command != "dump" && command != "cpu" && command != "restore")
        throw ScriptError("unknown command: " + Excerpt(command));
    if (!form_)
        throw ScriptError(command + " before boot");
    if (command == "restore") {
        Restore(line, words);
    } else if (command == "speed") {
        Expect(words, 3, "speed P VALUE");
        const int player = ParsePlayer(words[1]);
        const std::int64_t value = ParseNumber(words[2]);
        // The value goes only into the pair's speed2P.
        if (value < 2 || value > 50)
            throw ScriptError("speed must be 2 … 50: " + Excerpt(words[2]));
        MovingCharacter& pair = player == 0 ? form_->Game().board1P.pair : form_->Game().board2P.pair;
        pair.speed2P = static_cast<std::int32_t>(value);
    } else if (command == "cpu") {
        Expect(words, 3, "cpu P LEVEL");
        const int player = ParsePlayer(words[1]);
        const std::int64_t level = ParseNumber(words[2]);
        if (level < 0 || level > 4)
            throw ScriptError("level must be 0 … 4: " + Excerpt(words[2]));
        // Checked after the range, so a bad level is reported first.
        if (!seats_)
            throw ScriptError("cpu: this program has no computer players");
        SetComputer(player, static_cast<int>(level));
    } else if (command == "start") {
        Expect(words, 1, "start");
        // These commands act as the menu clicks would, through the form's handlers.
        form_->mnuStartClick();
    } else if (command == "players") {
        Expect(words, 2, "players N");
        const std::int64_t players = ParseNumber(words[1]);
        if (players != 1 && players != 2)
            throw ScriptError("players must be 1 or 2: " + Excerpt(words[1]));
        form_->mnuPlayerClick(static_cast<int>(players));
    } else if (command == "pause") {
        Expect(words, 1, "pause");
        form_->mnuPauseClick();
    } else if (command == "tick") {
        const TickLine tick = ParseTick(words);
        Tick(tick.count, tick.keySlots);
    } else {
        // The remaining command is `dump`, and its JSON goes out on one line.
        Expect(words, 1, "dump");
        out << Dump() << '\n';
    }
}

void SimRunner::Restore(const std::string& line, const std::vector<std::string>& words)
{
    // Every form needs at least a kind and one more word.
    if (words.size() < 3)
        throw ScriptError("usage: restore NAME VALUE | restore board P NAME VALUE ... | restore highScore T R SCORE "
                          "LEVEL NAME | restore label NAME TEXT");
    const std::string& what = words[1];
    GameManager& game = form_->Game();
    if (what == "board") {
        // A board line holds P followed by name/value pairs: 5 words for one pair, 7 for two. An
        // even count therefore means a name without a value.
        if (words.size() < 5 || words.size() % 2 == 0)
            throw ScriptError("usage: restore board P NAME VALUE [NAME VALUE ...]");
        const auto player = ParseInRange(words[2], 0, 1, "player");
        GameField& board = player == 0 ? game.board1P : game.board2P;
        MovingCharacter& pair = player == 0 ? game.board1P.pair : game.board2P.pair;
        // Members are assigned as they are read, so an error part-way leaves the earlier ones set.
        for (std::size_t i = 3; i < words.size(); i += 2) {
            const BoardMember* member = nullptr;
            for (const BoardMember& candidate : kBoardMembers)
                if (words[i] == candidate.name)
                    member = &candidate;
            if (!member)
                throw ScriptError("unknown board member: " + Excerpt(words[i]));
            member->assign(board, pair, ParseInRange(words[i + 1], member->lowest, member->highest, words[i]));
        }
        // The next piece is a pair of characters 1 … 4, or a lone weight.
        for (const MovingCharacter* next : {&game.board1P.pair, &game.board2P.pair}) {
            const bool weight = next->nextKind1 == cell::Weight && next->nextKind2 == cell::Empty;
            const bool characters = next->nextKind1 >= 1 && next->nextKind1 <= 4 && next->nextKind2 >= 1 &&
                                    next->nextKind2 <= 4;
            if (!weight && !characters)
                throw ScriptError("the next piece must be two characters 1 … 4, or 10 and 0 (a weight)");
        }
        return;
    }
    if (what == "highScore") {
        // The six words cover the kind, table, rank, score and level; the name is optional and may
        // be empty.
        if (words.size() < 6)
            throw ScriptError("usage: restore highScore T R SCORE LEVEL NAME");
        const auto table = ParseInRange(words[2], 0, 1, "table");
        // Ranks count from 1, so the entry index is rank - 1.
        const auto rank = ParseInRange(words[3], 1, kHighScoreRanks, "rank");
        shighScore& entry = records_.match.highScores[static_cast<std::size_t>(table)][static_cast<std::size_t>(rank - 1)];
        entry.Score = static_cast<std::int32_t>(ParseInRange(words[4], kInt32Min, kInt32Max, "score"));
        entry.Level = static_cast<std::int32_t>(ParseInRange(words[5], kInt32Min, kInt32Max, "level"));
        entry.Name = UnescapeText(RestAfterWords(line, 6));
        return;
    }
    if (what == "label") {
        for (const auto& [name, label] : kLabelNames)
            if (words[2] == name) {
                // The label text is the raw rest after the label's name, unescaped the same way.
                form_->SetLabel(label, UnescapeText(RestAfterWords(line, 3)));
                return;
            }
        throw ScriptError("unknown label: " + Excerpt(words[2]));
    }
    // The single-value forms take exactly one value.
    Expect(words, 3, "restore NAME VALUE");
    // Each single value has its own inclusive range: rng 0 … UINT32_MAX, weightStep 0 … 2,
    // breakSoundPlayed 0 or 1, openingCounter 0 … 9.
    if (what == "rng")
        records_.match.random.state = static_cast<std::uint32_t>(ParseInRange(words[2], 0, UINT32_MAX, what));
    else if (what == "weightStep")
        records_.match.weights.step = static_cast<int>(ParseInRange(words[2], 0, 2, what));
    else if (what == "breakSoundPlayed")
        records_.match.weights.breakSoundPlayed = ParseInRange(words[2], 0, 1, what) != 0;
    else if (what == "openingCounter")
        game.openingCounter = static_cast<int>(ParseInRange(words[2], 0, 9, what));
    else
        throw ScriptError("unknown state: " + Excerpt(what));
}
