/*
 * Reads the tournament command line into contestants and MatchRules, plays a series or solo games
 * for each chosen rule set, and prints each result as a small table. RunTournament takes options
 * and names in one pass, then checks the name count and the numbers, then parses every name with
 * ParseContestant. Only after all that does any play start, so an unusable argument costs no
 * simulation. Format, RuleName and the two print functions only shape the output, and Usage writes
 * the short usage and gives status 2.
 */
#include "tools/tournament/TournamentCommand.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "tools/tournament/Tournament.h"

namespace {

constexpr const char* kUsage =
    "usage: vozerore2-tournament A B [--matches N] [--rules 0|1|both] [--sousai] [--ticks T]\n"
    "       vozerore2-tournament --solo A [--matches N] [--rules 0|1|both] [--ticks T]\n"
    "       vozerore2-tournament --help\n";

constexpr const char* kHelp =
    "Plays matches between two computer players (A against B, changing boards every match),\n"
    "or one-player games of one (--solo A), through the game itself, and prints the wins,\n"
    "chains and lengths.\n"
    "\n"
    "A, B            a strength 1 … 4 or greedy, optionally with settings to try out:\n"
    "                :patience=P,sense=S,first=N,second=N,probe=N,slip=N,watch=0|1,ahead=0|1\n"
    "                (\"4:patience=1.5,first=12\"); the tables call them side A and side B\n"
    "--matches N     matches or games per rule set (default 200)\n"
    "--rules R       0 オリジナル, 1 ぽよぽよ, or both (the default)\n"
    "--sousai        offsetting on\n"
    "--ticks T       a match still running after T ticks (default 30000) is stopped: a draw,\n"
    "                or the level and score the game reached\n"
    "--help, -h      this help\n";

// Any erase mode other than 0 gets the name of mode 1.
const char* RuleName(int eraseMode) { return eraseMode == 0 ? "オリジナル" : "ぽよぽよ"; }

// printf into a string, for the columns of the tables.
template <typename... Values>
std::string Format(const char* format, Values... values)
{
    char line[256];
    // snprintf returns the length the whole output would need, or a negative number on error. The
    // clamp keeps a long line to the 255 characters that fit, so a 300-character row is cut to
    // 255, and it turns an error into an empty string.
    const int length = std::snprintf(line, sizeof line, format, values...);
    return std::string(line, static_cast<std::size_t>(std::max(0, std::min<int>(length, sizeof line - 1))));
}

int Usage(std::ostream& err)
{
    err << kUsage;
    return 2;
}

// One row per side, named A and B as on the command line, so that a strength against
// itself still gives two rows that can be told apart.
void PrintSeries(std::ostream& out, const opponent::Contestant& first, const opponent::Contestant& second,
                 const opponent::MatchRules& rules, const opponent::SeriesResult& result)
{
    out << Format("%s, %d matches, offsetting %s\n", RuleName(rules.eraseMode), result.matches,
                  rules.offsetting ? "on" : "off");
    // The fixed widths line the rows up under the headers. A player name longer than 16 characters
    // pushes the rest of its row to the right.
    out << Format("  %-4s %-16s %6s %7s %10s %10s\n", "side", "player", "wins", "win %", "avg chain", "max chain");
    const opponent::Contestant* contestants[2] = {&first, &second};
    const char* sides[2] = {"A", "B"};
    for (std::size_t i = 0; i < 2; ++i) {
        const opponent::Record& record = result.records[i];
        // The win percentage is taken over all matches, draws included, so A and B together fall
        // short of 100 % when there were draws.
        out << Format("  %-4s %-16s %6d %6.1f%% %10.2f %10d\n", sides[i], contestants[i]->name.c_str(), record.wins,
                      result.matches == 0 ? 0.0 : 100.0 * record.wins / result.matches, record.AverageChain(),
                      record.largestChain);
    }
    // Ticks are turned into seconds at 0.15 s per tick.
    out << Format("  draws %d, average match %.0f ticks (%.0f s)\n\n", result.draws, result.AverageTicks(),
                  result.AverageTicks() * 0.15);
    out.flush();
}

void PrintSolo(std::ostream& out, const opponent::Contestant& player, const opponent::MatchRules& rules,
               const opponent::SoloResult& result)
{
    // With no games, the sums are divided by 1, so the averages print as 0 instead of NaN.
    const double games = result.games == 0 ? 1.0 : result.games;
    out << Format("%s, one player from level 1, %s, %d games\n", RuleName(rules.eraseMode), player.name.c_str(),
                  result.games);
    // bestScore is cast to long long to match %lld, whatever type std::int64_t is.
    out << Format("  average level %.1f, best level %d, average score %.0f, best score %lld, largest chain %d, "
                  "average game %.0f ticks\n\n",
                  static_cast<double>(result.levels) / games, result.bestLevel,
                  static_cast<double>(result.scores) / games, static_cast<long long>(result.bestScore),
                  result.largestChain, static_cast<double>(result.ticks) / games);
    out.flush();
}

}  // namespace

int RunTournament(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    std::vector<std::string> names;
    opponent::MatchRules rules;
    std::vector<int> ruleSets{0, 1};
    bool solo = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        // An option that needs a value but comes last has none, so it falls through to the final
        // branch and gives the usage.
        const bool hasValue = i + 1 < arguments.size();
        // Help returns at once and ignores what follows it. An unusable argument before it has
        // already returned the usage.
        if (arg == "--help" || arg == "-h") {
            out << kUsage << '\n' << kHelp;
            return 0;
        } else if (arg == "--matches" && hasValue) {
            // atoi and atoll give 0 for text that is not a number, and the check after the loop
            // then rejects it as not positive.
            rules.matches = std::atoi(arguments[++i].c_str());
        } else if (arg == "--rules" && hasValue) {
            const std::string& which = arguments[++i];
            // "--rules 1" leaves only rule set 1. "both" keeps the default of 0 and 1, and
            // anything else gives the usage.
            if (which == "0" || which == "1")
                ruleSets = {which[0] - '0'};
            else if (which != "both")
                return Usage(err);
        } else if (arg == "--ticks" && hasValue) {
            rules.tickLimit = std::atoll(arguments[++i].c_str());
        } else if (arg == "--sousai") {
            rules.offsetting = true;
        } else if (arg == "--solo") {
            solo = true;
        } else if (!arg.empty() && arg[0] != '-') {
            // Every argument that does not start with '-' is taken as a name. Names are parsed
            // only after the loop, so names and options may come in any order.
            names.push_back(arg);
        } else {
            return Usage(err);
        }
    }
    // Solo play needs exactly one name, and a series exactly two.
    if (names.size() != (solo ? 1u : 2u) || rules.matches <= 0 || rules.tickLimit <= 0)
        return Usage(err);
    std::vector<opponent::Contestant> contestants(names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        if (!opponent::ParseContestant(names[i], contestants[i]))
            return Usage(err);

    // Each rule set plays a fresh series or run with the same contestants and the same matches,
    // ticks and offsetting. Its table is printed and flushed before the next rule set starts.
    for (const int eraseMode : ruleSets) {
        rules.eraseMode = eraseMode;
        if (solo)
            PrintSolo(out, contestants[0], rules, opponent::PlaySolo(contestants[0], rules));
        else
            PrintSeries(out, contestants[0], contestants[1], rules,
                        opponent::PlaySeries(contestants[0], contestants[1], rules));
    }
    return 0;
}
