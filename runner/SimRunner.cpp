/*
 * Runs a line-based script against the game with no window of its own and prints the game's state
 * as JSON. RunScript reads the script line by line and hands each line to Execute. Execute may
 * first take a replay's format line and header entries. It then treats `name` lines as raw text
 * and dispatches every other command through the FindCommand table; a command marked for after
 * boot is refused until Boot has created the MainForm. Refusals are ScriptErrors carrying a
 * ScriptProblem, which become an Outcome with the line number. Options set before boot go to
 * stored settings, and options set after boot go straight into records_.
 */
#include "runner/SimRunner.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <istream>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "shell/Settings.h"
#include "formats/Json.h"
#include "rules/MatchFields.h"
#include "formats/ScriptFields.h"

namespace {

// A `name` line's text is cut to at most this many Unicode characters before the next high-score
// prompt gets it.
constexpr std::size_t kNameLength = 16;

// Used both when a replay's last line has no line break and when a replay ends without a closing
// `dump`.
constexpr const char* kCutShort = "the replay ends before its closing dump (the file is cut short)";

// The first `count` Unicode characters of UTF-8 text.
std::string FirstCharacters(const std::string& text, std::size_t count)
{
    // Every byte that is not a UTF-8 continuation byte (10xxxxxx) starts a character. The text is
    // cut before the lead byte of character count+1. For "héllo" with count 2, the lead byte 'l'
    // at index 3 arrives when characters is already 2, so the result is "hé".
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte & 0xC0u) != 0x80u) {
            if (characters == count)
                return text.substr(0, i);
            ++characters;
        }
    }
    // A text with `count` characters or fewer comes back whole; an empty text comes back empty.
    return text;
}

// Looks a name up in kScriptOptions by exact match; nullptr means no such option.
const ScriptOption* FindOption(const std::string& name)
{
    for (const ScriptOption& option : kScriptOptions)
        if (name == option.name)
            return &option;
    return nullptr;
}

// A line the runner refuses, and what kind of refusal it is.
class ScriptError : public std::runtime_error {
public:
    // Every refusal is Damaged unless the format checks give it another kind.
    explicit ScriptError(const std::string& message, ScriptProblem problem = ScriptProblem::Damaged)
        : std::runtime_error(message), problem_(problem)
    {
    }
    ScriptProblem Problem() const { return problem_; }

private:
    ScriptProblem problem_;
};

// The word is read as a 32-bit integer by ParseDecimal and then widened. Any word ParseDecimal
// refuses becomes a Damaged error.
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
    const std::int64_t player = ParseNumber(word);
    if (player != 0 && player != 1)
        throw ScriptError("player must be 0 or 1: " + Excerpt(word));
    return static_cast<int>(player);
}

// Unlike ParseNumber, this takes a 64-bit count, because a tick line may run very many ticks.
std::int64_t ParseCount(const std::string& word)
{
    // Tick counts may be large; accept any non-negative 64-bit number.
    std::int64_t value = 0;
    std::size_t used = 0;
    try {
        // std::stoll throws on text with no number and on values beyond 64 bits; both become the
        // same refusal.
        value = std::stoll(word, &used, 10);
    } catch (const std::exception&) {
        throw ScriptError("not a tick count: \"" + Excerpt(word) + "\"");
    }
    // The word must be used up entirely and must start with a digit or a sign, because stoll would
    // otherwise skip leading blanks. "+5" is accepted and "5x" is not.
    if (used != word.size() || word.empty() || !(std::isdigit(static_cast<unsigned char>(word[0])) || word[0] == '-' || word[0] == '+'))
        throw ScriptError("not a tick count: \"" + Excerpt(word) + "\"");
    if (value < 0)
        throw ScriptError("negative tick count: " + Excerpt(word));
    return value;
}

