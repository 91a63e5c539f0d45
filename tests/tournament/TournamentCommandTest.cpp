// vozerore2-tournament's command line: help on standard output, mistakes on standard
// error, and tables whose rows name the sides.
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/tournament/TournamentCommand.h"

namespace {

// The exit status, with everything written to standard output and standard error, captured from
// one run.
struct Outcome {
    int status;
    std::string out, err;
};

Outcome Tournament(const std::vector<std::string>& arguments)
{
    std::ostringstream out, err;
    const int status = RunTournament(arguments, out, err);
    return {status, out.str(), err.str()};
}

// The lines of a text that start with a prefix.
std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        if (line.rfind(prefix, 0) == 0)
            lines.push_back(line);
    return lines;
}

TEST(TournamentCommand, HelpGoesToStandardOutputAndSucceeds)
{
    // Help wins wherever it appears, even after a lone strength or with --solo, which would
    // otherwise be refused.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--help"}, {"-h"}, {"4", "--help"}, {"--solo", "-h"}}) {
        const Outcome run = Tournament(arguments);
        EXPECT_EQ(run.status, 0) << arguments.front();
        EXPECT_EQ(run.out.rfind("usage: vozerore2-tournament A B", 0), 0u) << run.out;
        EXPECT_NE(run.out.find("--matches N"), std::string::npos) << run.out;
        EXPECT_EQ(run.err, "");
    }
}

TEST(TournamentCommand, ACommandLineItCannotUseGivesTheUsageOnStandardError)
{
    // Each line is refused with status 2 and nothing on standard output. The cases are missing or
    // extra sides, --solo with two sides, a match count of zero or without a value, rules 2, a
    // negative tick limit, an unknown option, and the pair 4 5.
    const std::vector<std::vector<std::string>> mistakes = {
        {},
        {"4"},
        {"4", "3", "2"},
        {"--solo", "4", "3"},
        {"4", "3", "--matches", "0"},
        {"4", "3", "--matches"},
        {"4", "3", "--rules", "2"},
        {"4", "3", "--ticks", "-5"},
        {"4", "5"},
        {"4", "3", "--fast"},
    };
    for (const std::vector<std::string>& arguments : mistakes) {
        const Outcome run = Tournament(arguments);
        std::string shown;
        for (const std::string& argument : arguments)
            shown += argument + ' ';
        EXPECT_EQ(run.status, 2) << shown;
        EXPECT_EQ(run.out, "") << shown;
        EXPECT_EQ(run.err.rfind("usage: vozerore2-tournament", 0), 0u) << shown << run.err;
    }
}

TEST(TournamentCommand, AStrengthAgainstItselfGivesARowForEachSide)
{
    // Rules 0 is titled オリジナル and rules 1 ぽよぽよ. A numeric strength shows as level N and a named
    // one by its name.
    const Outcome run = Tournament({"1", "1", "--matches", "2", "--rules", "0", "--ticks", "200"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(LinesStartingWith(run.out, "オリジナル, 2 matches").size(), 1u) << run.out;
    // Two sides of the same strength must still give one row labelled A and one labelled B.
    const std::vector<std::string> sideA = LinesStartingWith(run.out, "  A    level 1 ");
    const std::vector<std::string> sideB = LinesStartingWith(run.out, "  B    level 1 ");
    EXPECT_EQ(sideA.size(), 1u) << run.out;
    EXPECT_EQ(sideB.size(), 1u) << run.out;
}

TEST(TournamentCommand, TheSidesFollowTheOrderOfTheCommandLine)
{
    const Outcome run = Tournament({"greedy", "2", "--matches", "1", "--rules", "1", "--ticks", "200"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(LinesStartingWith(run.out, "ぽよぽよ, 1 matches").size(), 1u) << run.out;
    EXPECT_EQ(LinesStartingWith(run.out, "  A    greedy ").size(), 1u) << run.out;
    EXPECT_EQ(LinesStartingWith(run.out, "  B    level 2 ").size(), 1u) << run.out;
}

}  // namespace
