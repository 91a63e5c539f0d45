#pragma once

#include <ostream>
#include <string>
#include <vector>

// The command line of vozerore2-tournament, without the program's name: runs what it
// asks for and writes the tables to `out`. Help (--help, -h) goes to `out` with status
// 0; a command line it cannot use gets the usage on `err` and status 2.
int RunTournament(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);