// The count and key slots of a `tick` line's words.
SimRunner::TickLine ParseTick(const std::vector<std::string>& words)
{
    // For example, "tick 5 0 3" gives count 5 and key slots {0, 3}. A bare "tick" is refused, and
    // a count of 0 with slots is allowed.
    if (words.size() < 2)
        throw ScriptError("usage: tick N [SLOT ...]");
    SimRunner::TickLine tick{ParseCount(words[1]), {}};
    for (std::size_t i = 2; i < words.size(); ++i) {
        const std::int64_t slot = ParseNumber(words[i]);
        if (slot < 0 || slot >= kKeySlots)
            throw ScriptError("key slot outside 0 … 11: " + Excerpt(words[i]));
        tick.keySlots.push_back(static_cast<int>(slot));
    }
    return tick;
}

// Drops everything from the first '#' and splits the rest on whitespace, so "tick 3 # wait"
// becomes {"tick", "3"}.
std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream stream(line.substr(0, line.find('#')));
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
}

// The count includes the command word itself, so "boot" expects exactly 1 word.
void Expect(const std::vector<std::string>& words, std::size_t count, const char* usage)
{
    if (words.size() != count)
        throw ScriptError(std::string("usage: ") + usage);
}

// The raw text after a command word that takes the rest of its line as it stands
// (`name`, where '#' is no comment): nothing when the line is not that command.
std::optional<std::string> RawRestOf(const std::string& line, std::string_view command)
{
    // Leading blanks are skipped. The command must then be followed by the end of the line or a
    // blank, so "names x" is not a `name` line.
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, command.size(), command) != 0)
        return std::nullopt;
    const std::size_t end = start + command.size();
    if (line.size() != end && line[end] != ' ' && line[end] != '\t')
        return std::nullopt;
    // Exactly one separator after the command is dropped and the rest is kept verbatim. For
    // example, "name  Al #1" gives " Al #1", and a bare "name" gives an empty text.
    return line.size() > end + 1 ? line.substr(end + 1) : std::string();
}

// A text of a `restore` line: `\\` stands for a backslash, `\n` for a line break.
std::string UnescapeText(const std::string& text)
{
    // For example, the text a\nb becomes "a", a line break, then "b". A trailing lone backslash,
    // or one before any other character, is refused.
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
    // Unlike ParseCount, a leading '+' is not a number here. A value beyond 64 bits makes stoll
    // throw, and that is reported the same way as a non-number.
    bool number = !word.empty() && (std::isdigit(static_cast<unsigned char>(word[0])) || word[0] == '-');
    if (number) {
        try {
            value = std::stoll(word, &used, 10);
        } catch (const std::exception&) {
            number = false;
        }
    }
    if (!number || used != word.size())
        throw ScriptError("not a decimal integer: \"" + Excerpt(word) + "\"");
    // The range comes from the caller; for example, "player" with 0 … 1 and the word "2" gives
    // "player must be 0 … 1: 2".
    if (value < lowest || value > highest)
        throw ScriptError(what + " must be " + std::to_string(lowest) + " … " + std::to_string(highest) + ": " +
                          Excerpt(word));
    return value;
}

// The rest of a line after its first `count` words and one blank.
std::string RestAfterWords(const std::string& line, int count)
{
    // Each pass skips the blanks before a word and then the word itself. If the last skipped word
    // runs to the end of the line, nothing follows it.
    std::size_t at = 0;
    for (int word = 0; word < count; ++word) {
        at = line.find_first_not_of(" \t", at);
        at = at == std::string::npos ? line.size() : line.find_first_of(" \t", at);
        if (at == std::string::npos)
            return {};
    }
    // The single character after the last counted word, a blank, is dropped. For "restore label X
    // hi there" with count 3, the result is "hi there". A line that ends right after its words
    // gives an empty text.
    return at + 1 <= line.size() ? line.substr(at + 1) : std::string();
}

// Prints the dumped fields of a board with its pair, in the order of their descriptions.
class BoardDump {
public:
    // Visitor for DescribeFields. A nested described part, such as a board's pair, is walked with
    // the same visitor, so its dumped fields land flat in the board's object. Fields not marked
    // dumped are skipped.
    explicit BoardDump(JsonWriter& json) : json_(json) {}

