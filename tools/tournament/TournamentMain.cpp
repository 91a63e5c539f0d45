// vozerore2-tournament: matches between computer players, or one-player games of one.
//
//   vozerore2-tournament A B [--matches N] [--rules 0|1|both] [--sousai] [--ticks T]
//   vozerore2-tournament --solo A [--matches N] [--rules 0|1|both] [--ticks T]
//   vozerore2-tournament --help
//
// A match or game still running after T ticks (default 30000) is stopped: a draw, or
// the level and score it reached.
//
// A and B are strengths 1 … 4 or "greedy", each optionally with settings to try out
// ("4:patience=1.5,first=12").
#include <iostream>
#include <string>
#include <vector>

#include "tools/tournament/TournamentCommand.h"

int main(int argc, char** argv)
{
    return RunTournament(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
