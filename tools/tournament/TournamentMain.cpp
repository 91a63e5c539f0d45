// vozerore2-tournament: matches between computer players, or one-player games of one.
//
//   vozerore2-tournament A B [--matches N] [--rules 0|1|both] [--sousai] [--ticks T]
//   vozerore2-tournament --solo A [--matches N] [--rules 0|1|both] [--ticks T]
//
// A match or game still running after T ticks (default 30000) is stopped: a draw, or
// the level and score it reached.
//
// A and B are strengths 1 … 4 or "greedy", each optionally with settings to try out
// ("4:patience=1.5,first=12").
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "tools/tournament/Tournament.h"

namespace {

const char* RuleName(int eraseMode) { return eraseMode == 0 ? "オリジナル" : "ぽよぽよ"; }

int Usage()
{
    std::cerr << "usage: vozerore2-tournament A B [--matches N] [--rules 0|1|both] [--sousai] [--ticks T]\n"
                 "       vozerore2-tournament --solo A [--matches N] [--rules 0|1|both] [--ticks T]\n"
                 "A, B: 1 … 4 or greedy, optionally :patience=P,sense=S,first=N,second=N,probe=N,slip=N,watch=0|1,ahead=0|1\n";
    return 2;
}

void PrintSeries(const opponent::Contestant& first, const opponent::Contestant& second,
                 const opponent::MatchRules& rules, const opponent::SeriesResult& result)
{
    std::printf("%s, %d matches, offsetting %s\n", RuleName(rules.eraseMode), result.matches,
                rules.offsetting ? "on" : "off");
    std::printf("  %-16s %6s %7s %10s %10s\n", "player", "wins", "win %", "avg chain", "max chain");
    const opponent::Contestant* contestants[2] = {&first, &second};
    for (int i = 0; i < 2; ++i) {
        const opponent::Record& record = result.records[static_cast<std::size_t>(i)];
        std::printf("  %-16s %6d %6.1f%% %10.2f %10d\n", contestants[i]->name.c_str(), record.wins,
                    result.matches == 0 ? 0.0 : 100.0 * record.wins / result.matches, record.AverageChain(),
                    record.largestChain);
    }
    std::printf("  draws %d, average match %.0f ticks (%.0f s)\n\n", result.draws, result.AverageTicks(),
                result.AverageTicks() * 0.15);
    std::fflush(stdout);
}

void PrintSolo(const opponent::Contestant& player, const opponent::MatchRules& rules,
               const opponent::SoloResult& result)
{
    const double games = result.games == 0 ? 1.0 : result.games;
    std::printf("%s, one player from level 1, %s, %d games\n", RuleName(rules.eraseMode), player.name.c_str(),
                result.games);
    std::printf("  average level %.1f, best level %d, average score %.0f, best score %lld, largest chain %d, "
                "average game %.0f ticks\n\n",
                static_cast<double>(result.levels) / games, result.bestLevel,
                static_cast<double>(result.scores) / games, static_cast<long long>(result.bestScore),
                result.largestChain, static_cast<double>(result.ticks) / games);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> names;
    opponent::MatchRules rules;
    std::vector<int> ruleSets{0, 1};
    bool solo = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--matches" && i + 1 < argc) {
            rules.matches = std::atoi(argv[++i]);
        } else if (arg == "--rules" && i + 1 < argc) {
            const std::string which = argv[++i];
            if (which == "0" || which == "1")
                ruleSets = {which[0] - '0'};
            else if (which != "both")
                return Usage();
        } else if (arg == "--ticks" && i + 1 < argc) {
            rules.tickLimit = std::atoll(argv[++i]);
        } else if (arg == "--sousai") {
            rules.offsetting = true;
        } else if (arg == "--solo") {
            solo = true;
        } else if (!arg.empty() && arg[0] != '-') {
            names.push_back(arg);
        } else {
            return Usage();
        }
    }
    if (names.size() != (solo ? 1u : 2u) || rules.matches <= 0 || rules.tickLimit <= 0)
        return Usage();
    std::vector<opponent::Contestant> contestants(names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        if (!opponent::ParseContestant(names[i], contestants[i]))
            return Usage();

    for (const int eraseMode : ruleSets) {
        rules.eraseMode = eraseMode;
        if (solo)
            PrintSolo(contestants[0], rules, opponent::PlaySolo(contestants[0], rules));
        else
            PrintSeries(contestants[0], contestants[1], rules,
                        opponent::PlaySeries(contestants[0], contestants[1], rules));
    }
    return 0;
}