    template <class Field>
    void operator()(const FieldUse& use, const Field& field)
    {
        if constexpr (DescribedPart<Field>) {
            DescribeFields(field, *this);
        } else if (use.dumped) {
            json_.Key(use.name);
            Write(field);
        }
    }

private:
    // Rows 1 … 14 from the bottom, each with columns 1 … 7.
    template <class Read>
    void Grid(Read read)
    {
        // One inner array per row from row 1 up to kRows, each holding kColumns values read by
        // (column, row).
        json_.BeginArray();
        for (int row = 1; row <= kRows; ++row) {
            json_.BeginArray();
            for (int column = 1; column <= kColumns; ++column)
                json_.Value(read(column, row));
            json_.EndArray();
        }
        json_.EndArray();
    }
    void Write(const CellGrid& cells) { Grid([&cells](int c, int r) { return cells.At(c, r); }); }
    void Write(const CellMarks& marks)
    {
        // Marks use the same CellGrid::Index as the cells, so the two grids line up cell for cell.
        Grid([&marks](int c, int r) { return static_cast<int>(marks[CellGrid::Index(c, r)]); });
    }
    void Write(const LabelValue& text) { json_.Value(WordLabel(text)); }
    // An absent label is written as the number of Label::lblojama1.
    void Write(const std::optional<Label>& label) { json_.Value(static_cast<int>(label.value_or(Label::lblojama1))); }
    void Write(bool flag) { json_.Value(flag); }
    template <class Number>
        requires std::is_integral_v<Number>
    void Write(Number number)
    {
        // Every integer type is written as a 64-bit JSON number.
        json_.Value(static_cast<std::int64_t>(number));
    }
    template <class Element, std::size_t Size>
    void Write(const std::array<Element, Size>& values)
    {
        // Each element goes back through Write, so arrays of arrays become nested JSON arrays.
        json_.BeginArray();
        for (const Element& value : values)
            Write(value);
        json_.EndArray();
    }

    JsonWriter& json_;
};

// Each board becomes one JSON object whose keys follow the order of its field descriptions.
void DumpBoard(JsonWriter& json, const GameField& board)
{
    json.BeginObject();
    DescribeFields(board, BoardDump(json));
    json.EndObject();
}

// Sets the field a start keeps named `name` in `part` (a board, or the match's own
// fields) from a `restore` line's word; false when `part` keeps no such field.
template <class Part>
bool RestoreKeptField(Part& part, const std::string& name, const std::string& word)
{
    bool found = false;
    // Visits every field a start keeps. Only the first field whose name matches is set, and
    // `found` makes later visits return at once.
    ForEachKeptField(part, [&](const FieldUse& use, auto& field) {
        if (found || name != use.name)
            return;
        // The word is checked against that field's own lowest … highest, then cast to the field's
        // type.
        field = static_cast<std::remove_reference_t<decltype(field)>>(ParseInRange(word, use.lowest, use.highest, name));
        found = true;
    });
    return found;
}

}  // namespace
// Lets other code recognise a tick line without throwing: a non-tick line or a malformed tick line
// both give nothing.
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

bool HeadlessView::TimerEnabled(Timer timer) const
{
    const PlayModeLook look = LookOf(mode_);
    // While held_ is set, neither timer runs whatever the mode says; otherwise the mode's look
    // decides.
    return !held_ && (timer == Timer::Main ? look.mainTimer : look.joystickTimer);
}

bool HeadlessView::MenuEnabled(MenuItem item) const
{
    // Only the Pause entry depends on the mode; every other entry is enabled.
    return item == MenuItem::Pause ? LookOf(mode_).pauseEnabled : true;
}

bool HeadlessView::MenuChecked(MenuItem item) const
{
    switch (item) {
    case MenuItem::Pause: return LookOf(mode_).pauseChecked;
    case MenuItem::OnePlayer: return onePlayerMarked_;
    case MenuItem::TwoPlayers: return !onePlayerMarked_;
    default: return false;
    }
}

void HeadlessView::SetMenuChecked(MenuItem item, bool checked)
{
    // One flag serves both radio entries. Checking OnePlayer or unchecking TwoPlayers sets it, and
    // the reverse clears it. Other items change nothing.
    if (item == MenuItem::OnePlayer || item == MenuItem::TwoPlayers)
        onePlayerMarked_ = (item == MenuItem::OnePlayer) == checked;
}

