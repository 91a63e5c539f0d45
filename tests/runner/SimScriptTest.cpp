/*
 * Drives the simulator both as a separate program and in process. RunSimulator writes a script to
 * a temporary file, runs the built binary through the shell with that file as standard input, and
 * collects standard output, standard error and the exit status; each standard-output line counts
 * as one dump. Recorded scripts are compared with their .jsonl files through FirstDifference,
 * which uses JsonPathAt to name the first differing field. The other tests pin the script errors
 * (status 2 and a message naming the line), stored values, line endings, long lines and control
 * bytes, the replay rules that SimRunner::CheckReplay shares with the runner, and the in-process
 * SimRunner calls.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "runner/SimRunner.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Reads the whole file byte for byte, so CR, byte-order marks and UTF-8 come back unchanged.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Output {
    std::string out, err;
    // Stays -1 when the child did not exit normally, such as when a signal ended it.
    int status = -1;
};

// Runs the built runner on a script, as a separate program.
Output RunSimulator(const std::string& script)
{
    // One folder per test process, named by its id, created and removed again on every call.
    const fs::path folder = fs::temp_directory_path() / ("vozerore-sim-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path in = folder / "in", out = folder / "out", err = folder / "err";
    // The temporary stream is closed at the end of this statement, so the script is fully written
    // before the shell reads it.
    std::ofstream(in, std::ios::binary) << script;
    // Standard input comes from the script file and both outputs go to files, so a runner that
    // stops early still leaves whatever it printed before.
    const std::string command = std::string("'") + VOZERORE_SIM_BINARY + "' < '" + in.string() + "' > '" +
                                out.string() + "' 2> '" + err.string() + "'";
    const int status = std::system(command.c_str());
    // Both files are read before the folder is removed; WEXITSTATUS is only used when WIFEXITED
    // holds.
    Output result{ReadFile(out), ReadFile(err), WIFEXITED(status) ? WEXITSTATUS(status) : -1};
    fs::remove_all(folder);
    return result;
}

// The path of the JSON value that holds the character at `offset` of a one-line dump,
// such as "boards[1].cells[0][3]".
std::string JsonPathAt(const std::string& line, std::size_t offset)
{
    // One open bracket: an array counts its elements by commas, an object keeps the last key read.
    struct Level {
        bool array;
        int index;
        std::string key;
    };
    std::vector<Level> levels;
    std::string text;
    // expectKey is true right after '{' or an object's ',', so the next string is taken as a key
    // and not as a value.
    bool inString = false, escaped = false, expectKey = false;
    // Scanning stops at offset, so only the brackets opened before the differing character are
    // left on the stack.
    for (std::size_t i = 0; i < offset && i < line.size(); ++i) {
        const char c = line[i];
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"') {
                inString = false;
                // A closed string becomes the current object's key only in key position; strings
                // after ':' are values and leave the key alone.
                if (expectKey && !levels.empty())
                    levels.back().key = text;
            } else
                text += c;
            continue;
        }
        switch (c) {
        case '"': inString = true; text.clear(); break;
        case '{': levels.push_back({false, 0, ""}); expectKey = true; break;
        case '[': levels.push_back({true, 0, ""}); expectKey = false; break;
        // A closing bracket drops its level; on a stray closer with nothing open the stack stays
        // empty.
        case '}': case ']': if (!levels.empty()) levels.pop_back(); expectKey = false; break;
        case ':': expectKey = false; break;
        case ',':
            if (!levels.empty()) {
                // Each comma moves to the next element; an object counts too, but its count never
                // appears in the path.
                ++levels.back().index;
                expectKey = !levels.back().array;
            }
            break;
        default: break;
        }
    }
    // Example: for {"boards":[{"cells":[[0,0],[0,1]]}]} with the offset on the last 1, the levels
    // are boards, [0], cells, [1], [1], giving boards[0].cells[1][1].
    std::string path;
    for (const Level& level : levels)
        if (level.array)
            path.append("[").append(std::to_string(level.index)).append("]");
        else
            path.append(path.empty() ? "" : ".").append(level.key);
    // An offset before the first bracket leaves no level to name.
    return path.empty() ? "(the whole line)" : path;
}

// Where two runner outputs first differ: the dump's number and the field, with both values.
std::string FirstDifference(const std::string& actual, const std::string& expected)
{
    std::istringstream a(actual), e(expected);
    std::string lineA, lineE;
    // Dumps are lines, read pairwise and numbered from 1.
    for (int dump = 1;; ++dump) {
        const bool moreA = static_cast<bool>(std::getline(a, lineA));
        const bool moreE = static_cast<bool>(std::getline(e, lineE));
        if (!moreA && !moreE)
            return "";
        // One side ran out first: either an extra dump in the actual output or a missing one.
        if (moreA != moreE) {
            std::ostringstream message;
            message << "dump " << dump << (moreA ? " was printed but not expected" : " is missing");
            return message.str();
        }
        if (lineA == lineE)
            continue;
        const auto offset = static_cast<std::size_t>(
            std::mismatch(lineA.begin(), lineA.end(), lineE.begin(), lineE.end()).first - lineA.begin());
        // The excerpts start up to 20 characters before the difference and run 60 characters, cut
        // at the line's end: an offset of 45 shows characters 25 to 84.
        const std::size_t from = offset < 20 ? 0 : offset - 20;
        std::ostringstream message;
        message << "dump " << dump << " differs first in " << JsonPathAt(lineA, offset) << ":\n  got      …"
                << lineA.substr(from, 60) << "…\n  expected …" << lineE.substr(from, 60) << "…";
        return message.str();
    }
}

TEST(SimScripts, TheFirstDifferenceNamesTheDumpAndTheField)
{
    const std::string expected = "{\"ticks\":1}\n{\"ticks\":2,\"boards\":[{\"cells\":[[0,0],[0,1]]},{\"x1\":3}]}\n";
    // Equal outputs give the empty string, which the replay test expects.
    EXPECT_EQ(FirstDifference(expected, expected), "");
    std::string changed = expected;
    // Turns the cell value [0,1] into [0,2], in the first board's second row of cells.
    changed[changed.find("[0,1]") + 3] = '2';
    EXPECT_EQ(FirstDifference(changed, expected).substr(0, 45), "dump 2 differs first in boards[0].cells[1][1]");
    changed = expected;
    // Changes the value of x1 in the second board; only the first 33 characters, up to boards[1],
    // are compared.
    changed[changed.find("3}")] = '4';
    EXPECT_EQ(FirstDifference(changed, expected).substr(0, 33), "dump 2 differs first in boards[1]");
    // Only the first dump is present, so the second is reported missing.
    EXPECT_EQ(FirstDifference("{\"ticks\":1}\n", expected), "dump 2 is missing");
}

// Every script beside its expected dumps: a whole match replayed dump for dump.
TEST(SimScripts, ReplayEveryRecordedMatchExactly)
{
    // Counts the scripts so that a missing or emptied folder fails instead of passing with no
    // checks.
    int scripts = 0;
    for (const auto& entry : fs::directory_iterator(VOZERORE_SIM_SCRIPTS)) {
        if (entry.path().extension() != ".script")
            continue;
        ++scripts;
        fs::path expected = entry.path();
        // A script's expected dumps are in the file of the same name with the .jsonl extension.
        expected.replace_extension(".jsonl");
        const Output result = RunSimulator(ReadFile(entry.path()));
        // The runner's standard error is shown beside a bad status.
        EXPECT_EQ(result.status, 0) << entry.path() << ": " << result.err;
        EXPECT_EQ(FirstDifference(result.out, ReadFile(expected)), "") << entry.path();
    }
    EXPECT_GE(scripts, 5);
}

TEST(SimScripts, AScriptErrorNamesItsLineAndStopsWithStatusTwo)
{
    struct Case {
        const char* script;
        const char* message;
        // How many lines the runner printed before stopping; only the first case reaches a dump.
        int dumps;
    } cases[] = {
        {"boot\ndump\nfly 3\ndump\n", "line 3: unknown command", 1},
        {"set Colour 3\nboot\n", "line 1: unknown option", 0},
        {"boot\nset Players 3\n", "line 2: value out of range", 0},
        {"boot\nset Diff1P 4\n", "line 2: value out of range", 0},
        {"set Diff1P 2147483648\nboot\n", "line 1: not a decimal integer", 0},
        {"tick 3\n", "line 1: tick before boot", 0},
        {"boot\nboot\n", "line 2: boot comes only once", 0},
        {"boot\n\n# comment\ntick 1 12\n", "line 4: key slot outside 0 … 11", 0},
        {"boot\ntick -1\n", "line 2: negative tick count", 0},
        {"boot\ntick x\n", "line 2: not a tick count", 0},
        {"boot\nplayers 3\n", "line 2: players must be 1 or 2", 0},
        {"boot\nspeed 2 10\n", "line 2: player must be 0 or 1", 0},
        {"boot\nspeed 0 51\n", "line 2: speed must be 2", 0},
        {"boot\ndump extra\n", "line 2: usage: dump", 0},
        {"name Bob\nboot\n", "line 1: name before boot", 0},
    };
    for (const Case& c : cases) {
        const Output result = RunSimulator(c.script);
        EXPECT_EQ(result.status, 2) << c.script;
        // rfind at position 0 checks that the message opens the error output; the text after it
        // may add the offending word.
        EXPECT_EQ(result.err.rfind(c.message, 0), 0u) << c.script << " → " << result.err;
        // Output already printed stays on standard output when an error stops the run.
        EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), c.dumps) << "state printed before stays";
    }
}

// Before start-up a set line is a stored value: any number a settings file holds,
// taken as the store takes it.
TEST(SimScripts, ASetBeforeBootIsTakenAsTheStoreTakesAStoredValue)
{
    struct Case {
        const char* sets;
        int level, attack, weightInterval;
        const char* rule;
    } cases[] = {
        {"set Players 1\nset Diff1P 4\n", 31, 0, 50, "オリジナル\n ルール"},
        {"set Players 1\nset Diff1P 65541\n", 41, 0, 50, "オリジナル\n ルール"},
        {"set Players 1\nset Diff1P 6\nset ItemIntervalSingle 0\n", 1, 0, 999999, "オリジナル\n ルール"},
        {"set Players 65537\nset EraseMode 7\n", 1, 0, 50, "ぽよぽよ\n ルール"},
        {"set EraseMode 65536\nset Attack1P -3\nset ItemInterval1P 9\n", 0, -3, 50, "オリジナル\n ルール"},
        {"set Players 3\nset Attack1P 2147483647\nset ItemInterval1P 1\n", 0, 2147483647, 100, "オリジナル\n ルール"},
    };
    for (const Case& c : cases) {
        SimRunner runner;
        // Every case also sets SelectBGM to -5 and isSousai to 9 before boot, then starts the
        // match and runs ten ticks; isSousai 9 reads back as true.
        std::istringstream script(std::string(c.sets) + "set SelectBGM -5\nset isSousai 9\nboot\nstart\ntick 10\n");
        std::ostringstream out, err;
        ASSERT_EQ(runner.Run(script, out, err), 0) << c.sets << err.str();
        // The board is read through the form's game after those ten ticks.
        const GameField& board = runner.Form().Game().board1P;
        EXPECT_EQ(board.level, c.level) << c.sets;
        EXPECT_EQ(board.attack, c.attack) << c.sets;
        EXPECT_EQ(board.weightInterval, c.weightInterval) << c.sets;
        EXPECT_EQ(WordLabel(board.bonusText), c.rule) << c.sets;
        EXPECT_TRUE(runner.Form().Records().options.isSousai);
    }
}

TEST(SimScripts, ScriptsMayStartWithAByteOrderMarkAndEndLinesWithCrOrCrLf)
{
    const Output result = RunSimulator("\xEF\xBB\xBF# marked\r\nboot\r\ndump\rdump\r\rdump\nfly\r\n");
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "line 7: unknown command: fly\n");
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 3);
}

// A message repeats at most a short excerpt of a bad word, with control characters
// and bytes that are not UTF-8 escaped; an overlong line stops the run at once.
TEST(SimScripts, MessagesShowShortSafeExcerptsAndOverlongLinesStop)
{
    struct Case {
        std::string script, message;
    } cases[] = {
        {"boot\n\x1b]0;title\x07\x1b[2J\n", "line 2: unknown command: \\x1b]0;title\\x07\\x1b[2J\n"},
        {"boot\nset Players \xff\xc2\x9b\\1\n", "line 2: not a decimal integer: \"\\xff\\xc2\\x9b\\\\1\"\n"},
        {"boot\n" + std::string(1000000, 'x') + "\n",
         "line 2: line too long (more than 4096 bytes)\n"},
        {"boot\ntick 1 " + std::string(4089, '9') + "\n",
         "line 2: not a decimal integer: \"" + std::string(32, '9') + "…\"\n"},
        {"boot\nとても長い命令の名前を三十二文字を超えるまで打ち込んでみたらどうなるのでしょうか\n",
         "line 2: unknown command: とても長い命令の名前を三十二文字を超えるまで打ち込んでみたらどう…\n"},
    };
    // "tick 1 " and 4089 nines make exactly 4096 bytes, the longest accepted line, so it is parsed
    // and the number is cut to 32 digits and an ellipsis; the Japanese command is cut after 32
    // characters, not bytes, while a million x bytes stop the run as too long.
    for (const Case& c : cases) {
        const Output result = RunSimulator(c.script);
        EXPECT_EQ(result.status, 2);
        // Escape and other bytes come back as \x sequences, and a backslash inside the quoted
        // value is doubled.
        EXPECT_EQ(result.err, c.message);
    }
}

// Input that cannot be read at all (a folder) is a message and status 2, as any bad
// script is, not an abort.
TEST(SimScripts, AnUnreadableInputIsAMessageAndStatusTwo)
{
    // The shell opens the directory as standard input, and the runner's read then fails with the
    // system's reason, Is a directory.
    const fs::path folder = fs::temp_directory_path() / ("vozerore-sim-folder-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path err = folder / "err";
    const std::string command =
        std::string("'") + VOZERORE_SIM_BINARY + "' < '" + folder.string() + "' > /dev/null 2> '" + err.string() + "'";
    const int status = std::system(command.c_str());
    const std::string message = ReadFile(err);
    fs::remove_all(folder);
    // A signal would mean the runner crashed; it must exit with its own status.
    ASSERT_TRUE(WIFEXITED(status)) << "the runner was killed by a signal";
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(message, "line 1: the script cannot be read (Is a directory)\n");
}

constexpr const char* kReplayStart = "# vozerore2 replay format 1\n# program 2.52\n# players 2\n";

// What the runner refuses in a replay, the window's check refuses alike and for the same
// reason: a replay is one thing for both.
TEST(SimScripts, TheRunnerAndTheCheckAgreeOnWhatAReplayIs)
{
    // One replay text with the problem CheckReplay must report and the runner's exact standard
    // error.
    struct Case {
        std::string text;
        ScriptProblem problem;
        std::string message;  // of the runner, which the check repeats without its line number
    } cases[] = {
        {std::string(kReplayStart) + "boot\nstart\ntick 3\ndump\n", ScriptProblem::None, ""},
        {std::string(kReplayStart) + "boot\nstart\ntick 3\n", ScriptProblem::CutShort,
         "line 7: the replay ends before its closing dump (the file is cut short)\n"},
        // Cut in the middle of a line, or just before its line break: what is left of
        // the line is never run as a line of its own.
        {std::string(kReplayStart) + "boot\nstart\nrestore board 0 fie", ScriptProblem::CutShort,
         "line 6: the replay ends before its closing dump (the file is cut short)\n"},
        {std::string(kReplayStart) + "boot\nstart\ntick 3\ndu", ScriptProblem::CutShort,
         "line 7: the replay ends before its closing dump (the file is cut short)\n"},
        {std::string(kReplayStart) + "boot\nstart\ntick 3\ndump", ScriptProblem::CutShort,
         "line 7: the replay ends before its closing dump (the file is cut short)\n"},
        {"# vozerore2 replay format 1\n# program 2.5", ScriptProblem::CutShort,
         "line 2: the replay ends before its closing dump (the file is cut short)\n"},
        {std::string(kReplayStart) + "boot\r\nstart\rtick 3\r\ndump\r", ScriptProblem::None, ""},
        {"# vozerore2 replay format 7\nboot\ndump\n", ScriptProblem::NewerFormat,
         "line 1: replay format 7 is newer than this program reads (1)\n"},
        {std::string(kReplayStart) + "boot\ncpu 1 4\nstart\ntick 3\ndump\n", ScriptProblem::Damaged,
         "line 5: a replay has no cpu lines (the computer's keys are stored as key slots)\n"},
        {"# vozerore2 replay format 1\n# program 2.52\0\x1b[2J\nboot\ndump\n"s, ScriptProblem::Damaged,
         "line 2: bad header entry: # program 2.52\\x00\\x1b[2J\n"},
        {"# vozerore2 replay format 1\n# date \xff\nboot\ndump\n", ScriptProblem::Damaged,
         "line 2: bad header entry: # date \\xff\n"},
        {"# vozerore2 replay format 1\n# players 3\nboot\ndump\n", ScriptProblem::Damaged,
         "line 2: bad header entry: # players 3\n"},
        // The header ends at the first line that is not a comment; later comments are comments.
        {"# vozerore2 replay format 1\n\n# players 3\nboot\ndump\n", ScriptProblem::None, ""},
    };
    for (const Case& c : cases) {
        const Output result = RunSimulator(c.text);
        // The runner exits 0 for an accepted replay and 2 for every refused one, as with
        // plain-script errors.
        EXPECT_EQ(result.status, c.problem == ScriptProblem::None ? 0 : 2) << c.text;
        EXPECT_EQ(result.err, c.message) << c.text;
        // The same text goes to the static check in process.
        const SimRunner::Outcome check = SimRunner::CheckReplay(c.text);
        EXPECT_EQ(check.problem, c.problem) << c.text;
        if (c.problem != ScriptProblem::None) {
            // The check's line and message, put together in the runner's form, must equal the
            // runner's error byte for byte.
            EXPECT_EQ("line " + std::to_string(check.line) + ": " + check.message + "\n", c.message);
        }
    }
}

// The runner takes a plain script; the check before watching takes only a replay.
TEST(SimScripts, TheCheckRefusesWhatIsNotAReplay)
{
    struct Case {
        std::string text, message;
    } cases[] = {
        {"", "not a replay: the file is empty"},
        {"boot\ndump\n", "not a replay: the first line is not \"# vozerore2 replay format N\""},
        {"\n# vozerore2 replay format 1\nboot\ndump\n", "not a replay: the first line is not \"# vozerore2 replay format N\""},
    };
    // An empty file, a plain script and a format line that is not the first line are all refused
    // by the check as not a replay.
    for (const Case& c : cases) {
        const SimRunner::Outcome check = SimRunner::CheckReplay(c.text);
        EXPECT_EQ(check.problem, ScriptProblem::NotAReplay) << c.text;
        EXPECT_EQ(check.message, c.message) << c.text;
    }
    // The runner itself still accepts the plain script the check refused.
    EXPECT_EQ(RunSimulator("boot\ndump\n").status, 0);
    // A plain script's last line needs no line break.
    EXPECT_EQ(RunSimulator("boot\ndump").status, 0);
}

// Without an output the dumps are not made at all, but the sounds still start afresh
// at each, as they do after a printed dump.
TEST(SimScripts, ARunWithoutOutputMakesNoDumpsAndEndsAlike)
{
    // One player, 40 ticks with key slots 0 and 3 held, a dump, then 25 more ticks; the closing
    // dump is appended below, so two dumps in all.
    const std::string script = std::string(kReplayStart) + "set Players 1\nboot\nstart\ntick 40 0 3\ndump\ntick 25\n";
    SimRunner printed, silent;
    std::ostringstream out;
    const std::string whole = script + "dump\n";
    // Each runner gets its own buffer of the same text.
    TextBuffer first(whole), second(whole);
    EXPECT_EQ(printed.RunScript(first, &out).problem, ScriptProblem::None);
    // A null output stream runs the script without making dumps.
    EXPECT_EQ(silent.RunScript(second, nullptr).problem, ScriptProblem::None);
    const std::string dumps = out.str();
    EXPECT_EQ(std::count(dumps.begin(), dumps.end(), '\n'), 2);
    // The silent run still ticked past the first 40, and its final state dumps the same as the
    // printed run's.
    EXPECT_GT(silent.Ticks(), 40);
    EXPECT_EQ(silent.Dump(), printed.Dump());
}

TEST(SimScripts, NameLinesKeepTheirRawTextUpToSixteenCharacters)
{
    SimRunner runner;
    // The text after "name " keeps its leading space and #; its first 16 characters end with the
    // space after "comment", and the Japanese rest is dropped.
    std::istringstream script("set Players 1\nboot\nname  #not a comment 長い名前はここで切れます\ndump\n");
    std::ostringstream out, err;
    ASSERT_EQ(runner.Run(script, out, err), 0) << err.str();
    EXPECT_EQ(runner.View().nextName.value_or("?"), " #not a comment ");
    // The high-score question takes the stored name; the second ask finds it used up.
    EXPECT_EQ(runner.View().AskHighScoreName(0, 1), " #not a comment ");
    EXPECT_EQ(runner.View().AskHighScoreName(0, 1), "") << "a name is used once";
}

TEST(SimScripts, TicksRunOnlyWhileTheGameTimerIsEnabled)
{
    SimRunner runner;
    runner.Boot();
    // Before a start the game timer is off, so the requested ticks are not counted.
    runner.Tick(5, {});
    EXPECT_EQ(runner.Ticks(), 0);
    runner.Form().ChooseStart();
    runner.Tick(5, {});
    EXPECT_EQ(runner.Ticks(), 5);
    // Pausing disables the timer again and the count holds at 5.
    runner.Form().ChoosePause();
    runner.Tick(5, {});
    EXPECT_EQ(runner.Ticks(), 5);
}

}  // namespace
