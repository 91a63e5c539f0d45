/*
 * Checks match recording and the replay script format. RecordedSession feeds script lines into a
 * SimRunner, attaches a MatchRecorder once the form is booted, and for every finished replay keeps
 * the state dump taken at that moment. ExpectReplaysReproduce runs each replay text through
 * ReplayedState and compares its game state with the one that was kept, so a replay must reproduce
 * its match from its own text alone. RunScript runs whole scripts to check the errors for bad
 * files and the dump of restored state.
 */
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "shell/MatchRecorder.h"
#include "formats/ReplayHeader.h"
#include "runner/SimRunner.h"
#include "../support/ReplayedStates.h"

namespace {

// Captured standard output, error text and exit status of one script run.
struct ScriptRun {
    std::string out, errors;
    int status = 0;
};

// A fresh runner each time, so no state carries over between scripts.
ScriptRun RunScript(const std::string& script)
{
    SimRunner runner;
    std::istringstream in(script);
    std::ostringstream out, errors;
    ScriptRun run;
    run.status = runner.Run(in, out, errors);
    run.out = out.str();
    run.errors = errors.str();
    return run;
}

// A session played through the runner's game with a recorder attached; every
// finished replay is kept with the state the game had when it finished.
class RecordedSession {
public:
    // A fixed header keeps the replay text the same from run to run; the callback takes the state
    // dump at the moment a replay finishes, so finalStates[i] belongs to replays[i].
    RecordedSession()
        : recorder_(
              [] {
                  ReplayHeader header;
                  header.program = "test";
                  header.date = "2026-12-13T04:00:00+00:00";
                  return header;
              },
              [this](MatchRecorder::Replay replay) {
                  replays.push_back(replay);
                  finalStates.push_back(DumpState(runner.Form(), 0, {}));
              })
    {
    }

    // Line numbers start at 1; any error fails the test together with the line.
    void Line(const std::string& line)
    {
        std::ostringstream ignored;
        const auto error = runner.RunLine(line, ++lineNumber_, ignored);
        ASSERT_FALSE(error) << line << ": " << *error;
        // The recorder is attached to the form once boot has run.
        if (line == "boot")
            runner.Form().SetRecorder(&recorder_);
    }