std::string HeadlessView::AskHighScoreName(int, int)
{
    // The text of the last `name` line answers one prompt only. It is reset, so a later prompt
    // with no new `name` line gets an empty name.
    std::string name = nextName.value_or("");
    nextName.reset();
    return name;
}


SimRunner::SimRunner(const SeatsMaker& makeSeats)
{
    // Without a seat maker, seats_ stays empty and any `cpu` line is refused. The seats are built
    // over keyboard_, so scripted keys and computer keys meet there.
    if (makeSeats)
        seats_ = makeSeats(keyboard_);
}
// This runner draws, labels and plays sounds on the shown outputs. It makes no seats, so it has no
// computer players.
SimRunner::SimRunner(const ShownOn& shown) : shown_(shown) { view_.arrangedWindow = &shown.window; }

SimRunner::~SimRunner() = default;

void SimRunner::SetComputer(int player, int level)
{
    if (seats_)
        seats_->Seat(player, level);
}

void SimRunner::SetOption(const std::string& name, std::int32_t value)
{
    // Before boot the value goes into the stored settings that FormCreate reads at Boot. After
    // boot it is assigned into the live options, and a name that is not an option is ignored here;
    // RunSet refuses unknown names before calling this.
    if (!form_) {
        storedSettings_.WriteInteger(kSection, name, value);
        return;
    }
    if (const ScriptOption* option = FindOption(name))
        option->assign(records_.options, value);
}

void SimRunner::Boot()
{
    // With seats, the form reads its keys through them, so computer choices join the scripted key
    // slots.
    KeyboardState& keyboard = seats_ ? static_cast<KeyboardState&>(*seats_) : keyboard_;
    // Each output goes to the shown window's part when there is one, else to the runner's
    // recorders that Dump reads.
    Platform platform{view_,
                      shown_ ? shown_->labels : static_cast<LabelOutput&>(labels_),
                      shown_ ? shown_->canvas : static_cast<BoardCanvas&>(canvas_),
                      keyboard,
                      joysticks_,
                      shown_ ? shown_->waves : static_cast<WaveOutput&>(waves_)};
    form_ = std::make_unique<MainForm>(records_, platform);
    // Stored settings are read here, which is why `set` lines before `boot` act as a settings
    // file.
    form_->FormCreate(storedSettings_);
}

void SimRunner::Tick(std::int64_t count, const std::vector<int>& slots)
{
    // Each tick line starts with no keys held. Its slots are pressed for all of its ticks, then
    // released.
    keyboard_.Release();
    for (int slot : slots)
        keyboard_.Press(records_.keys.keyCode[static_cast<std::size_t>(slot)]);
    // Stops early once the main timer is off, so `tick 100` runs no ticks in a mode without a main
    // timer. ticks_ counts only the ticks actually run.
    for (std::int64_t i = 0; i < count && view_.TimerEnabled(Timer::Main); ++i) {
        if (seats_)
            seats_->ChooseKeys(form_->Game(), records_.options);
        form_->MainTimer();
        ++ticks_;
    }
    keyboard_.Release();
}

std::string SimRunner::Dump()
{
    // The sound list is cleared after each dump, so every dump lists only the sounds played since
    // the previous one.
    std::string state = DumpState(*form_, ticks_, waves_.played);
    waves_.played.clear();
    return state;
}

std::string_view RecordedWaves::DumpedName(SoundEffect effect)
{
    // These are the names under which a dump lists each effect; a value outside the enum is listed
    // as ID_WAVEUNKNOWN.
    switch (effect) {
    case SoundEffect::Drop: return "ID_WAVEDROP";
    case SoundEffect::Erase: return "ID_WAVEDEL";
    case SoundEffect::Pause: return "ID_WAVEPAUSE";
    case SoundEffect::FlyUp: return "ID_WAVEFLYUP";
    case SoundEffect::Break: return "ID_WAVEBREAK";
    }
    return "ID_WAVEUNKNOWN";
}

// The key order is fixed: counters and timers, then the two boards, the labels, the high-score
// tables and the sounds.
std::string DumpState(MainForm& form, std::int64_t ticks, const std::vector<std::pair<std::string, unsigned>>& sounds)
{
    JsonWriter json;
    GameManager& game = form.Game();
    const GameRecords& records = form.Records();
    json.BeginObject();
    json.Key("ticks");
    json.Value(ticks);
    json.Key("rng");
    // The shared random state is written as a plain number, so two dumps match only if both
    // players drew alike.
    json.Value(static_cast<std::int64_t>(records.match.random.state));
    // The window's timers and pause entry as its mode has them.
    const PlayModeLook look = LookOf(form.Mode());
    json.Key("tmrMain");
    json.Value(look.mainTimer);
    json.Key("tmrJoystick");
    json.Value(look.joystickTimer);
    json.Key("pauseEnabled");
    json.Value(look.pauseEnabled);
    json.Key("pauseChecked");
    json.Value(look.pauseChecked);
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
    DumpBoard(json, game.board1P);
    DumpBoard(json, game.board2P);
    json.EndArray();
    json.Key("labels");
    json.BeginObject();
    // Every label in kLabelNames is written with its text as the form holds it.
    for (const auto& [name, label] : kLabelNames) {
        json.Key(name);
        json.Value(form.LabelText(label));
    }
    json.EndObject();
    json.Key("highScores");
    json.BeginArray();
    // One array per high-score table, with entries in table order.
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
    // Each sound is a [name, flags] pair, in the order the sounds were played.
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
    // Exit code 0 means the whole script ran and 2 means a refused line. The output is flushed
    // first so that earlier dumps come out before the message.
    const Outcome outcome = RunScript(*script.rdbuf(), &out);
    if (outcome.problem == ScriptProblem::None)
        return 0;
    out.flush();
    errors << "line " << outcome.line << ": " << outcome.message << '\n';
    return 2;
}

SimRunner::Outcome SimRunner::RunScript(std::streambuf& script, std::ostream* out)
{
    ScriptLines lines(script);
    std::string line;
    // Counts lines from 1. After the loop it is one past the last line read, which the end-of-file
    // refusals report.
    long number = 1;
    for (;; ++number) {
        const ScriptLines::Read read = lines.Next(line);
        if (read == ScriptLines::Read::End)
            break;
        if (read == ScriptLines::Read::Failed)
            return {ScriptProblem::Unreadable, number,
                    std::string("the script cannot be read (") + std::strerror(lines.ReadError()) + ")"};
        if (read == ScriptLines::Read::TooLong)
            return {ScriptProblem::Damaged, number,
                    "line too long (more than " + std::to_string(kMaxScriptLineLength) + " bytes)"};
        // The game ends every line of a replay it writes: a last line without its line
        // break is what is left of a file cut short, whatever its words would do.
        if (isReplay_ && !lines.LineEnded())
            return {ScriptProblem::CutShort, number, kCutShort};
        try {
            Execute(line, number, out);
        } catch (const ScriptError& error) {
            return {error.Problem(), number, error.what()};
        }
    }
    // A required replay whose first line is not a format line is already refused in
    // ReadFormatLine. Reaching here without a replay means the file had no lines.
    if (requireReplay_ && !isReplay_)
        return {ScriptProblem::NotAReplay, number, "not a replay: the file is empty"};
    // A replay must end with `dump` as its last command.
    if (isReplay_ && !endsWithDump_)
        return {ScriptProblem::CutShort, number, kCutShort};
    return {};
}

SimRunner::Outcome SimRunner::CheckReplay(std::string_view text)
{
    // A fresh runner with no seats and no output checks a replay by running it in full. Its dumps
    // only clear the sound list.
    SimRunner runner;
    runner.requireReplay_ = true;
    TextBuffer buffer(text);
    return runner.RunScript(buffer, nullptr);
}

std::optional<std::string> SimRunner::RunLine(const std::string& line, long number, std::ostream& out)
{
    // Runs one line with the same dispatch as a script, returning the refusal message instead of
    // an Outcome. Number 1 makes the line a possible format line.
    return RunLine(line, number, &out);
}