    SimRunner runner;
    std::vector<MatchRecorder::Replay> replays;
    std::vector<std::string> finalStates;

private:
    MatchRecorder recorder_;
    long lineNumber_ = 0;
};

// An empty difference means the states match; on failure the replay text is printed.
void ExpectReplaysReproduce(const RecordedSession& session)
{
    ASSERT_EQ(session.replays.size(), session.finalStates.size());
    for (std::size_t i = 0; i < session.replays.size(); ++i) {
        std::string replayed = GameStateOf(ReplayedState(session.replays[i].text));
        std::string played = GameStateOf(session.finalStates[i]);
        if (session.replays[i].header.ending == ReplayHeader::Ending::Abandoned) {
            replayed = WithoutTimers(replayed);
            played = WithoutTimers(played);
        }
        EXPECT_EQ(StateDifference(replayed, played), "") << "replay " << i << ":\n" << session.replays[i].text;
    }
}

// Random sessions: stored options, matches started and restarted, key presses, pauses,
// option and speed changes, player changes and high-score names. Every match they
// contain, replayed from its file alone, ends in the state the session had.
TEST(MatchRecorder, EveryMatchOfARandomSessionReplaysToTheSameState)
{
    // A fixed seed makes every session the same on each run.
    std::mt19937 random(20261213);
    // below(n) returns 0 to n-1.
    const auto below = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    std::size_t matches = 0;
    for (int session = 0; session < 40; ++session) {
        RecordedSession played;
        played.Line("set EraseMode " + std::to_string(below(2)));
        played.Line("set Players " + std::to_string(1 + below(2)));
        played.Line("set Diff1P " + std::to_string(1 + below(5)));
        played.Line("set isSousai " + std::to_string(below(2)));
        played.Line("set ItemIntervalSingle " + std::to_string(below(4)));
        played.Line("boot");
        for (int step = 0; step < 120; ++step) {
            // Out of 100: 6 starts, 3 pauses, 1 player change, 2 isSousai changes, 1 EraseMode
            // change, 2 speed changes, 2 names, and 83 tick lines.
            const int choice = below(100);
            if (choice < 6) {
                played.Line("start");
            } else if (choice < 9) {
                played.Line("pause");
            } else if (choice < 10) {
                played.Line("players " + std::to_string(1 + below(2)));
            } else if (choice < 12) {
                played.Line("set isSousai " + std::to_string(below(2)));
            } else if (choice < 13) {
                played.Line("set EraseMode " + std::to_string(below(2)));
            } else if (choice < 15) {
                // A first argument of 0 or 1 and a second of 2 to 50.
                played.Line("speed " + std::to_string(below(2)) + " " + std::to_string(2 + below(49)));
            } else if (choice < 17) {
                // The name carries a backslash and a #, so escaping is exercised; step 5 gives
                // "name N5 \#x".
                std::string name = "name N";
                name += std::to_string(step);
                name += " \\#x";
                played.Line(name);
            } else {
                std::string line = "tick ";
                // Choices below 60 tick 1 to 3 times, the rest 1 to 40; each of the 12 key slots
                // is held with a chance of 1 in 6.
                line += std::to_string(1 + below(choice < 60 ? 3 : 40));
                for (int slot = 0; slot < 12; ++slot)
                    if (below(6) == 0) {
                        line += ' ';
                        line += std::to_string(slot);
                    }
                played.Line(line);
            }
        }
        // Abandoning at the end finishes the match in progress, so it is recorded too.
        played.runner.Form().AbandonMatch();
        matches += played.replays.size();
        ExpectReplaysReproduce(played);
    }
    // Across the 40 sessions the starts must produce more than 100 recorded matches.
    EXPECT_GT(matches, 100u);
}

TEST(MatchRecorder, AMatchEndsByGameOverWithItsResultAndHighScore)
{
    RecordedSession played;
    played.Line("set Players 1");
    played.Line("boot");
    played.Line("restore highScore 0 5 -1 1 Last");  // any score enters the table
    played.Line("start");
    played.Line("name Ada");
    played.Line("tick 3000 2");  // dropping without moving fills the board
    ASSERT_EQ(played.replays.size(), 1u);
    const MatchRecorder::Replay& replay = played.replays[0];
    EXPECT_EQ(replay.header.ending, ReplayHeader::Ending::GameOver);
    EXPECT_EQ(replay.header.players, 1);
    EXPECT_TRUE(replay.header.highScore);
    EXPECT_GT(replay.header.ticks, 10);
    EXPECT_NE(replay.text.find("\nname Ada\n"), std::string::npos);
    // Consecutive ticks with the same keys are one line.
    EXPECT_LT(replay.text.size(), 3000u);
    ExpectReplaysReproduce(played);

    std::string error;
    // The header read back from the replay text must equal the one the recorder produced.
    const auto header = ReadReplayHeader(replay.text, error);
    ASSERT_TRUE(header) << error;
    EXPECT_EQ(*header, replay.header);
}

TEST(MatchRecorder, TwoPlayerWinnerAndAStartDuringTheOpeningOrTheEnding)
{
    RecordedSession played;
    played.Line("boot");
    played.Line("start");
    played.Line("tick 4");
    played.Line("start");  // during the opening: its counter carries on
    played.Line("tick 400 2");
    ASSERT_EQ(played.replays.size(), 2u);
    EXPECT_EQ(played.replays[0].header.ending, ReplayHeader::Ending::Abandoned);
    EXPECT_EQ(played.replays[1].header.ending, ReplayHeader::Ending::GameOver);
    // Both drop at once; player 1 is tested first and loses.
    EXPECT_EQ(played.replays[1].header.winner, 2);
    played.Line("start");
    played.Line("tick 300 2");
    played.Line("start");
    played.Line("tick 3 8");
    played.runner.Form().AbandonMatch();
    ExpectReplaysReproduce(played);
}

TEST(MatchRecorder, NothingIsRecordedOutsideAMatchOrForAMatchLeftAtOnce)
{
    RecordedSession played;
    played.Line("boot");
    // Ticks before the first start belong to no match.
    played.Line("tick 50 1");
    played.Line("pause");
    played.Line("start");
    played.Line("start");  // the first match had no tick
    played.runner.Form().AbandonMatch();
    EXPECT_TRUE(played.replays.empty());
    // A single tick is enough for a match to be recorded.
    played.Line("start");
    played.Line("tick 1");
    played.runner.Form().AbandonMatch();
    EXPECT_EQ(played.replays.size(), 1u);
}

// Files that are not sound replays stop the runner with the line and the reason.
TEST(ReplayScripts, BadFilesAreRefusedWithTheirLine)
{
    // A replay opens with its format line and must end with a dump.
    const std::string good = "# vozerore2 replay format 1\nboot\nstart\ntick 5\ndump\n";
    ASSERT_EQ(RunScript(good).status, 0);
    struct Case {
        std::string script, message;
    };
    // Some messages are cut short, since only their start is compared.
    const Case cases[] = {
        {"# vozerore2 replay format 2\nboot\ndump\n", "line 1: replay format 2 is newer than this program reads (1)"},
        {"# vozerore2 replay format x\nboot\ndump\n", "line 1: the replay format is not a number"},
        {"# vozerore2 replay format 1\nboot\nstart\ntick 5\n", "line 5: the replay ends before its closing dump"},
        {"# vozerore2 replay format 1\nboot\nstart\nti", "line 4: the replay ends before its closing dump (the file is cut short)"},
        {"# vozerore2 replay format 1\nboot\n\x01\x02garbage\ndump\n", "line 3: unknown command: \\x01\\x02garbage"},
        {"# vozerore2 replay format 1\nboot\nrestore rng 4294967296\ndump\n", "line 3: rng must be 0 … 4294967295"},
        {"# vozerore2 replay format 1\nboot\nrestore weightStep 3\ndump\n", "line 3: weightStep must be 0 … 2"},
        {"# vozerore2 replay format 1\nboot\nrestore board 2 wins 1\ndump\n", "line 3: player must be 0 … 1"},
        {"# vozerore2 replay format 1\nboot\nrestore board 0 wins 65536\ndump\n", "line 3: wins must be 0 … 65535"},
        {"# vozerore2 replay format 1\nboot\nrestore board 0 nextKind1 7\ndump\n", "line 3: the next piece must be"},
        {"# vozerore2 replay format 1\nboot\nrestore board 0 colour 1\ndump\n", "line 3: unknown board member: colour"},
        {"# vozerore2 replay format 1\nboot\nrestore board 0 busy\ndump\n", "line 3: usage: restore board P NAME VALUE"},
        {"# vozerore2 replay format 1\nboot\nrestore highScore 0 6 1 1 x\ndump\n", "line 3: rank must be 1 … 5"},
        {"# vozerore2 replay format 1\nboot\nrestore highScore 0 1 1 1 a\\b\ndump\n", "line 3: a backslash must be"},
        {"# vozerore2 replay format 1\nboot\nrestore label lblNothing 1\ndump\n", "line 3: unknown label: lblNothing"},
        {"# vozerore2 replay format 1\nrestore rng 1\n", "line 2: restore before boot"},
    };
    for (const Case& c : cases) {
        const ScriptRun run = RunScript(c.script);
        EXPECT_EQ(run.status, 2) << c.script;
        // rfind at position 0 checks that the error text starts with the message.
        EXPECT_EQ(run.errors.rfind(c.message, 0), 0u) << c.script << " gave: " << run.errors;
    }
}

TEST(ReplayScripts, RestoredStateShowsInTheDump)
{
    const ScriptRun run = RunScript(
        "boot\nrestore rng 77\nrestore weightStep 2\nrestore board 1 nextKind1 10 nextKind2 0 wins 4 busy 1\n"
        "restore highScore 1 5 123 9 back\\\\slash and\\nbreak #kept\nrestore label lblWin2 4\ndump\n");
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(run.out.find("\"rng\":77,"), std::string::npos);
    EXPECT_NE(run.out.find("\"weightStep\":2,"), std::string::npos);
    EXPECT_NE(run.out.find("\"nextKind1\":10,\"nextKind2\":0,"), std::string::npos);
    EXPECT_NE(run.out.find("\"wins\":4,"), std::string::npos);
    EXPECT_NE(run.out.find("{\"score\":123,\"name\":\"back\\\\slash and\\nbreak #kept\",\"level\":9}"),
              std::string::npos);
    EXPECT_NE(run.out.find("\"lblWin2\":\"4\""), std::string::npos);
}

}  // namespace