std::optional<std::string> SimRunner::RunLine(const std::string& line, long number, std::ostream* out)
{
    try {
        Execute(line, number, out);
    } catch (const ScriptError& error) {
        return std::string(error.what());
    }
    return std::nullopt;
}

// A line of a script as the commands take it.
struct SimRunner::ScriptLine {
    // The raw line, kept for commands such as `restore label` that take free text after their
    // words.
    const std::string& text;
    const std::vector<std::string>& words;
    // May be null, in which case `dump` prints nothing.
    std::ostream* out;
};

// A command of the script: its word, whether it needs the program started, and what
// it does.
struct SimRunner::Command {
    std::string_view name;
    bool afterBoot;
    // The handler gets the whole ScriptLine and throws ScriptError to refuse it.
    void (SimRunner::*run)(const ScriptLine& line);
};

const SimRunner::Command* SimRunner::FindCommand(std::string_view name)
{
    // Only `set` and `boot` may come before boot; `name` is not in this table because Execute
    // takes its raw text first.
    static constexpr Command kCommands[] = {
        {"set", false, &SimRunner::RunSet},         {"boot", false, &SimRunner::RunBoot},
        {"speed", true, &SimRunner::RunSpeed},      {"start", true, &SimRunner::RunStart},
        {"players", true, &SimRunner::RunPlayers},  {"pause", true, &SimRunner::RunPause},
        {"tick", true, &SimRunner::RunTick},        {"dump", true, &SimRunner::RunDump},
        {"cpu", true, &SimRunner::RunCpu},          {"restore", true, &SimRunner::RunRestore},
    };
    for (const Command& command : kCommands)
        if (command.name == name)
            return &command;
    return nullptr;
}

void SimRunner::ReadFormatLine(const std::string& line)
{
    const std::optional<int> format = ReplayFormatOf(line);
    // Outside a required replay, a first line that is not a format line is run as an ordinary
    // command.
    if (!format) {
        if (requireReplay_)
            throw ScriptError("not a replay: the first line is not \"" + std::string(kReplayFormatPrefix) + "N\"",
                              ScriptProblem::NotAReplay);
        return;
    }
    // A format of 1 up to kReplayFormat is read, and a higher one is refused as NewerFormat.
    if (*format < 1)
        throw ScriptError("the replay format is not a number: \"" + Excerpt(line) + "\"");
    if (*format > kReplayFormat)
        throw ScriptError("replay format " + std::to_string(*format) + " is newer than this program reads (" +
                              std::to_string(kReplayFormat) + ")",
                          ScriptProblem::NewerFormat);
    // From here, lines go to the header reader until it meets a line that is not an entry.
    isReplay_ = true;
    inHeader_ = true;
}

void SimRunner::Execute(const std::string& line, long number, std::ostream* out)
{
    // A format line is consumed and is not run as a command.
    if (number == 1) {
        ReadFormatLine(line);
        if (isReplay_)
            return;
    }
    // A replay's header is read as the header reader reads it.
    if (inHeader_) {
        std::string error;
        // An Entry line is consumed. Any other step ends the header, and that same line then runs
        // as a command.
        const ReplayHeaderEntries::Step step = header_.Take(line, error);
        if (step == ReplayHeaderEntries::Step::Refused)
            throw ScriptError(error);
        if (step == ReplayHeaderEntries::Step::Entry)
            return;
        inHeader_ = false;
    }
    // Checked before splitting into words, because a name keeps its blanks and its '#'.
    if (const std::optional<std::string> text = RawRestOf(line, "name")) {
        if (!form_)
            throw ScriptError("name before boot");
        view_.nextName = FirstCharacters(*text, kNameLength);
        return;
    }
    const std::vector<std::string> words = Words(line);
    if (words.empty())
        return;
    const std::string& name = words[0];
    // Updated on every command line, so it is true only when the last command is `dump`. Blank,
    // comment and `name` lines leave it as it was.
    endsWithDump_ = name == "dump";
    const Command* command = FindCommand(name);
    if (!command)
        throw ScriptError("unknown command: " + Excerpt(name));
    if (command->afterBoot && !form_)
        throw ScriptError(name + " before boot");
    (this->*command->run)(ScriptLine{line, words, out});
}

void SimRunner::RunSet(const ScriptLine& line)
{
    const std::vector<std::string>& words = line.words;
    Expect(words, 3, "set NAME VALUE");
    const ScriptOption* option = FindOption(words[1]);
    if (!option)
        throw ScriptError("unknown option: " + Excerpt(words[1]));
    const std::int64_t value = ParseNumber(words[2]);
    // Before start-up any value a settings file can hold; afterwards only
    // what the dialogs and menus produce.
    if (form_ && (value < option->lowest || value > option->highest))
        throw ScriptError("value out of range for " + words[1] + ": " + Excerpt(words[2]));
    SetOption(words[1], static_cast<std::int32_t>(value));
}

void SimRunner::RunBoot(const ScriptLine& line)
{
    Expect(line.words, 1, "boot");
    if (form_)
        throw ScriptError("boot comes only once");
    Boot();
}

void SimRunner::RunSpeed(const ScriptLine& line)
{
    Expect(line.words, 3, "speed P VALUE");
    const int player = ParsePlayer(line.words[1]);
    const std::int64_t value = ParseNumber(line.words[2]);
    // Sets the pair's twoPlayerSpeed directly, whichever mode is running.
    if (value < 2 || value > 50)
        throw ScriptError("speed must be 2 … 50: " + Excerpt(line.words[2]));
    MovingCharacter& pair = player == 0 ? form_->Game().board1P.pair : form_->Game().board2P.pair;
    pair.twoPlayerSpeed = static_cast<std::int32_t>(value);
}

void SimRunner::RunCpu(const ScriptLine& line)
{
    // A replay stores the computer's presses as key slots: it never needs a computer
    // player, and one that names it is not a replay this program wrote.
    if (isReplay_)
        throw ScriptError("a replay has no cpu lines (the computer's keys are stored as key slots)");
    Expect(line.words, 3, "cpu P LEVEL");
    const int player = ParsePlayer(line.words[1]);
    const std::int64_t level = ParseNumber(line.words[2]);
    if (level < 0 || level > 4)
        throw ScriptError("level must be 0 … 4: " + Excerpt(line.words[2]));
    // A runner built without a seat maker cannot seat a computer.
    if (!seats_)
        throw ScriptError("cpu: this program has no computer players");
    // The player and level are passed to the seats as given; levels 0 … 4 pass the check above.
    SetComputer(player, static_cast<int>(level));
}

void SimRunner::RunStart(const ScriptLine& line)
{
    Expect(line.words, 1, "start");
    form_->ChooseStart();
}

void SimRunner::RunPlayers(const ScriptLine& line)
{
    Expect(line.words, 2, "players N");
    const std::int64_t players = ParseNumber(line.words[1]);
    if (players != 1 && players != 2)
        throw ScriptError("players must be 1 or 2: " + Excerpt(line.words[1]));
    form_->ChoosePlayers(static_cast<int>(players));
}

void SimRunner::RunPause(const ScriptLine& line)
{
    Expect(line.words, 1, "pause");
    form_->ChoosePause();
}

void SimRunner::RunTick(const ScriptLine& line)
{
    const TickLine tick = ParseTick(line.words);
    // A tick line in a script takes the same parse as TickLineOf, but a bad one is refused instead
    // of ignored.
    Tick(tick.count, tick.keySlots);
}

void SimRunner::RunDump(const ScriptLine& line)
{
    Expect(line.words, 1, "dump");
    // Without an output nothing is made: only the sounds start afresh, as after a dump.
    if (line.out != nullptr)
        *line.out << Dump() << '\n';
    else
        waves_.played.clear();
}

void SimRunner::RunRestore(const ScriptLine& line)
{
    struct Part {
        std::string_view name;
        void (SimRunner::*restore)(const ScriptLine& line);
    };
    static constexpr Part kParts[] = {
        {"board", &SimRunner::RestoreBoard},
        {"highScore", &SimRunner::RestoreHighScore},
        {"label", &SimRunner::RestoreLabel},
    };
    const std::vector<std::string>& words = line.words;
    // Every form of restore has at least three words. A second word naming a part goes to that
    // part; anything else is a kept field of the match itself.
    if (words.size() < 3)
        throw ScriptError("usage: restore NAME VALUE | restore board P NAME VALUE ... | restore highScore T R SCORE "
                          "LEVEL NAME | restore label NAME TEXT");
    for (const Part& part : kParts)
        if (words[1] == part.name) {
            (this->*part.restore)(line);
            return;
        }
    // For example, "restore NAME VALUE" sets that field within the field's own range, and any
    // other word count is refused.
    Expect(words, 3, "restore NAME VALUE");
    if (!RestoreKeptField(form_->Game(), words[1], words[2]))
        throw ScriptError("unknown state: " + Excerpt(words[1]));
}

void SimRunner::RestoreBoard(const ScriptLine& line)
{
    const std::vector<std::string>& words = line.words;
    // The words must be "restore board P" plus one or more NAME VALUE pairs, an odd count of at
    // least 5. For example, "restore board 1 a 2 b 3" has 7 words.
    if (words.size() < 5 || words.size() % 2 == 0)
        throw ScriptError("usage: restore board P NAME VALUE [NAME VALUE ...]");
    GameManager& game = form_->Game();
    const auto player = ParseInRange(words[2], 0, 1, "player");
    GameField& board = player == 0 ? game.board1P : game.board2P;
    for (std::size_t i = 3; i < words.size(); i += 2)
        if (!RestoreKeptField(board, words[i], words[i + 1]))
            throw ScriptError("unknown board member: " + Excerpt(words[i]));
    // The next piece is a pair of characters 1 … 4, or a lone weight.
    for (const MovingCharacter* next : {&game.board1P.pair, &game.board2P.pair}) {
        // A weight is the exact pair (cell::Weight, cell::Empty); any other next piece needs both
        // kinds in 1 … 4.
        const bool weight = next->nextKind1 == cell::Weight && next->nextKind2 == cell::Empty;
        const bool characters =
            next->nextKind1 >= 1 && next->nextKind1 <= 4 && next->nextKind2 >= 1 && next->nextKind2 <= 4;
        if (!weight && !characters)
            throw ScriptError("the next piece must be two characters 1 … 4, or 10 and 0 (a weight)");
    }
}

void SimRunner::RestoreHighScore(const ScriptLine& line)
{
    const std::vector<std::string>& words = line.words;
    // The name may be missing, which gives an empty name, and may contain blanks, since it is the
    // rest of the line.
    if (words.size() < 6)
        throw ScriptError("usage: restore highScore T R SCORE LEVEL NAME");
    const auto table = ParseInRange(words[2], 0, 1, "table");
    const auto rank = ParseInRange(words[3], 1, kHighScoreRanks, "rank");
    // Ranks are 1-based in the script; rank 1 is element 0 of the table.
    shighScore& entry = records_.match.highScores[static_cast<std::size_t>(table)][static_cast<std::size_t>(rank - 1)];
    // Score and level may be any 32-bit value.
    entry.Score = static_cast<std::int32_t>(ParseInRange(words[4], kInt32Min, kInt32Max, "score"));
    entry.Level = static_cast<std::int32_t>(ParseInRange(words[5], kInt32Min, kInt32Max, "level"));
    entry.Name = UnescapeText(RestAfterWords(line.text, 6));
}

void SimRunner::RestoreLabel(const ScriptLine& line)
{
    // RunRestore has already checked that words[2] exists. The text is the rest of the line after
    // "restore label NAME", unescaped.
    for (const auto& [name, label] : kLabelNames)
        if (line.words[2] == name) {
            form_->SetLabel(label, UnescapeText(RestAfterWords(line.text, 3)));
            return;
        }
    // A label that is not in kLabelNames is refused, and no label changes.
    throw ScriptError("unknown label: " + Excerpt(line.words[2]));
}
